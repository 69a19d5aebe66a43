#include "render/InstanceBuffer.h"

#include "gl/GLStateCache.h"

#include <GL/glew.h>

#include <algorithm>
#include <cstring>

namespace Engine::epriv {

namespace {
// The first storage: room for a few hundred records, so that a small scene never grows it.
constexpr std::size_t FIRST_CAPACITY = 64 * 1024;
} // namespace

InstanceBuffer::~InstanceBuffer() {
    if (m_Buffer != 0) m_Cache.deleteBuffer(m_Buffer);
}

std::size_t InstanceBuffer::append(const void* data, std::size_t bytes) {
    if (m_Buffer == 0) glGenBuffers(1, &m_Buffer);
    m_Cache.bindBuffer(GL_ARRAY_BUFFER, m_Buffer);
    if (m_Used + bytes > m_Capacity) {
        if (bytes > m_Capacity) {
            m_Capacity = std::max({bytes, 2 * m_Capacity, FIRST_CAPACITY});
            ++m_Growths;
        }
        // Fresh storage: the draws already issued keep reading the old one.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_Capacity), nullptr, GL_STREAM_DRAW);
        m_Used = 0;
    }
    const std::size_t offset = m_Used;
    void* target = glMapBufferRange(GL_ARRAY_BUFFER, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(bytes),
                                    GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT | GL_MAP_UNSYNCHRONIZED_BIT);
    if (target != nullptr) {
        std::memcpy(target, data, bytes);
        glUnmapBuffer(GL_ARRAY_BUFFER);
    } else {
        glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(bytes), data);
    }
    // Attribute offsets stay aligned to the record.
    m_Used = offset + bytes;
    return offset;
}

} // namespace Engine::epriv
