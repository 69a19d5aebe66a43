#pragma once
// InstanceBuffer: the vertex buffer that instanced draws read their per-instance records from.
// The frame's mesh nodes append their records one after the other; a node that no longer fits
// behind the last one starts the buffer afresh (the old storage is orphaned, so draws already
// issued keep theirs), and only a node larger than the whole buffer makes it grow. Appended
// ranges are never rewritten before the storage is orphaned, so they are written unsynchronised.
//
// Main thread only, with the context current; GL buffer objects are shared between the window's
// contexts, so a context re-creation keeps it. Binding goes through the state cache.

#include <cstddef>
#include <cstdint>

namespace Engine::epriv {

class GLStateCache;

class InstanceBuffer final {
public:
    explicit InstanceBuffer(GLStateCache& cache) : m_Cache(cache) {}
    /// Deletes the GL buffer (the context must be current if it was made).
    ~InstanceBuffer();
    InstanceBuffer(const InstanceBuffer&) = delete; // owns a GL buffer
    InstanceBuffer& operator=(const InstanceBuffer&) = delete;

    /**
     * @brief Copies `bytes` bytes from `data` into the buffer and leaves it bound to
     * GL_ARRAY_BUFFER. @return the byte offset they were written at.
     */
    std::size_t append(const void* data, std::size_t bytes);

    [[nodiscard]] std::uint32_t name() const { return m_Buffer; }
    /// Bytes of storage the GL buffer has now.
    [[nodiscard]] std::size_t capacity() const { return m_Capacity; }
    /// How many times the storage was (re)allocated larger: the growths.
    [[nodiscard]] std::size_t growths() const { return m_Growths; }

private:
    GLStateCache& m_Cache;
    std::uint32_t m_Buffer = 0;
    std::size_t m_Capacity = 0;
    std::size_t m_Used = 0;
    std::size_t m_Growths = 0;
};

} // namespace Engine::epriv
