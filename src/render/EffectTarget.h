#pragma once
// EffectTarget: one texture and the framebuffer that draws into it, for the screen-space effects
// that work below the window's resolution (ambient occlusion, the bloom chain). The pass that
// owns it sizes it for each frame (`ensure`): a target of the same size and format is kept.
//
// Owns its GL texture and framebuffer; main thread only, the GL context current for `ensure`,
// `release` and destruction. After a context (re-)creation call `resetFramebuffer`: framebuffers
// are not shared between contexts, and the next `ensure` makes a new one.

#include <cstdint>

namespace Engine::epriv {

class GLStateCache;

class EffectTarget final {
public:
    EffectTarget() = default;
    ~EffectTarget();
    EffectTarget(const EffectTarget&) = delete; // owns GL objects
    EffectTarget& operator=(const EffectTarget&) = delete;
    EffectTarget(EffectTarget&& other) noexcept;
    EffectTarget& operator=(EffectTarget&&) = delete;

    /**
     * @brief Makes the target `width` x `height` (each at least 1) of `internalFormat`, sampled
     * with `filter` (GL_NEAREST or GL_LINEAR) and clamped at the edges; re-specifies the texture
     * only when the size or format changed.
     * @return false when the framebuffer is incomplete.
     */
    bool ensure(GLStateCache& cache, unsigned width, unsigned height, std::int32_t internalFormat,
                std::int32_t filter);
    /// Binds the framebuffer for drawing into colour attachment 0 (viewport left to the caller).
    void bind(GLStateCache& cache) const;
    /// Deletes the texture and the framebuffer.
    void release();
    /// Deletes the framebuffer (the name is deleted in the current context: where the context
    /// was kept, as on a resize, it would otherwise live on) and keeps the texture.
    void resetFramebuffer();

    [[nodiscard]] std::uint32_t texture() const { return m_Texture; }
    [[nodiscard]] unsigned width() const { return m_Width; }
    [[nodiscard]] unsigned height() const { return m_Height; }

private:
    std::uint32_t m_Texture = 0;
    std::uint32_t m_Framebuffer = 0;
    unsigned m_Width = 0;
    unsigned m_Height = 0;
    std::int32_t m_Format = 0;
    std::int32_t m_Filter = 0;
    bool m_Complete = false;
};

} // namespace Engine::epriv
