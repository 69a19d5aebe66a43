/*
 * Keeps a texture and a framebuffer in step with the size, format and filter a pass asks for,
 * doing GL work only for what differs from the stored values. `ensure` creates both on demand and
 * has to come before `bind`; a name of 0 marks an object as not made yet. Deletion goes through
 * the current state cache when there is one, and straight to GL otherwise.
 */
#include "render/EffectTarget.h"

#include "gl/GLStateCache.h"

#include <GL/glew.h>

#include <algorithm>
#include <utility>

namespace Engine::epriv {

namespace {

/// The pixel format and type glTexImage2D takes for a colour format of the effects.
std::pair<GLenum, GLenum> transferOf(std::int32_t internalFormat) {
    // No pixels are sent with these, but GL still demands a pair that is valid for the internal
    // format. Formats not listed are treated as four channels of bytes.
    switch (internalFormat) {
    case GL_R32F: return {GL_RED, GL_FLOAT};
    case GL_R16F: return {GL_RED, GL_FLOAT};
    case GL_RG16F: return {GL_RG, GL_FLOAT};
    case GL_RGBA16F: return {GL_RGBA, GL_FLOAT};
    case GL_R8: return {GL_RED, GL_UNSIGNED_BYTE};
    default: return {GL_RGBA, GL_UNSIGNED_BYTE};
    }
}

} // namespace

EffectTarget::~EffectTarget() { release(); }

// Leaves the source with zero names, so its destructor deletes nothing and a later `ensure` can
// build it afresh.
EffectTarget::EffectTarget(EffectTarget&& other) noexcept
    : m_Texture(std::exchange(other.m_Texture, 0u)), m_Framebuffer(std::exchange(other.m_Framebuffer, 0u)),
      m_Width(std::exchange(other.m_Width, 0u)), m_Height(std::exchange(other.m_Height, 0u)),
      m_Format(std::exchange(other.m_Format, 0)), m_Filter(std::exchange(other.m_Filter, 0)),
      m_Complete(std::exchange(other.m_Complete, false)) {}

bool EffectTarget::ensure(GLStateCache& cache, unsigned width, unsigned height, std::int32_t internalFormat,
                          std::int32_t filter) {
    // A size halved down to 0 still yields a valid one-texel target.
    width = std::max(width, 1u);
    height = std::max(height, 1u);
    // The filter is left out on purpose: changing it alone sets two parameters and keeps the
    // texture's storage and contents.
    const bool respecify = m_Texture == 0 || width != m_Width || height != m_Height || internalFormat != m_Format;
    if (m_Texture == 0) glGenTextures(1, &m_Texture);
    if (respecify || filter != m_Filter) {
        // Unit 0 is rebound by every pass that reads; the cache is told of the change.
        cache.bindTextureUnit(0, GL_TEXTURE_2D, m_Texture);
        if (respecify) {
            const auto [format, type] = transferOf(internalFormat);
            glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, static_cast<GLsizei>(width), static_cast<GLsizei>(height),
                         0, format, type, nullptr);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            // Declares level 0 to be the only one, so the texture is complete without mipmaps.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        }
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
        m_Width = width;
        m_Height = height;
        m_Format = internalFormat;
        m_Filter = filter;
    }
    // Also runs after `resetFramebuffer`, when the texture may need no work. A resize does not
    // come here, since the texture keeps its name and therefore its attachment.
    if (m_Framebuffer == 0) {
        glGenFramebuffers(1, &m_Framebuffer);
        cache.bindFramebuffer(m_Framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_Texture, 0);
        const GLenum attachment = GL_COLOR_ATTACHMENT0;
        glDrawBuffers(1, &attachment);
        // Checked once per framebuffer; later calls return this stored result.
        m_Complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    return m_Complete;
}

// Before `ensure` the name is 0, which binds the default framebuffer.
void EffectTarget::bind(GLStateCache& cache) const { cache.bindFramebuffer(m_Framebuffer); }

void EffectTarget::release() {
    GLStateCache* cache = GLStateCache::current();
    if (m_Framebuffer != 0) {
        if (cache != nullptr) cache->deleteFramebuffer(m_Framebuffer);
        else glDeleteFramebuffers(1, &m_Framebuffer);
        m_Framebuffer = 0;
    }
    if (m_Texture != 0) {
        if (cache != nullptr) cache->deleteTexture(m_Texture);
        else glDeleteTextures(1, &m_Texture);
        m_Texture = 0;
    }
    m_Width = 0;
    m_Height = 0;
    m_Format = 0;
    m_Filter = 0;
    m_Complete = false;
}

// Size, format and filter stay recorded, so the next `ensure` with the same values rebuilds only
// the framebuffer around the kept texture.
void EffectTarget::resetFramebuffer() {
    if (m_Framebuffer != 0) {
        GLStateCache* cache = GLStateCache::current();
        if (cache != nullptr) cache->deleteFramebuffer(m_Framebuffer);
        else glDeleteFramebuffers(1, &m_Framebuffer);
        m_Framebuffer = 0;
    }
    m_Complete = false;
}

} // namespace Engine::epriv
