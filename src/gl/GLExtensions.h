#pragma once
// The engine's one table of OpenGL extensions: a word with one bit per extension name, asked of the
// context's own extension list; and the facts of a context that do not change while it lives
// (its extensions, its largest anisotropy, its renderer's name), read once when the engine takes
// the context over (GLStateCache::onContextCreated) instead of at every upload or compile.

#include <array>
#include <cstdint>
#include <string>

namespace Engine::epriv {

/// Bits of the extension word, one per extension name.
enum class GLExtension : std::uint32_t {
    EXT_texture_filter_anisotropic = 0,
    ARB_texture_filter_anisotropic = 1,
    EXT_draw_instanced = 2,
    ARB_draw_instanced = 3,
    EXT_separate_shader_objects = 4,
    ARB_separate_shader_objects = 5,
    EXT_explicit_attrib_location = 6,
    ARB_explicit_attrib_location = 7,
    EXT_geometry_shader4 = 8,
    ARB_geometry_shader4 = 9,
    EXT_compute_shader = 10,
    ARB_compute_shader = 11,
    EXT_tessellation_shader = 12,
    ARB_tessellation_shader = 13,
};
inline constexpr std::uint32_t GL_EXTENSION_COUNT = 14;

/// The GL name of each extension bit, in bit order.
[[nodiscard]] const std::array<const char*, GL_EXTENSION_COUNT>& glExtensionNames();
/// Asks the current context about every extension of `glExtensionNames`; returns the word of bits.
[[nodiscard]] std::uint32_t queryGLExtensions();

[[nodiscard]] constexpr bool hasExtension(std::uint32_t flags, GLExtension extension) {
    return (flags >> static_cast<std::uint32_t>(extension)) & 1u;
}

/// Whether the word offers anisotropic texture filtering (the EXT or the ARB extension).
[[nodiscard]] constexpr bool hasAnisotropicFiltering(std::uint32_t flags) {
    return hasExtension(flags, GLExtension::EXT_texture_filter_anisotropic) ||
           hasExtension(flags, GLExtension::ARB_texture_filter_anisotropic);
}

/// What a context is, for as long as it lives.
struct GLContextFacts {
    std::uint32_t extensions = 0; ///< bits of GLExtension
    float maxAnisotropy = 1.0f;   ///< GL_MAX_TEXTURE_MAX_ANISOTROPY; 1 without anisotropic filtering
    std::string renderer;         ///< GL_RENDERER ("" when the context gives none)
};

/// Asks the current context for its facts.
[[nodiscard]] GLContextFacts queryGLContextFacts();

/// The facts of the current context: those the current state cache read when it took the
/// context over, or, without a cache, asked of the context now.
[[nodiscard]] GLContextFacts currentGLContextFacts();

} // namespace Engine::epriv
