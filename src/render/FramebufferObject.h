#pragma once
// FramebufferObject: one or more GL framebuffers carrying the same attachments. Each bind moves
// to the next framebuffer name (so a two-name framebuffer alternates between them, which lets a
// pass read what the previous bind wrote), sets the viewport to the framebuffer's size and binds
// it for reading and drawing through the render manager's cache.
//
// The framebuffer owns its attachments and their textures. Main thread only; the GL context must
// be current when a framebuffer is created, resized or destroyed.

#include "resources/EngineResource.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace Engine {
class Texture;
}

namespace Engine::epriv {

class FramebufferObject;

/// Something attached to a framebuffer attachment point.
class FramebufferObjectAttatchment {
public:
    FramebufferObjectAttatchment(FramebufferObject& fbo, std::uint32_t attachment, std::int32_t internalFormat);
    virtual ~FramebufferObjectAttatchment() = default;
    FramebufferObjectAttatchment(const FramebufferObjectAttatchment&) = delete; // owned by its framebuffer
    FramebufferObjectAttatchment& operator=(const FramebufferObjectAttatchment&) = delete;

    /// Follows a framebuffer resize; `width` and `height` are the unscaled size.
    virtual void resize(FramebufferObject& fbo, unsigned width, unsigned height) = 0;
    /// GL name of what is attached.
    [[nodiscard]] virtual std::uint32_t address() const = 0;
    virtual void bind() {}
    virtual void unbind() {}

    [[nodiscard]] std::int32_t internalFormat() const { return m_InternalFormat; }
    [[nodiscard]] std::uint32_t attachmentPoint() const { return m_Attachment; }
    [[nodiscard]] FramebufferObject& framebuffer() const { return *m_Fbo; }

private:
    std::int32_t m_InternalFormat;
    FramebufferObject* m_Fbo;
    std::uint32_t m_Attachment;
};

/// A texture attached at level 0; the attachment owns the texture.
class FramebufferTexture final : public FramebufferObjectAttatchment {
public:
    FramebufferTexture(FramebufferObject& fbo, std::uint32_t attachment, Texture* texture);
    ~FramebufferTexture() override;

    /// Re-specifies a render-target texture at width x divisor by height x divisor. Any other
    /// kind of texture prints "Error: Non-framebuffer texture cannot be resized. Returning..."
    /// and keeps its size.
    void resize(FramebufferObject& fbo, unsigned width, unsigned height) override;
    [[nodiscard]] std::uint32_t address() const override;

    [[nodiscard]] Texture& texture() const { return *m_Texture; }
    [[nodiscard]] std::uint32_t pixelFormat() const { return m_PixelFormat; }
    [[nodiscard]] std::uint32_t pixelType() const { return m_PixelType; }

private:
    std::unique_ptr<Texture> m_Texture;
    std::uint32_t m_PixelFormat;
    std::uint32_t m_PixelType;
};

class FramebufferObject final : public BindableResource {
public:
    /**
     * @param width,height the unscaled size; the framebuffer is (width x divisor) by
     *        (height x divisor), truncated.
     * @param divisor scale relative to the given size.
     * @param bufferCount number of GL framebuffer names (2 for alternating targets).
     */
    FramebufferObject(const std::string& name, unsigned width, unsigned height, float divisor = 1.0f,
                      unsigned bufferCount = 1);
    /// Deletes every attachment (and its texture), then the framebuffer names.
    ~FramebufferObject() override;
    FramebufferObject(const FramebufferObject&) = delete; // owns GL framebuffers
    FramebufferObject& operator=(const FramebufferObject&) = delete;

    /**
     * @brief Attaches level 0 of `texture` at `attachment` in every framebuffer name and takes
     * ownership of the texture.
     * @return the new attachment; null, changing nothing (the caller keeps the texture), when the
     *         point is already taken.
     */
    FramebufferTexture* attatchTexture(Texture* texture, std::uint32_t attachment);

    /// Checks every framebuffer name; at the first incomplete one prints
    /// "Framebuffer completeness in FramebufferObject::impl _check() (index <i>) is incomplete!"
    /// and "Error is: <status>" and returns false.
    bool check();
    /// Recomputes the scaled size, sets the viewport to it and resizes every attachment.
    void resize(unsigned width, unsigned height);

    /// The GL framebuffer used by the last bind.
    [[nodiscard]] std::uint32_t address() const { return m_Fbos[m_CurrentIndex]; }
    [[nodiscard]] const std::vector<std::uint32_t>& names() const { return m_Fbos; }
    [[nodiscard]] unsigned currentIndex() const { return m_CurrentIndex; }
    [[nodiscard]] float divisor() const { return m_Divisor; }
    [[nodiscard]] unsigned width() const { return m_Width; }
    [[nodiscard]] unsigned height() const { return m_Height; }
    [[nodiscard]] const std::unordered_map<std::uint32_t, std::unique_ptr<FramebufferObjectAttatchment>>&
    attachments() const {
        return m_Attachments;
    }

private:
    friend struct FramebufferObjectDefaultBindFunctor;
    friend struct FramebufferObjectDefaultUnbindFunctor;

    unsigned m_CurrentIndex = 0;
    std::vector<std::uint32_t> m_Fbos;
    std::unordered_map<std::uint32_t, std::unique_ptr<FramebufferObjectAttatchment>> m_Attachments;
    float m_Divisor;
    unsigned m_Width = 0;
    unsigned m_Height = 0;
};

/// Bind functor of every framebuffer: viewport to its size, next framebuffer name, bind it for
/// reading and drawing, bind every attachment.
struct FramebufferObjectDefaultBindFunctor {
    FramebufferObject* fbo;
    void operator()() const;
};
/// Unbind functor: unbind every attachment, bind framebuffer 0, viewport to the window.
struct FramebufferObjectDefaultUnbindFunctor {
    FramebufferObject* fbo;
    void operator()() const;
};

} // namespace Engine::epriv
