#include "render/GLSLConversion.h"

#include "render/shaders/ShaderLibrary.h"

#include <array>
#include <charconv>
#include <string_view>
#include <vector>

namespace Engine::epriv {

namespace {

// The injected helper texts are the shader library's (render/shaders/InjectedHelpers.cpp); the
// searches below look for their first lines and definition heads.
namespace injected = shaders::injected;

/// A helper text as inserted: its own final line break is dropped, the insertion adds one.
std::string textOf(std::string_view text) {
    if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
    return std::string(text);
}

// Both strings must equal the first lines of the injected camera texts to the letter, as
// addCameraIfUsed looks for them to tell whether the camera is already in the source.
constexpr std::string_view CAMERA_UNIFORMS_FIRST_LINE = "uniform mat4 CameraView;//generated";
constexpr std::string_view CAMERA_BLOCK_FIRST_LINE = "layout (std140) uniform Camera //generated";

constexpr std::array<std::string_view, 14> CAMERA_NAMES = {
    "CameraView",  "CameraProj",  "CameraViewProj", "CameraPosition",   "CameraInvView",
    "CameraInvProj", "CameraInvViewProj", "CameraNear", "CameraFar", "CameraInfo1",
    "CameraInfo2", "CameraViewVector", "CameraRealPosition", "CameraInfo3"};

// The order counts: findTypeName walks this list, so on a line with two type names the one listed
// earlier wins, even if it stands further right.
constexpr std::array<std::string_view, 30> TYPE_NAMES = {
    "float", "vec2",  "vec3",  "vec4",  "mat3",  "mat4",  "double", "dvec2", "dvec3", "dvec4",
    "dmat3", "dmat4", "int",   "ivec2", "ivec3", "ivec4", "imat3",  "imat4", "bool",  "bvec2",
    "bvec3", "bvec4", "bmat3", "bmat4", "uint",  "uvec2", "uvec3",  "uvec4", "umat3", "umat4"};

// ---------------------------------------------------------------------------------------------
// Text helpers
// ---------------------------------------------------------------------------------------------

bool contains(const std::string& text, std::string_view what) { return text.find(what) != std::string::npos; }

void removeAll(std::string& text, const std::string& what) { replaceAll(text, what, ""); }

bool isIdentifierChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

/// Position of the first occurrence of `word` at or after `from` that is a whole identifier
/// (so "vec4" is not found inside "ivec4", nor "float" inside "floatData").
std::size_t findWord(const std::string& line, std::string_view word, std::size_t from) {
    // A rejected hit moves the search on by one character. In "ivec4 a; vec4 b" the "vec4" at
    // position 1 fails because of the "i" before it, and the one at 9 is returned.
    for (std::size_t p = line.find(word, from); p != std::string::npos; p = line.find(word, p + 1)) {
        const bool startOk = p == 0 || !isIdentifierChar(line[p - 1]);
        const std::size_t end = p + word.size();
        const bool endOk = end >= line.size() || !isIdentifierChar(line[end]);
        if (startOk && endOk) return p;
    }
    return std::string::npos;
}

/// The position of the type name that decides a declaration line: the first name of the list
/// that occurs (as a whole word) after `from`.
std::size_t findTypeName(const std::string& line, std::size_t from) {
    for (std::string_view type : TYPE_NAMES) {
        const std::size_t p = findWord(line, type, from);
        if (p != std::string::npos) return p;
    }
    return std::string::npos;
}

// A text that ends in a line break yields a last, empty line, so joinLines gives back exactly the
// text that was split.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.emplace_back(text.substr(start));
            return lines;
        }
        lines.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
}

std::string joinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i != 0) text += '\n';
        text += lines[i];
    }
    return text;
}

/// Inserts `block` as lines of their own right after the first line that contains `marker`;
/// nothing when no line does.
void insertAfterLineContaining(std::string& text, std::string_view marker, const std::string& block) {
    const std::size_t at = text.find(marker);
    if (at == std::string::npos) return;
    const std::size_t lineEnd = text.find('\n', at);
    if (lineEnd == std::string::npos) {
        text += '\n';
        text += block;
    } else {
        text.insert(lineEnd + 1, block + "\n");
    }
}

/// The version number of a version line: its digits, read as one decimal number. False when
/// there are none or too many to be a version.
bool versionFromLine(const std::string& line, int& version) {
    std::string digits;
    for (char c : line)
        if (c >= '0' && c <= '9') digits += c;
    if (digits.empty()) return false;
    // from_chars reports a number too large for an int as an error instead of overflowing, and
    // leaves version unchanged.
    const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), version);
    return ec == std::errc{} && ptr == digits.data() + digits.size();
}

/// Replaces every whole-word call `name(` by `replacement(`.
void renameCalls(std::string& text, std::string_view name, std::string_view replacement) {
    const std::string call = std::string(name) + "(";
    for (std::size_t p = text.find(call); p != std::string::npos; p = text.find(call, p)) {
        if (p != 0 && isIdentifierChar(text[p - 1])) {
            p += call.size();
            continue;
        }
        text.replace(p, name.size(), replacement);
        p += replacement.size() + 1;
    }
}

// GLSL ES has no default precision for floats in fragment stages nor for most sampler types;
// every stage gets the same high precisions, so that the two stages of a program agree.
constexpr std::string_view ES_PRECISIONS =
    "precision highp float;\n"
    "precision highp int;\n"
    "precision highp sampler2D;\n"
    "precision highp samplerCube;\n"
    "precision highp sampler3D;\n"
    "precision highp sampler2DArray;\n"
    "precision highp sampler2DShadow;\n"
    "precision highp isampler2D;\n"
    "precision highp usampler2D;";

} // namespace

// Goes through the text once, from left to right. The search resumes behind the replacement, so a
// `to` that contains `from` can't loop for ever. A match that forms across that point is not seen
// again: taking "ab" out of "aabb" leaves "ab".
void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    // An empty search text would match at every position and the loop would not end.
    if (from.empty()) return;
    std::size_t pos = 0;
    while ((pos = text.find(from, pos)) != std::string::npos) {
        text.replace(pos, from.size(), to);
        pos += to.size();
    }
}

// Lines count from 0 here, so the text lands below the second line. With "#version 330 core" and
// an empty line after it, the breaks are at 17 and 18 and the insertion is at 19. A text with
// fewer than two breaks gets the line at its end.
void insertAfterLine1(std::string& text, const std::string& line) {
    const std::size_t first = text.find('\n');
    const std::size_t second = first == std::string::npos ? std::string::npos : text.find('\n', first + 1);
    if (second == std::string::npos) {
        text += '\n';
        text += line;
    } else {
        text.insert(second + 1, line + "\n");
    }
}

// Takes the last closing brace in the text for the end of main, so main has to be the last
// function in the source. Without a brace the statements go to the very start.
void insertAtEndOfMain(std::string& text, const std::string& statements) {
    const std::size_t brace = text.rfind('}');
    text.insert(brace == std::string::npos ? 0 : brace, statements);
}

GLSLConversionResult convertShaderCode(const std::string& input, ShaderType type, int glslVersion,
                                       std::uint32_t extensionFlags, GLSLProfile profile) {
    GLSLConversionResult result;
    std::string code = input;
    const bool vertex = type == ShaderType::Vertex;
    const bool fragment = type == ShaderType::Fragment;
    const bool es = profile == GLSLProfile::ES;

    // 1. Version line and number.
    std::string versionLine;
    if (const std::size_t at = code.find("#version "); at != std::string::npos) {
        const std::size_t lineStart = code.rfind('\n', at);
        const std::size_t begin = lineStart == std::string::npos ? 0 : lineStart + 1;
        const std::size_t end = code.find('\n', at);
        versionLine = code.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
    } else {
        versionLine = "#version " + std::to_string(glslVersion) + (es ? " es" : glslVersion > 329 ? " core" : "");
        // The empty line after the version makes line 1 a safe insertion point.
        code = versionLine + "\n\n" + code;
    }
    int V = 0;
    if (!versionFromLine(versionLine, V)) {
        result.code = input;
        result.ok = false;
        result.error = "the version line \"" + versionLine + "\" holds no version number";
        return result;
    }
    result.version = V;

    // 2. Normal mapping.
    if ((contains(code, "CalcBumpedNormal(") || contains(code, "CalcBumpedNormalCompressed(")) &&
        !contains(code, "vec3 CalcBumpedNormal(")) {
        removeAll(code, "varying mat3 TBN;");
        insertAfterLine1(code, textOf(injected::normalMapping));
    }

    // 3. Packing and blending helpers.
    struct Helper {
        std::string_view call;
        std::string_view head;
        std::string_view text;
    };
    const Helper helpers[] = {
        {"Pack2NibblesInto8BitChannel(", "float Pack2NibblesInto8BitChannel(", injected::pack2NibblesInto8BitChannel},
        {"Unpack2NibblesFrom8BitChannel(", "vec2 Unpack2NibblesFrom8BitChannel(",
         injected::unpack2NibblesFrom8BitChannel},
        {"PaintersAlgorithm(", "vec4 PaintersAlgorithm(", injected::paintersAlgorithm},
    };
    for (const Helper& h : helpers)
        if (contains(code, h.call) && !contains(code, h.head)) insertAfterLine1(code, textOf(h.text));

    // 4. Camera uniforms.
    const auto addCameraIfUsed = [&code, V] {
        bool usesCamera = false;
        for (std::string_view name : CAMERA_NAMES) usesCamera = usesCamera || contains(code, name);
        if (!usesCamera) return;
        const bool block = V >= 140;
        const std::string_view firstLine = block ? CAMERA_BLOCK_FIRST_LINE : CAMERA_UNIFORMS_FIRST_LINE;
        if (!contains(code, firstLine))
            insertAfterLine1(code, textOf(block ? injected::cameraUniformBlock : injected::cameraPlainUniforms));
    };
    addCameraIfUsed();

    // 5. Vertex logarithmic depth.
    if (vertex && contains(code, "USE_LOG_DEPTH_VERTEX") && !contains(code, "//USE_LOG_DEPTH_VERTEX")) {
        removeAll(code, "USE_LOG_DEPTH_VERTEX");
        insertAfterLine1(code, textOf(injected::vertexLogDepthDeclarations));
        insertAtEndOfMain(code, std::string(injected::vertexLogDepthStatements));
    }

    // 6. Normal-space helpers. The injected helpers return vec3, so their own heads are looked
    // for as well: converting converted code must not define them twice.
    if (contains(code, "GetViewNormalsFromWorld(") && !contains(code, "vec4 GetViewNormalsFromWorld(") &&
        !contains(code, "vec3 GetViewNormalsFromWorld("))
        insertAfterLine1(code, textOf(injected::getViewNormalsFromWorld));
    if (contains(code, "GetWorldNormalsFromView(") && !contains(code, "vec4 GetWorldNormalsFromView(") &&
        !contains(code, "vec3 GetWorldNormalsFromView("))
        insertAfterLine1(code, textOf(injected::getWorldNormalsFromView));

    // 7. Fragment logarithmic depth and position reconstruction.
    const auto needsPositionHelpers = [&code] {
        return (contains(code, "GetWorldPosition(") || contains(code, "GetViewPosition(")) &&
               !contains(code, "vec3 GetWorldPosition(");
    };
    constexpr std::string_view depthSampler = "uniform sampler2D gDepthMap;";
    if (fragment && contains(code, "USE_LOG_DEPTH_FRAGMENT") && !contains(code, "//USE_LOG_DEPTH_FRAGMENT")) {
        removeAll(code, "USE_LOG_DEPTH_FRAGMENT");
        insertAfterLine1(code, textOf(injected::fragmentLogDepthDeclarations));
        insertAtEndOfMain(code, std::string(injected::fragmentLogDepthStatement));
        if (needsPositionHelpers())
            insertAfterLineContaining(code, depthSampler, textOf(injected::logPositionReconstruction));
    } else if (needsPositionHelpers()) {
        if (fragment && contains(code, "USE_LOG_DEPTH_FRAG_WORLD_POSITION") &&
            !contains(code, "//USE_LOG_DEPTH_FRAG_WORLD_POSITION")) {
            removeAll(code, "USE_LOG_DEPTH_FRAG_WORLD_POSITION");
            insertAfterLineContaining(code, depthSampler, textOf(injected::logPositionReconstruction));
        } else {
            insertAfterLineContaining(code, depthSampler, textOf(injected::linearPositionReconstruction));
        }
    }

    // The reconstruction helpers read the camera's inverse matrices: a source that reaches them
    // only through the helpers needs the camera as well (otherwise it would not compile, and a
    // second conversion would add it).
    addCameraIfUsed();

    // 8. Attribute locations for versions below 330.
    if (vertex && V < 330 && !es && contains(code, "layout") && contains(code, "location") && contains(code, "=")) {
        if (V < 131) {
            std::vector<std::string> lines = splitLines(code);
            for (std::string& line : lines) {
                const std::size_t layout = line.find("layout");
                if (layout == std::string::npos || !contains(line, "location")) continue;
                const std::size_t typeAt = findTypeName(line, layout);
                if (typeAt == std::string::npos) continue;
                line = line.substr(0, layout) + "attribute " + line.substr(typeAt);
            }
            code = joinLines(lines);
        } else {
            if (extensionFlags & EXT_separate_shader_objects)
                insertAfterLine1(code, "#extension GL_EXT_separate_shader_objects : enable");
            else if (extensionFlags & ARB_separate_shader_objects)
                insertAfterLine1(code, "#extension GL_ARB_separate_shader_objects : enable");
            if (extensionFlags & EXT_explicit_attrib_location)
                insertAfterLine1(code, "#extension GL_EXT_explicit_attrib_location : enable");
            else if (extensionFlags & ARB_explicit_attrib_location)
                insertAfterLine1(code, "#extension GL_ARB_explicit_attrib_location : enable");
        }
    }

    // 9. Multiple render-target outputs.
    if (V >= 130) {
        for (int i = 0; i < 100; ++i) {
            const std::string index = std::to_string(i);
            const std::string data = "gl_FragData[" + index + "]";
            if (!contains(code, data)) continue;
            const std::string declaration = "out vec4 FRAG_COL_" + index + ";";
            insertAfterLine1(code, V >= 330 || es ? "layout (location = " + index + ") " + declaration : declaration);
            replaceAll(code, data, "FRAG_COL_" + index);
        }
    }

    // 10. Qualifiers (GLSL ES knows them all and keeps them).
    if (V >= 110 && !es) {
        removeAll(code, "flat");
        removeAll(code, "highp ");
        removeAll(code, "mediump ");
        removeAll(code, "lowp ");
    }

    // 11. In and out.
    if (V >= 130) {
        if (vertex) {
            replaceAll(code, "varying", "out");
        } else if (fragment) {
            replaceAll(code, "varying", "in");
            replaceAll(code, "gl_FragColor", "FRAG_COL");
            // Declared once: converted code already has it. GLSL ES wants a location on every
            // output of a stage with several, so there it is declared only when written.
            if (!es) {
                if (!contains(code, "out vec4 FRAG_COL;")) insertAfterLine1(code, "out vec4 FRAG_COL;");
            } else if (findWord(code, "FRAG_COL", 0) != std::string::npos &&
                       !contains(code, "out vec4 FRAG_COL;")) {
                insertAfterLine1(code, "layout (location = 0) out vec4 FRAG_COL;");
            }
        }
    }

    // 12. Texture functions (GLSL ES has only the new names, in both stages).
    if ((V >= 140 && fragment) || es) {
        replaceAll(code, "textureCube(", "texture(");
        replaceAll(code, "textureCubeLod(", "textureLod(");
        replaceAll(code, "texture2DLod(", "textureLod(");
        replaceAll(code, "texture2D(", "texture(");
    }

    // 13. Attribute locations from 330 on.
    if (vertex && (V >= 330 || es) && contains(code, "attribute")) {
        std::vector<std::string> lines = splitLines(code);
        int n = 0;
        for (std::string& line : lines) {
            const std::size_t attribute = line.find("attribute");
            if (attribute == std::string::npos) continue;
            const std::size_t typeAt = findTypeName(line, attribute);
            if (typeAt == std::string::npos) continue;
            const std::string before = line.substr(0, attribute);
            line = before + "layout (location = " + std::to_string(n) + ") in " + line.substr(typeAt);
            if (!contains(before, "//") && !contains(before, "/*")) ++n;
        }
        code = joinLines(lines);
    }

    // 14. GLSL ES: no redefinition of built-in functions, and default precisions.
    if (es) {
        if (contains(code, "float round(")) renameCalls(code, "round", "roundHalfUp");
        if (!contains(code, "precision highp float;")) insertAfterLine1(code, std::string(ES_PRECISIONS));
    }

    result.code = std::move(code);
    return result;
}

} // namespace Engine::epriv
