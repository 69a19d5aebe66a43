#include "resources/MeshImportedData.h"

#include "resources/Mesh.h"
#include "resources/MeshSkeleton.h"
#include "resources/VertexData.h"

#include <cmath>
#include <iostream>

namespace Engine::epriv {

namespace {

bool within(float a, float b, float threshold) { return std::abs(a - b) < threshold; }

bool within(const glm::vec3& a, const glm::vec3& b, float threshold) {
    return within(a.x, b.x, threshold) && within(a.y, b.y, threshold) && within(a.z, b.z, threshold);
}

bool within(const glm::vec2& a, const glm::vec2& b, float threshold) {
    return within(a.x, b.x, threshold) && within(a.y, b.y, threshold);
}

bool within(const glm::vec4& a, const glm::vec4& b, float threshold) {
    return within(a.x, b.x, threshold) && within(a.y, b.y, threshold) && within(a.z, b.z, threshold) &&
           within(a.w, b.w, threshold);
}

template <class T> void fillIfEmpty(std::vector<T>& list, std::size_t count) {
    if (list.empty()) list.assign(count, T(0.0f));
}

template <class T> T at(const std::vector<T>& list, std::size_t i) { return i < list.size() ? list[i] : T(0.0f); }

std::vector<std::uint32_t> packAll(const std::vector<glm::vec3>& vectors) {
    std::vector<std::uint32_t> words;
    words.reserve(vectors.size());
    for (const glm::vec3& v : vectors) words.push_back(packNormal(v));
    return words;
}

struct Welded {
    std::vector<glm::vec3> points, normals, binormals, tangents;
    std::vector<glm::vec2> uvs;
    std::vector<glm::vec4> boneIDs, boneWeights;
    std::vector<std::uint16_t> indices;
};

/// Linear search of the output vertices for every corner; adds a vertex when none matches.
Welded weld(const MeshImportedData& in, float threshold, bool& truncated) {
    Welded out;
    const bool skinned = !in.boneIDs.empty();
    const std::size_t corners = in.points.size() - in.points.size() % 3;
    for (std::size_t t = 0; t < corners; t += 3) {
        std::uint16_t triangle[3];
        std::size_t added = 0;
        for (std::size_t c = 0; c < 3; ++c) {
            const std::size_t i = t + c;
            const glm::vec3 p = in.points[i];
            const glm::vec2 uv = at(in.uvs, i);
            const glm::vec3 n = at(in.normals, i);
            std::size_t found = out.points.size();
            for (std::size_t v = 0; v < out.points.size(); ++v) {
                if (within(out.points[v], p, threshold) && within(out.uvs[v], uv, threshold) &&
                    within(out.normals[v], n, threshold) &&
                    (!skinned || (within(out.boneIDs[v], at(in.boneIDs, i), threshold) &&
                                  within(out.boneWeights[v], at(in.boneWeights, i), threshold)))) {
                    found = v;
                    break;
                }
            }
            if (found == out.points.size()) {
                if (found >= MAX_MESH_VERTICES) {
                    // Undo this triangle's new vertices and stop: 16-bit indices end here.
                    for (std::size_t k = 0; k < added; ++k) {
                        out.points.pop_back();
                        out.uvs.pop_back();
                        out.normals.pop_back();
                        out.binormals.pop_back();
                        out.tangents.pop_back();
                        if (skinned) {
                            out.boneIDs.pop_back();
                            out.boneWeights.pop_back();
                        }
                    }
                    truncated = true;
                    return out;
                }
                out.points.push_back(p);
                out.uvs.push_back(uv);
                out.normals.push_back(n);
                out.binormals.push_back(at(in.binormals, i));
                out.tangents.push_back(at(in.tangents, i));
                if (skinned) {
                    out.boneIDs.push_back(at(in.boneIDs, i));
                    out.boneWeights.push_back(at(in.boneWeights, i));
                }
                ++added;
            }
            triangle[c] = static_cast<std::uint16_t>(found);
        }
        out.indices.insert(out.indices.end(), triangle, triangle + 3);
    }
    return out;
}

} // namespace

void finalizeVertexData(Mesh& mesh, MeshImportedData& imported, float threshold) {
    mesh.setThreshold(threshold);
    const std::size_t count = imported.points.size();
    fillIfEmpty(imported.uvs, count);
    fillIfEmpty(imported.normals, count);
    fillIfEmpty(imported.binormals, count);
    fillIfEmpty(imported.tangents, count);

    if (!mesh.getVertexData()) {
        mesh.setVertexData(
            std::make_unique<VertexData>(mesh.getSkeleton() ? VertexDataAnimated : VertexDataBasic));
    }
    VertexData& data = *mesh.getVertexData();

    bool truncated = false;
    Welded result;
    if (threshold != 0.0f) {
        result = weld(imported, threshold, truncated);
    } else {
        result.points = imported.points;
        result.uvs = imported.uvs;
        result.normals = imported.normals;
        result.binormals = imported.binormals;
        result.tangents = imported.tangents;
        result.boneIDs = imported.boneIDs;
        result.boneWeights = imported.boneWeights;
        const std::size_t whole = imported.indices.size() - imported.indices.size() % 3;
        for (std::size_t t = 0; t < whole; t += 3) {
            const std::uint16_t* tri = &imported.indices[t];
            if (tri[0] < count && tri[1] < count && tri[2] < count) {
                result.indices.insert(result.indices.end(), tri, tri + 3);
            } else {
                truncated = true;
            }
        }
        if (result.points.size() > MAX_MESH_VERTICES) truncated = true;
    }
    if (truncated) {
        std::cout << "(Mesh) " << mesh.name()
                  << ": triangles beyond the 16-bit index range or outside the vertex lists were dropped"
                  << std::endl;
    }

    data.setData(0, result.points);
    data.setData(1, result.uvs);
    data.setData(2, packAll(result.normals));
    data.setData(3, packAll(result.binormals));
    data.setData(4, packAll(result.tangents));
    data.setIndices(result.indices);
    if (MeshSkeleton* skeleton = mesh.getSkeleton()) {
        if (!imported.boneIDs.empty()) {
            // Keep the skeleton's arrays aligned with the welded vertices.
            result.boneIDs.resize(result.points.size(), glm::vec4(0.0f));
            result.boneWeights.resize(result.points.size(), glm::vec4(0.0f));
            skeleton->m_BoneIDs = std::move(result.boneIDs);
            skeleton->m_BoneWeights = std::move(result.boneWeights);
        }
        data.setData(5, skeleton->m_BoneIDs);
        data.setData(6, skeleton->m_BoneWeights);
    }

    mesh.calculateRadius();
}

} // namespace Engine::epriv
