#pragma once
// UniformBufferObject: a GL uniform buffer bound to its own binding index, shared by every
// program that declares the block of the same name. Binding indices are handed out from the top
// of GL_MAX_UNIFORM_BUFFER_BINDINGS down, one per buffer in creation order. Below GLSL 140 no GL
// object exists and the block's members are plain uniforms of each program.
//
// The engine creates one, "Camera" (432 bytes, std140), and reaches it through UBO_CAMERA.
// Main thread only; the context must be current. The buffer is rebuilt when the window
// re-creates its context (WindowFullscreenChanged).

#include "core/Event.h"

#include <cstdint>

namespace Engine {

class ShaderP;

class UniformBufferObject final : public EventObserver {
public:
    /// The camera block buffer that program links attach to; null until the renderer makes it.
    static inline UniformBufferObject* UBO_CAMERA = nullptr;
    /// GL_MAX_UNIFORM_BUFFER_BINDINGS, queried once (at renderer set-up, or by the first buffer).
    static inline std::int32_t MAX_UBO_BINDINGS = 0;
    /// Number of uniform buffers created so far in the process.
    static inline std::uint32_t CUSTOM_UBO_AUTOMATIC_COUNT = 0;
    /// Size in bytes of the camera block.
    static constexpr std::uint32_t CAMERA_BLOCK_SIZE = 432;

    /**
     * @param blockName the GLSL block name; must outlive the buffer (a string literal).
     * @param byteSize storage size in bytes.
     * At GLSL 140 or more takes the next binding index (printing "Warning: Max UBO Limit
     * reached!" and using 0 when none is left), creates the GL buffer and binds it there.
     */
    UniformBufferObject(const char* blockName, std::uint32_t byteSize);
    ~UniformBufferObject() override;
    UniformBufferObject(const UniformBufferObject&) = delete; // owns a GL buffer, observed by address
    UniformBufferObject& operator=(const UniformBufferObject&) = delete;

    /// Uploads `size()` bytes from `data` at offset 0.
    void update(const void* data);
    /// Connects the program's block of this name to this buffer's binding index, once per
    /// program. Programs that do not use the block are left alone.
    void attachToShader(ShaderP& program);

    void onEvent(const Event& e) override;

    [[nodiscard]] const char* name() const { return m_Name; }
    [[nodiscard]] std::uint32_t size() const { return m_Size; }
    [[nodiscard]] std::int32_t bindingIndex() const { return m_BindingIndex; }
    [[nodiscard]] std::uint32_t address() const { return m_BufferId; }

private:
    void createBuffer();
    void deleteBuffer();

    const char* m_Name;
    std::uint32_t m_Size;
    std::int32_t m_BindingIndex = 0;
    std::uint32_t m_BufferId = 0;
    bool m_Registered = false;
};

} // namespace Engine
