/*
 * Owns one GL uniform buffer from creation to deletion and keeps it tied to a fixed binding index.
 * The constructor picks the index, and createBuffer allocates storage and binds it there;
 * attachToShader points a program's block at the same index, and update fills the storage. A
 * fullscreen change replaces the buffer but not the index. Without uniform block support the id
 * stays 0, which turns the other operations into no-ops.
 */
#include "render/UniformBufferObject.h"

#include "core/EngineGlobals.h"
#include "core/EngineWindow.h"
#include "core/EventManager.h"
#include "gl/GLContextVersion.h"
#include "render/RenderManager.h"
#include "render/ShaderP.h"

#include <GL/glew.h>

#include <iostream>

namespace Engine {

namespace {
bool hasUniformBuffers() { return epriv::glslVersion >= 140; }
} // namespace

UniformBufferObject::UniformBufferObject(const char* blockName, std::uint32_t byteSize)
    : m_Name(blockName), m_Size(byteSize) {
    if (!hasUniformBuffers()) return;
    if (MAX_UBO_BINDINGS == 0) glGetIntegerv(GL_MAX_UNIFORM_BUFFER_BINDINGS, &MAX_UBO_BINDINGS);
    // With a limit of 84, the first buffer gets index 83 and the 84th gets 0; later ones share 0.
    // Destruction does not lower the count, so indices are not handed out again.
    const auto count = static_cast<std::int64_t>(CUSTOM_UBO_AUTOMATIC_COUNT);
    if (count >= MAX_UBO_BINDINGS) {
        std::cout << "Warning: Max UBO Limit reached!" << std::endl;
        m_BindingIndex = 0;
    } else {
        m_BindingIndex = static_cast<std::int32_t>(MAX_UBO_BINDINGS - count - 1);
    }
    ++CUSTOM_UBO_AUTOMATIC_COUNT;
    createBuffer();
    if (epriv::Core::eventManager) {
        registerEvent(EventType::WindowFullscreenChanged);
        // Remembered so that the destructor unregisters only what was registered here.
        m_Registered = true;
    }
}

UniformBufferObject::~UniformBufferObject() {
    if (m_Registered) unregisterEvent(EventType::WindowFullscreenChanged);
    deleteBuffer();
    // Clears the shared pointer only if it names this buffer, so destroying another one leaves the
    // camera's in place.
    if (UBO_CAMERA == this) UBO_CAMERA = nullptr;
}

void UniformBufferObject::createBuffer() {
    glGenBuffers(1, &m_BufferId);
    auto* rm = epriv::Core::renderManager;
    if (rm) rm->glState().bindBuffer(GL_UNIFORM_BUFFER, m_BufferId);
    else glBindBuffer(GL_UNIFORM_BUFFER, m_BufferId);
    // Null data reserves the storage without filling it; the contents are undefined until update.
    glBufferData(GL_UNIFORM_BUFFER, static_cast<GLsizeiptr>(m_Size), nullptr, GL_DYNAMIC_DRAW);
    if (rm) rm->glState().bindBufferBase(GL_UNIFORM_BUFFER, static_cast<std::uint32_t>(m_BindingIndex), m_BufferId);
    else glBindBufferBase(GL_UNIFORM_BUFFER, static_cast<GLuint>(m_BindingIndex), m_BufferId);
}

void UniformBufferObject::deleteBuffer() {
    if (m_BufferId == 0) return;
    if (auto* rm = epriv::Core::renderManager) {
        rm->glState().deleteBuffer(m_BufferId);
    } else {
        glDeleteBuffers(1, &m_BufferId);
        m_BufferId = 0;
    }
}

// The data must hold at least m_Size bytes, since the whole block is copied.
void UniformBufferObject::update(const void* data) {
    if (m_BufferId == 0) return;
    if (auto* rm = epriv::Core::renderManager) rm->glState().bindBuffer(GL_UNIFORM_BUFFER, m_BufferId);
    else glBindBuffer(GL_UNIFORM_BUFFER, m_BufferId);
    glBufferSubData(GL_UNIFORM_BUFFER, 0, static_cast<GLsizeiptr>(m_Size), data);
}

void UniformBufferObject::attachToShader(ShaderP& program) {
    if (m_BufferId == 0 || program.program() == 0) return;
    const auto index = static_cast<std::uint32_t>(m_BindingIndex);
    if (program.attachedUniformBuffers().count(index) != 0) return;
    const GLuint block = glGetUniformBlockIndex(program.program(), m_Name);
    // A program whose block was optimised away has nothing to connect.
    if (block != GL_INVALID_INDEX) glUniformBlockBinding(program.program(), block, index);
    // Recorded even when the block is absent, so the name lookup is not repeated for this program.
    program.recordAttachedUniformBuffer(index);
}

void UniformBufferObject::onEvent(const Event& e) {
    if (e.type != EventType::WindowFullscreenChanged || !hasUniformBuffers()) return;
    deleteBuffer();
    // The new buffer starts without the old contents and needs another update.
    createBuffer();
}

} // namespace Engine
