/*
 * Decodes a whole .objcc file held in memory into separate arrays, one per vertex attribute.
 * Control runs one way: the header is read first, its counts are checked against the limits and
 * the buffer length, and only then are the arrays sized and the vertex records and indices walked
 * with a single advancing pointer. The small big-endian readers do no bounds checks of their own,
 * so they rely on those checks having passed.
 */
#include "resources/ObjccFormat.h"

#include <bit>

namespace Engine::epriv {

std::uint64_t ObjccHeader::announcedSize() const {
    // Widening each count to 64 bits before multiplying keeps large counts from wrapping.
    // Unskinned, with 3 vertices and 3 indices: 12 + 3 * 22 + 3 * 2 = 84 bytes.
    const std::uint64_t record = skinned ? OBJCC_SKINNED_VERTEX_SIZE : OBJCC_VERTEX_SIZE;
    return OBJCC_HEADER_SIZE + std::uint64_t{vertexCount} * record + std::uint64_t{indexCount} * 2;
}

float halfToFloat(std::uint16_t h) {
    std::uint32_t bits = 0;
    if (h & 0x7C00u) {
        // 0x1C000 is 112 << 10: it moves the exponent bias from 15 to 127, while the shift lines
        // the 10 mantissa bits up with the float's 23. For 1.0, 0x3C00 + 0x1C000 = 0x1FC00, and
        // shifted by 13 that is 0x3F800000.
        bits = ((std::uint32_t{h & 0x7FFFu} + 0x1C000u) << 13) | (std::uint32_t{h & 0x8000u} << 16);
    } else {
        bits = std::uint32_t{h & 0x8000u} << 16; // zero and subnormals keep only the sign
    }
    return std::bit_cast<float>(bits);
}

std::uint32_t readBigEndian32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           std::uint32_t{p[3]};
}

std::uint16_t readBigEndian16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}

bool readObjccHeader(std::span<const std::uint8_t> bytes, ObjccHeader& header, std::string& error) {
    if (bytes.size() < OBJCC_HEADER_SIZE) {
        error = "file of " + std::to_string(bytes.size()) + " bytes is shorter than the 12-byte header";
        return false;
    }
    header.vertexCount = readBigEndian32(bytes.data());
    header.indexCount = readBigEndian32(bytes.data() + 4);
    header.skinned = readBigEndian32(bytes.data() + 8) == 1;
    return true;
}

bool readObjcc(std::span<const std::uint8_t> bytes, ObjccMeshData& out, std::string& error) {
    out = ObjccMeshData{};
    ObjccHeader header;
    if (!readObjccHeader(bytes, header, error)) return false;
    if (header.vertexCount > OBJCC_MAX_VERTICES) {
        error = "header announces " + std::to_string(header.vertexCount) +
                " vertices, more than 16-bit indices can address";
        return false;
    }
    if (header.indexCount % 3 != 0) {
        error = "index count " + std::to_string(header.indexCount) + " is not a multiple of 3";
        return false;
    }
    // Both counts are 32-bit, so the announced size cannot overflow 64 bits.
    if (header.announcedSize() > bytes.size()) {
        error = "truncated: header announces " + std::to_string(header.announcedSize()) +
                " bytes, file has " + std::to_string(bytes.size());
        return false;
    }

    const std::size_t count = header.vertexCount;
    const std::size_t stride = header.skinned ? OBJCC_SKINNED_VERTEX_SIZE : OBJCC_VERTEX_SIZE;
    // Filled locally and moved into out at the end, so a bad index found halfway still leaves out
    // empty.
    ObjccMeshData data;
    data.header = header;
    data.positions.resize(count);
    data.uvs.resize(count);
    data.normals.resize(count);
    data.binormals.resize(count);
    data.tangents.resize(count);
    if (header.skinned) {
        data.boneIDs.resize(count);
        data.boneWeights.resize(count);
    }
    const std::uint8_t* record = bytes.data() + OBJCC_HEADER_SIZE;
    auto half = [](const std::uint8_t* p) { return halfToFloat(readBigEndian16(p)); };
    for (std::size_t v = 0; v < count; ++v, record += stride) {
        data.positions[v] = {half(record), half(record + 2), half(record + 4)};
        data.uvs[v] = {half(record + 6), half(record + 8)};
        data.normals[v] = readBigEndian32(record + 10);
        data.binormals[v] = readBigEndian32(record + 14);
        data.tangents[v] = readBigEndian32(record + 18);
        if (header.skinned) {
            data.boneIDs[v] = {half(record + 22), half(record + 24), half(record + 26), half(record + 28)};
            data.boneWeights[v] = {half(record + 30), half(record + 32), half(record + 34),
                                   half(record + 36)};
        }
    }
    data.indices.resize(header.indexCount);
    // After the last vertex record the pointer stands at the first index, so this loop needs no
    // offset of its own. With no vertices any index is rejected, as index >= 0 holds.
    for (std::size_t i = 0; i < data.indices.size(); ++i, record += 2) {
        const std::uint16_t index = readBigEndian16(record);
        if (index >= count) {
            error = "index " + std::to_string(i) + " refers to vertex " + std::to_string(index) +
                    " of " + std::to_string(count);
            return false;
        }
        data.indices[i] = index;
    }
    out = std::move(data);
    return true;
}

} // namespace Engine::epriv
