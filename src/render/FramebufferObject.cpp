/*
 * Groups GL framebuffer names that share one set of textures, and binds, checks and resizes them
 * together. Attachments are kept by attachment point; they are handed the unscaled size and apply
 * the framebuffer's divisor themselves. Binding runs through the functors the constructor
 * installs: one picks the next name and sets the viewport, the other goes back to framebuffer 0
 * and the window's size. Framebuffer bindings and viewport changes go to the render manager's
 * state cache when there is one and straight to GL otherwise.
 */
#include "render/FramebufferObject.h"

#include "core/EngineGlobals.h"
#include "core/EngineWindow.h"
#include "render/RenderManager.h"
#include "resources/ResourceManager.h"
#include "resources/Texture.h"

#include <GL/glew.h>

#include <iostream>

namespace Engine::epriv {

namespace {

// Null while no render manager exists; the helpers below then call GL directly. When there is one
// they must use it, since a binding made behind a state cache leaves its record out of step with
// GL.
GLStateCache* cache() { return Core::renderManager ? &Core::renderManager->glState() : nullptr; }

void bindFramebuffer(GLuint fbo) {
    if (auto* c = cache()) c->bindFramebuffer(fbo);
    else glBindFramebuffer(GL_FRAMEBUFFER, fbo);
}

void setViewport(int x, int y, int width, int height) {
    if (auto* c = cache()) c->setViewport(x, y, width, height);
    else glViewport(x, y, width, height);
}

// The cast drops the fraction: 1365 at divisor 0.5 gives 682.5 and so 682. Framebuffer and
// attachments both use this function, so their sizes agree after a resize.
unsigned scaled(unsigned size, float divisor) {
    return static_cast<unsigned>(static_cast<float>(size) * divisor);
}

} // namespace

// -------------------------------------------------------------------------------------------------
// Attachments
// -------------------------------------------------------------------------------------------------

FramebufferObjectAttatchment::FramebufferObjectAttatchment(FramebufferObject& fbo, std::uint32_t attachment,
                                                           std::int32_t internalFormat)
    : m_InternalFormat(internalFormat), m_Fbo(&fbo), m_Attachment(attachment) {}

// Owns the texture from here on and reads the formats from its first image; a texture without
// images leaves all three at 0.
FramebufferTexture::FramebufferTexture(FramebufferObject& fbo, std::uint32_t attachment, Texture* texture)
    : FramebufferObjectAttatchment(fbo, attachment,
                                   texture->images().empty() ? 0 : texture->images().front().internalFormat),
      m_Texture(texture),
      m_PixelFormat(texture->images().empty() ? 0 : texture->images().front().pixelFormat),
      m_PixelType(texture->images().empty() ? 0 : texture->images().front().pixelType) {}

FramebufferTexture::~FramebufferTexture() = default;

void FramebufferTexture::resize(FramebufferObject& fbo, unsigned width, unsigned height) {
    if (m_Texture->type() != TextureType::RenderTarget) {
        std::cout << "Error: Non-framebuffer texture cannot be resized. Returning..." << std::endl;
        return;
    }
    m_Texture->resizeRenderTarget(scaled(width, fbo.divisor()), scaled(height, fbo.divisor()));
}

std::uint32_t FramebufferTexture::address() const { return m_Texture->address(); }

// -------------------------------------------------------------------------------------------------
// Framebuffer
// -------------------------------------------------------------------------------------------------

FramebufferObject::FramebufferObject(const std::string& fboName, unsigned width, unsigned height, float divisor,
                                     unsigned bufferCount)
    : BindableResource(fboName), m_Divisor(divisor), m_Width(scaled(width, divisor)), m_Height(scaled(height, divisor)) {
    // At least one name is made, so the modulo in the bind functor cannot divide by zero.
    m_Fbos.assign(bufferCount == 0 ? 1 : bufferCount, 0);
    glGenFramebuffers(static_cast<GLsizei>(m_Fbos.size()), m_Fbos.data());
    // Both functors keep a raw pointer to this object, which is one more reason why it must not be
    // copied.
    setCustomBindFunctor(FramebufferObjectDefaultBindFunctor{this});
    setCustomUnbindFunctor(FramebufferObjectDefaultUnbindFunctor{this});
}

FramebufferObject::~FramebufferObject() {
    m_Attachments.clear();
    for (std::uint32_t& fbo : m_Fbos) {
        if (auto* c = cache()) {
            c->deleteFramebuffer(fbo);
        } else {
            glDeleteFramebuffers(1, &fbo);
            fbo = 0;
        }
    }
}

FramebufferTexture* FramebufferObject::attatchTexture(Texture* texture, std::uint32_t attachment) {
    // Tested before the texture is wrapped, so a refusal leaves ownership with the caller.
    if (m_Attachments.count(attachment) != 0) return nullptr;
    auto attached = std::make_unique<FramebufferTexture>(*this, attachment, texture);
    // Each name gets the same texture, so whichever one a later bind picks draws into the same
    // image.
    for (GLuint fbo : m_Fbos) {
        bindFramebuffer(fbo);
        if (texture->target() == GL_TEXTURE_2D)
            glFramebufferTexture2D(GL_FRAMEBUFFER, attachment, GL_TEXTURE_2D, texture->address(), 0);
        else
            glFramebufferTexture(GL_FRAMEBUFFER, attachment, texture->address(), 0);
    }
    FramebufferTexture* result = attached.get();
    m_Attachments.emplace(attachment, std::move(attached));
    bindFramebuffer(0);
    return result;
}

// Leaves the last name it looked at bound, on success and on failure.
bool FramebufferObject::check() {
    for (std::size_t i = 0; i < m_Fbos.size(); ++i) {
        bindFramebuffer(m_Fbos[i]);
        const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
        if (status != GL_FRAMEBUFFER_COMPLETE) {
            std::cout << "Framebuffer completeness in FramebufferObject::impl _check() (index " << i
                      << ") is incomplete!" << std::endl;
            std::cout << "Error is: " << status << std::endl;
            return false;
        }
    }
    return true;
}

void FramebufferObject::resize(unsigned width, unsigned height) {
    m_Width = scaled(width, m_Divisor);
    m_Height = scaled(height, m_Divisor);
    setViewport(0, 0, static_cast<int>(m_Width), static_cast<int>(m_Height));
    for (GLuint fbo : m_Fbos) {
        bindFramebuffer(fbo);
        // The unscaled size is passed on because the texture attachment multiplies by the divisor
        // itself: 1280 at 0.5 becomes 640, whereas passing m_Width would give 320.
        for (auto& [point, attachment] : m_Attachments) attachment->resize(*this, width, height);
    }
}

void FramebufferObjectDefaultBindFunctor::operator()() const {
    setViewport(0, 0, static_cast<int>(fbo->m_Width), static_cast<int>(fbo->m_Height));
    // Advances before binding, so address() names the framebuffer now bound. With two names the
    // first bind uses index 1 and the next one index 0.
    fbo->m_CurrentIndex = (fbo->m_CurrentIndex + 1) % static_cast<unsigned>(fbo->m_Fbos.size());
    bindFramebuffer(fbo->m_Fbos[fbo->m_CurrentIndex]);
    for (auto& [point, attachment] : fbo->m_Attachments) attachment->bind();
}

void FramebufferObjectDefaultUnbindFunctor::operator()() const {
    for (auto& [point, attachment] : fbo->m_Attachments) attachment->unbind();
    bindFramebuffer(0);
    const EngineWindow* window = Core::resourceManager ? Core::resourceManager->getWindow() : nullptr;
    // Without a window there is no size to go back to, and the viewport stays as it was.
    if (window != nullptr) {
        const auto size = window->getSize();
        setViewport(0, 0, static_cast<int>(size.x), static_cast<int>(size.y));
    }
}

} // namespace Engine::epriv
