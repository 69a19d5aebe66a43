/*
 * Derives a tangent and a binormal for each triangle corner from edge vectors and uv differences,
 * and appends them to the mesh lists. Each triangle yields one pair of directions, which is then
 * fitted to the normal of each of its corners; a last pass straightens the binormals added by this
 * call.
 */
#include "resources/TangentSpace.h"

#include "resources/MeshImportedData.h"

#include <glm/geometric.hpp>

#include <cmath>

namespace Engine::epriv {

namespace {

template <class T> T at(const std::vector<T>& list, std::size_t i) { return i < list.size() ? list[i] : T(0.0f); }

bool hasNaN(const glm::vec3& v) { return std::isnan(v.x) || std::isnan(v.y) || std::isnan(v.z); }

} // namespace

void calculateTangentSpace(MeshImportedData& data) {
    if (data.normals.empty()) return;
    const std::size_t corners = data.points.size() - data.points.size() % 3;
    const std::size_t firstNew = data.binormals.size();
    for (std::size_t i = 0; i < corners; i += 3) {
        const glm::vec3 e1 = data.points[i + 1] - data.points[i];
        const glm::vec3 e2 = data.points[i + 2] - data.points[i];
        const glm::vec2 t0 = at(data.uvs, i);
        const glm::vec2 d1 = at(data.uvs, i + 1) - t0;
        const glm::vec2 d2 = at(data.uvs, i + 2) - t0;
        float du1 = d1.x, dv1 = d1.y, du2 = d2.x, dv2 = d2.y;
        // The sign follows the uv winding. With uvs (0,0), (1,0), (0,1) the value is 0 - 1 = -1,
        // so s = -1, giving T = e1 and B = -e2.
        const float s = (du2 * dv1 - du1 * dv2 < 0.0f) ? -1.0f : 1.0f;
        // Equal products leave s at 1, so the replacement differences give T = e2 and B = -e1.
        if (du2 * dv1 == du1 * dv2) {
            // No usable uv gradient: any frame perpendicular to the normal will do.
            du1 = 0.0f;
            dv1 = 1.0f;
            du2 = 1.0f;
            dv2 = 0.0f;
        }
        // Only the direction matters, so the determinant is never divided by.
        const glm::vec3 T = (e2 * dv1 - e1 * dv2) * s;
        const glm::vec3 B = (e2 * du1 - e1 * du2) * s;
        for (std::size_t c = 0; c < 3; ++c) {
            const glm::vec3 n = at(data.normals, i + c);
            glm::vec3 t = glm::normalize(T - n * T * n);
            glm::vec3 b = glm::normalize(B - n * B * n);
            // Normalizing a zero vector gives NaN: n = (0,0,1) and T = (0,0,2) leave nothing to
            // normalize.
            const bool badT = hasNaN(t);
            const bool badB = hasNaN(b);
            if (badT && !badB) {
                t = glm::normalize(glm::cross(n, b));
            } else if (badB && !badT) {
                b = glm::normalize(glm::cross(t, n));
            }
            data.tangents.push_back(t);
            data.binormals.push_back(b);
        }
    }
    for (std::size_t i = firstNew; i < data.binormals.size(); ++i) {
        const glm::vec3 n = at(data.normals, i - firstNew);
        glm::vec3& b = data.binormals[i];
        b = glm::normalize(b - n * glm::dot(n, b));
    }
}

} // namespace Engine::epriv
