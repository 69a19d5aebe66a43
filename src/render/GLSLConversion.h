#pragma once
// GLSL conversion: rewrites a shader source written once in the engine's version-neutral dialect
// (`varying`, `attribute`, `texture2D(`, `gl_FragColor`, `gl_FragData[i]`) for the GLSL version the
// window obtained, and injects the helper code a source calls but does not define (normal mapping,
// nibble packing, alpha-over blending, the camera uniforms, logarithmic depth, position
// reconstruction from the depth buffer).
//
// Pure text processing: no GL, no engine state. The helper texts are the shader library's
// (render/shaders/InjectedHelpers.cpp, also pure text). The caller passes the stage, the
// engine's GLSL version number and the extension flags of the context.

#include <cstdint>
#include <string>

namespace Engine {

/// Stage of a shader source.
enum class ShaderType : int {
    Vertex = 0,
    Fragment = 1,
};

namespace epriv {

/// Bits of the renderer's extension word that the conversion reads (the others are the
/// renderer's own).
enum GLSLExtensionBits : std::uint32_t {
    EXT_separate_shader_objects = 1u << 4,
    ARB_separate_shader_objects = 1u << 5,
    EXT_explicit_attrib_location = 1u << 6,
    ARB_explicit_attrib_location = 1u << 7,
};

/// The shading language family a context compiles: desktop GLSL or GLSL ES (OpenGL ES 3 and
/// WebGL 2, version 300).
enum class GLSLProfile : int {
    Desktop = 0,
    ES = 1,
};

/// What `convertShaderCode` produced.
struct GLSLConversionResult {
    /// The converted text; on failure the input, unchanged.
    std::string code;
    /// The version number read from the version line (0 on failure).
    int version = 0;
    /// False when the version line holds no usable number; the source must not be compiled.
    bool ok = true;
    /// One-line reason when `ok` is false.
    std::string error;
};

/**
 * @brief Converts one shader source for GLSL version `glslVersion`.
 *
 * The steps run in a fixed order: version line, normal-mapping helpers, nibble and blending
 * helpers, camera uniforms (a std140 block from version 140 on, plain uniforms below), vertex
 * logarithmic depth, normal-space helpers, fragment logarithmic depth and position
 * reconstruction, attribute locations below 330, multiple render-target outputs, precision and
 * `flat` qualifiers, `in`/`out`, texture function names from 140 on, attribute locations from
 * 330 on.
 *
 * Converting converted text again changes nothing, so two programs may share one source.
 *
 * For GLSL ES (`profile` ES, version 300) the same steps run with these differences: the
 * version line is "#version 300 es"; vertex inputs and fragment outputs take explicit locations
 * as from 330 on; the fragment output FRAG_COL is declared (at location 0) only when the source
 * writes gl_FragColor, since ES wants a location on every output when there are several; the
 * texture function names change in both stages; `flat` and the precision qualifiers stay; a
 * source that defines its own `round` (SMAA's common code) has it renamed `roundHalfUp`, as ES
 * forbids redefining a built-in function; and default precisions (highp for floats, integers and
 * every sampler type) follow the version line.
 *
 * @param code the source text.
 * @param type the stage; several steps apply to one stage only.
 * @param glslVersion the engine's GLSL version (330 here); used only when the source has no
 *        "#version " line of its own.
 * @param extensionFlags the renderer's extension word (`GLSLExtensionBits`); read for versions
 *        131 to 329 only.
 * @param profile desktop GLSL or GLSL ES, as the context is.
 */
[[nodiscard]] GLSLConversionResult convertShaderCode(const std::string& code, ShaderType type, int glslVersion,
                                                     std::uint32_t extensionFlags = 0,
                                                     GLSLProfile profile = GLSLProfile::Desktop);

// Text helpers, exposed for the tests and the shader library ---------------------------------

/// Replaces every occurrence of `from` (non-empty) by `to`, scanning left to right.
void replaceAll(std::string& text, const std::string& from, const std::string& to);
/// Inserts `line` as a line of its own right after the second line (index 1); after the last
/// line when the text has fewer than two.
void insertAfterLine1(std::string& text, const std::string& line);
/// Inserts `statements` right before the last "}" of the text (at the start when there is none).
void insertAtEndOfMain(std::string& text, const std::string& statements);

} // namespace epriv
} // namespace Engine
