/*
 * Turns per-attribute vertex arrays and 16-bit indices into GL buffers and describes their layout
 * to GL through vertex formats. Attribute bytes wait on the CPU until `layOut` arranges them,
 * either as whole vertex records or as one block per attribute, and `sendDataToGPU` writes the
 * result to the vertex buffer. `sendToGPU` performs the first full upload and records the layout
 * in a vertex array; after that, `bind` and `unbind` bracket drawing. Before GL 3.0 there is no
 * vertex array, so `bind` specifies the attributes again each time. Except during destruction,
 * binding needs a current state cache.
 */
#include "resources/VertexData.h"

#include "core/EngineGlobals.h"
#include "core/EngineWindow.h"
#include "gl/GLContextVersion.h"
#include "gl/GLStateCache.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace Engine {

namespace {

// The pointer is dereferenced unchecked, so a cache must be current. The destructors test for one
// first and otherwise call GL directly.
epriv::GLStateCache& glState() { return *epriv::GLStateCache::current(); }

VertexAttributeInfo attribute(std::int32_t components, GLenum type, std::int32_t size, bool normalized,
                              std::int32_t offset) {
    return VertexAttributeInfo{components, type, size, normalized, 0, offset};
}

// Offsets are given by hand, but the stride is the sum of the attribute sizes: position 12 + uv 8
// gives 20 for every attribute. An attribute's place in the list becomes its shader location.
VertexDataFormat makeFormat(std::vector<VertexAttributeInfo> attributes) {
    std::int32_t stride = 0;
    for (const auto& a : attributes) stride += a.size;
    for (auto& a : attributes) a.stride = stride;
    return VertexDataFormat{std::move(attributes), false};
}

VertexAttributeInfo position() { return attribute(3, GL_FLOAT, 12, false, 0); }
VertexAttributeInfo uv() { return attribute(2, GL_FLOAT, 8, false, 12); }
// Four bytes hold the whole vector. GL_BGRA stands where a component count would, and GL accepts
// it only for normalized attributes.
VertexAttributeInfo packed(std::int32_t offset) {
    return attribute(GL_BGRA, GL_INT_2_10_10_10_REV, 4, true, offset);
}

/// Ten-bit two's complement of trunc(c * 511), clamped to +-511; NaN becomes 0.
std::uint32_t packComponent(float c) {
    // Outside +-511 the ten bits would wrap a slightly long vector around to the opposite sign,
    // and converting NaN or a huge value to an integer is undefined.
    if (std::isnan(c)) return 0;
    // 1.0 gives 511 (0x1FF), 0.5 gives trunc(255.5) = 255, and -1.0 gives -511, which the mask
    // turns into 0x201.
    const float scaled = std::clamp(std::trunc(c * 511.0f), -511.0f, 511.0f);
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(scaled)) & 0x3FFu;
}

} // namespace

const VertexDataFormat VertexDataPositionsOnly = makeFormat({position()});
const VertexDataFormat VertexDataNoLighting = makeFormat({position(), uv()});
// Offsets 20, 24 and 28 follow the 12 + 8 bytes of position and uv, for a stride of 32. The
// animated format keeps this prefix and adds two 16-byte attributes, for a stride of 64.
const VertexDataFormat VertexDataBasic = makeFormat({position(), uv(), packed(20), packed(24), packed(28)});
const VertexDataFormat VertexDataAnimated = makeFormat({position(), uv(), packed(20), packed(24), packed(28),
                                                        attribute(4, GL_FLOAT, 16, false, 32),
                                                        attribute(4, GL_FLOAT, 16, false, 48)});

// x takes bits 0-9, y bits 10-19 and z bits 20-29; the top two bits stay 0. (0, 0, 1) packs to
// 0x1FF00000.
std::uint32_t packNormal(const glm::vec3& v) {
    return packComponent(v.x) | (packComponent(v.y) << 10) | (packComponent(v.z) << 20);
}

// ---------------------------------------------------------------------------------------------
// Formats
// ---------------------------------------------------------------------------------------------

void VertexDataFormat::bind(const VertexData& vertexData) const {
    // Used only when `interleavingType` is set, which here means one tightly packed block per
    // attribute: with 100 positions of 12 bytes, the uv block starts at 1200. This matches
    // `layOut` only while each data array holds exactly counts[i] * size bytes.
    std::size_t blockOffset = 0;
    for (std::size_t i = 0; i < attributeInfo.size(); ++i) {
        const VertexAttributeInfo& a = attributeInfo[i];
        const auto location = static_cast<GLuint>(i);
        glEnableVertexAttribArray(location);
        if (!interleavingType) {
            glVertexAttribPointer(location, a.components, a.type, a.normalized ? GL_TRUE : GL_FALSE, a.stride,
                                  reinterpret_cast<const void*>(static_cast<std::uintptr_t>(a.offset)));
        } else {
            glVertexAttribPointer(location, a.components, a.type, a.normalized ? GL_TRUE : GL_FALSE, 0,
                                  reinterpret_cast<const void*>(blockOffset));
            blockOffset += vertexData.counts[i] * static_cast<std::size_t>(a.size);
        }
    }
}

void VertexDataFormat::unbind() const {
    for (std::size_t i = 0; i < attributeInfo.size(); ++i) glDisableVertexAttribArray(static_cast<GLuint>(i));
}

// ---------------------------------------------------------------------------------------------
// Buffer objects
// ---------------------------------------------------------------------------------------------

namespace epriv {

BufferObject::~BufferObject() {
    if (buffer == 0) return;
    if (auto* cache = GLStateCache::current()) cache->deleteBuffer(buffer);
    else glDeleteBuffers(1, &buffer);
}

// The source is left with buffer 0, so its destructor deletes nothing; it keeps its target and can
// still be bound as a new buffer.
BufferObject::BufferObject(BufferObject&& other) noexcept
    : buffer(std::exchange(other.buffer, 0u)),
      usage(std::exchange(other.usage, 0u)),
      target(other.target),
      size(std::exchange(other.size, 0)) {}

// Swapping hands the old buffer to `other`, whose destructor releases it.
BufferObject& BufferObject::operator=(BufferObject&& other) noexcept {
    std::swap(buffer, other.buffer);
    std::swap(usage, other.usage);
    std::swap(target, other.target);
    std::swap(size, other.size);
    return *this;
}

// The GL name is created on the first bind.
void BufferObject::bind() {
    if (buffer == 0) glGenBuffers(1, &buffer);
    glState().bindBuffer(target, buffer);
}

VertexBufferObject::VertexBufferObject() : BufferObject(GL_ARRAY_BUFFER) {}
ElementBufferObject::ElementBufferObject() : BufferObject(GL_ELEMENT_ARRAY_BUFFER) {}

} // namespace epriv

// ---------------------------------------------------------------------------------------------
// VertexData
// ---------------------------------------------------------------------------------------------

VertexData::VertexData(const VertexDataFormat& vertexFormat)
    : format(vertexFormat), data(vertexFormat.attributeInfo.size()), counts(vertexFormat.attributeInfo.size(), 0) {
    // Slot 0 is always the vertex buffer; `setIndices` adds the element buffer as slot 1.
    buffers.push_back(std::make_unique<epriv::VertexBufferObject>());
}

VertexData::~VertexData() {
    if (vao != 0) {
        if (epriv::GLStateCache::current()) glState().deleteVertexArray(vao);
        else glDeleteVertexArrays(1, &vao);
    }
    data.clear();
    counts.clear();
    indices.clear();
    buffers.clear();
}

void VertexData::setIndices(std::vector<std::uint16_t>& newIndices, bool uploadNow, bool orphan) {
    if (buffers.size() < 2) buffers.push_back(std::make_unique<epriv::ElementBufferObject>());
    // The caller's vector receives the previous indices.
    std::swap(indices, newIndices);
    if (uploadNow) uploadIndices(orphan);
}

void VertexData::layOut(int attributeIndex, std::size_t& offset, std::vector<std::uint8_t>& bytes) const {
    bytes.clear();
    offset = 0;
    const auto& attributes = format.attributeInfo;
    if (!format.interleavingType) {
        if (attributes.empty()) return;
        const auto stride = static_cast<std::size_t>(attributes[0].stride);
        // Attribute 0 decides the vertex count; surplus entries in longer arrays are not copied.
        const std::size_t vertices = counts[0];
        bytes.assign(stride * vertices, 0);
        std::size_t cursor = 0;
        for (std::size_t v = 0; v < vertices; ++v) {
            for (std::size_t a = 0; a < attributes.size(); ++a) {
                const auto size = static_cast<std::size_t>(attributes[a].size);
                // A shorter array leaves its remaining vertices zero rather than reading past it.
                if (v < counts[a]) std::memcpy(bytes.data() + cursor, data[a].data() + v * size, size);
                // Advances even when nothing was copied, so later attributes keep their place in
                // the record.
                cursor += size;
            }
        }
        return;
    }
    if (attributeIndex < 0) {
        for (const auto& block : data) bytes.insert(bytes.end(), block.begin(), block.end());
        return;
    }
    const auto index = static_cast<std::size_t>(attributeIndex);
    // With 4 positions of 12 bytes, block 1 starts at byte 48.
    for (std::size_t a = 0; a < index; ++a) offset += data[a].size();
    bytes.assign(data[index].begin(), data[index].end());
}

void VertexData::sendDataToGPU(bool orphan, int attributeIndex) {
    if (attributeIndex >= static_cast<int>(format.attributeInfo.size())) return;
    epriv::BufferObject& vbo = *buffers[0];
    vbo.bind();

    std::size_t offset = 0;
    // Interleaved buffers are always sent whole: every vertex record holds every attribute.
    const bool singleBlock = format.interleavingType && attributeIndex >= 0;
    // A first upload lays out into a temporary; later ones reuse the kept staging bytes.
    std::vector<std::uint8_t> firstUpload;
    std::vector<std::uint8_t>& bytes = vbo.usage != 0 ? m_Staging : firstUpload;
    layOut(singleBlock ? attributeIndex : -1, offset, bytes);
    const auto byteCount = static_cast<GLsizeiptr>(bytes.size());

    // A usage of 0 marks a buffer that was never filled, so its first upload always takes the full
    // path.
    const bool fits = vbo.usage != 0 && static_cast<std::size_t>(vbo.size) >= offset + bytes.size();
    if (singleBlock && fits) {
        if (orphan) {
            // Re-specifying the store would drop the other blocks; send them all instead.
            sendDataToGPU(true, -1);
            return;
        }
        glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(offset), byteCount, bytes.data());
    } else {
        if (singleBlock) {
            // The block does not fit the current store: lay the whole buffer out again.
            layOut(-1, offset, bytes);
        }
        const auto total = static_cast<GLsizeiptr>(bytes.size());
        vbo.usage = GL_DYNAMIC_DRAW;
        // `size` is the store's capacity, not the bytes in use: sending 640 bytes into a 960-byte
        // store overwrites the front and leaves `size` at 960.
        if (vbo.size < total || orphan) {
            glBufferData(GL_ARRAY_BUFFER, total, bytes.empty() ? nullptr : bytes.data(), vbo.usage);
            vbo.size = static_cast<std::int32_t>(total);
        } else if (total > 0) {
            glBufferSubData(GL_ARRAY_BUFFER, 0, total, bytes.data());
        }
    }
    // Updating a single attribute leaves the indices untouched.
    if (attributeIndex < 0) uploadIndices(orphan);
}

// The orphan flag has no effect here, since each upload specifies the whole store again.
void VertexData::uploadIndices(bool) {
    if (buffers.size() < 2) return;
    // The element buffer binding is part of the vertex array: make sure it lands in ours.
    if (vao != 0) glState().bindVertexArray(vao);
    epriv::BufferObject& ebo = *buffers[1];
    ebo.bind();
    const auto bytes = static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint16_t));
    ebo.usage = GL_STATIC_DRAW;
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, bytes, indices.empty() ? nullptr : indices.data(), ebo.usage);
    ebo.size = static_cast<std::int32_t>(bytes);
}

void VertexData::sendToGPU() {
    if (vao != 0) glState().deleteVertexArray(vao);
    if (epriv::openGLVersion < 30) {
        sendDataToGPU(false, -1);
        format.bind(*this);
        return;
    }
    glGenVertexArrays(1, &vao);
    glState().bindVertexArray(vao);
    sendDataToGPU(false, -1);
    // glVertexAttribPointer records whichever buffer is bound to GL_ARRAY_BUFFER at the call, so
    // the vertex buffer must be bound before the format.
    buffers[0]->bind();
    format.bind(*this);
    // Unbinding keeps later element buffer binds from altering this vertex array.
    glState().unbindVertexArray();
}

void VertexData::bind() {
    if (vao != 0) {
        glState().bindVertexArray(vao);
        return;
    }
    for (auto& buffer : buffers) {
        // Buffers without a GL name are skipped. This loop must precede `format.bind`, whose
        // pointers refer to the bound vertex buffer.
        if (buffer->buffer != 0) glState().bindBuffer(buffer->target, buffer->buffer);
    }
    format.bind(*this);
}

void VertexData::unbind() {
    if (vao != 0) {
        glState().unbindVertexArray();
        return;
    }
    format.unbind();
}

} // namespace Engine
