#pragma once
// VertexData: a mesh's vertices held twice, as one array per attribute in main memory and as one
// OpenGL vertex buffer plus one 16-bit index buffer, wrapped in a vertex array object when the
// context supports them (OpenGL 3.0 and later). All meshes use one of the four vertex formats
// below; normals, binormals and tangents are packed into one signed 10:10:10:2 word each.
//
// GL work (upload, vertex arrays, deletion) happens on the main thread with the context current;
// the CPU arrays may be filled on a worker thread before the first upload.

#include <glm/vec3.hpp>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace Engine {

/// One vertex attribute of a format, in attribute-location order.
struct VertexAttributeInfo {
    std::int32_t components; ///< 1-4, or GL_BGRA (0x80E1) for the packed attributes
    std::uint32_t type;      ///< GL_FLOAT or GL_INT_2_10_10_10_REV
    std::int32_t size;       ///< bytes of one element
    bool normalized;
    std::int32_t stride;     ///< bytes between consecutive vertices in the interleaved buffer
    std::int32_t offset;     ///< byte offset of the attribute inside one interleaved vertex
};

class VertexData;

/// A list of attributes and how they are laid out in the vertex buffer.
struct VertexDataFormat {
    std::vector<VertexAttributeInfo> attributeInfo;
    /// false: interleaved, one record per vertex; true: one contiguous block per attribute.
    bool interleavingType = false;

    /// Enables and describes every attribute for the buffer bound to GL_ARRAY_BUFFER.
    void bind(const VertexData& data) const;
    /// Disables every attribute of the format.
    void unbind() const;
};

/// The four formats (all interleaved). Attribute 0 position (vec3), 1 uv (vec2), 2 normal,
/// 3 binormal, 4 tangent (packed words), 5 bone ids and 6 bone weights (vec4).
extern const VertexDataFormat VertexDataPositionsOnly; // stride 12
extern const VertexDataFormat VertexDataNoLighting;    // stride 20
extern const VertexDataFormat VertexDataBasic;         // stride 32
extern const VertexDataFormat VertexDataAnimated;      // stride 64

/// Packs a unit vector into a 10:10:10:2 word: each component becomes trunc(c * 511) in 10 bits
/// two's complement, x in bits 0-9, y in 10-19, z in 20-29; bits 30-31 are 0. A component
/// beyond +-1 (infinities included) is clamped to +-511, a NaN component is stored as 0.
/// The engine's meshes and the asset tools' .objcc writer both pack through this one function.
[[nodiscard]] std::uint32_t packNormal(const glm::vec3& v);

namespace epriv {

/// A GL buffer object. Owns its GL name; the context must be current when it is destroyed.
class BufferObject {
public:
    virtual ~BufferObject();
    BufferObject(const BufferObject&) = delete; // owns a GL name
    BufferObject& operator=(const BufferObject&) = delete;
    BufferObject(BufferObject&& other) noexcept;
    BufferObject& operator=(BufferObject&& other) noexcept;

    /// Generates the GL name if there is none, then binds it to its target through the cache.
    void bind();

    std::uint32_t buffer = 0; ///< GL name, 0 until generated
    std::uint32_t usage = 0;  ///< 0 until the first upload
    std::uint32_t target = 0; ///< GL_ARRAY_BUFFER or GL_ELEMENT_ARRAY_BUFFER
    std::int32_t size = 0;    ///< bytes allocated on the GPU

protected:
    explicit BufferObject(std::uint32_t bufferTarget) : target(bufferTarget) {}
};

class VertexBufferObject final : public BufferObject {
public:
    VertexBufferObject();
};

class ElementBufferObject final : public BufferObject {
public:
    ElementBufferObject();
};

} // namespace epriv

class VertexData final {
public:
    /// Empty arrays, one per attribute of `format`, and the vertex buffer object (no GL name yet).
    explicit VertexData(const VertexDataFormat& format);
    /// Deletes the vertex array object and the buffers; the context must be current if any of
    /// them was created.
    ~VertexData();
    VertexData(const VertexData&) = delete; // owns GL names
    VertexData& operator=(const VertexData&) = delete;

    /// Replaces attribute `attributeIndex` by a copy of `elements`. An index outside the
    /// format, or an element type whose size is not the attribute's, is ignored. With
    /// `uploadNow` the vertex buffer is updated (interleaved: all of it; blocks: that block).
    template <class T>
    void setData(std::size_t attributeIndex, const std::vector<T>& elements, bool uploadNow = false,
                 bool orphan = false) {
        if (attributeIndex >= format.attributeInfo.size()) return;
        if (static_cast<std::size_t>(format.attributeInfo[attributeIndex].size) != sizeof(T)) return;
        auto& bytes = data[attributeIndex];
        bytes.resize(elements.size() * sizeof(T));
        if (!bytes.empty()) std::memcpy(bytes.data(), elements.data(), bytes.size());
        counts[attributeIndex] = elements.size();
        if (uploadNow) sendDataToGPU(orphan, static_cast<int>(attributeIndex));
    }
    /// A copy of attribute `attributeIndex` as elements of type T (empty when the index or the
    /// element size does not match).
    template <class T> [[nodiscard]] std::vector<T> getData(std::size_t attributeIndex) const {
        std::vector<T> out;
        if (attributeIndex >= format.attributeInfo.size()) return out;
        if (static_cast<std::size_t>(format.attributeInfo[attributeIndex].size) != sizeof(T)) return out;
        out.resize(counts[attributeIndex]);
        if (!out.empty())
            std::memcpy(static_cast<void*>(out.data()), data[attributeIndex].data(), out.size() * sizeof(T));
        return out;
    }
    /// Takes `newIndices` (swapped in; the argument receives the old ones), creating the index
    /// buffer object on first use; with `uploadNow` uploads them.
    void setIndices(std::vector<std::uint16_t>& newIndices, bool uploadNow = false, bool orphan = false);
    void setIndices(std::vector<std::uint16_t>&& newIndices, bool uploadNow = false, bool orphan = false) {
        setIndices(newIndices, uploadNow, orphan);
    }

    /// (Re)creates the vertex array object and uploads every attribute and the indices.
    void sendToGPU();
    /// Uploads attribute `attributeIndex`, or everything including the indices for -1.
    void sendDataToGPU(bool orphan = false, int attributeIndex = -1);

    /// Forgets the vertex array object without deleting it: it died with its context (a window
    /// re-creation), and its old name may already belong to another object of the new one.
    void abandonVertexArray() { vao = 0; }

    /// A copy of the positions (attribute 0).
    [[nodiscard]] std::vector<glm::vec3> getPositions() const { return getData<glm::vec3>(0); }

    /// Binds the vertex array object, or without one the buffers and the format.
    void bind();
    void unbind();

    const VertexDataFormat& format;
    std::vector<std::vector<std::uint8_t>> data; ///< one byte array per attribute
    std::vector<std::size_t> counts;             ///< elements in each array
    std::vector<std::uint16_t> indices;
    std::uint32_t vao = 0;
    /// [0] the vertex buffer, [1] the index buffer (from the first setIndices).
    std::vector<std::unique_ptr<epriv::BufferObject>> buffers;

private:
    /// The bytes of attribute `attributeIndex` or (-1) of all attributes, laid out as the format
    /// says, into `bytes` (replacing what it held, keeping its capacity).
    void layOut(int attributeIndex, std::size_t& offset, std::vector<std::uint8_t>& bytes) const;
    void uploadIndices(bool orphan);

    // The laid-out bytes of the last upload, kept only by data uploaded more than once (the
    // overlay's text mesh, every frame), so that re-uploads allocate nothing.
    std::vector<std::uint8_t> m_Staging;
};

} // namespace Engine
