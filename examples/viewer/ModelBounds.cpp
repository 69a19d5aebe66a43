/*
 * Computes a bounding sphere for a group of meshes and the average direction their triangles face.
 * `of` collects the vertices of the meshes, at several moments for those that have the animation,
 * and hands them to `around`. The poses come from `posedPositions`, which repeats the shader's
 * skinning on the CPU and marks vertices that can't be shown as NaN; `around` then leaves those
 * out. `facing` uses the unposed positions alone.
 */
#include "ModelBounds.h"

#include "resources/Mesh.h"
#include "resources/MeshSkeleton.h"
#include "resources/VertexData.h"

#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace Viewer {

namespace {
// Attributes of the animated vertex format.
constexpr std::size_t BONE_IDS = 5;
constexpr std::size_t BONE_WEIGHTS = 6;
} // namespace

ModelBounds ModelBounds::around(const std::vector<glm::vec3>& points) {
    ModelBounds bounds;
    glm::vec3 low(std::numeric_limits<float>::max());
    glm::vec3 high(std::numeric_limits<float>::lowest());
    bool any = false;
    const auto finite = [](const glm::vec3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); };
    for (const glm::vec3& p : points) {
        if (!finite(p)) continue;
        low = glm::min(low, p);
        high = glm::max(high, p);
        any = true;
    }
    if (!any) return bounds;
    // The centre is the middle of the box, and the radius reaches the farthest point from it.
    // Points (0,0,0), (4,0,0) and (0,2,0) give centre (2,1,0) and radius about 2.24.
    bounds.centre = (low + high) * 0.5f;
    for (const glm::vec3& p : points)
        if (finite(p)) bounds.radius = std::max(bounds.radius, glm::distance(p, bounds.centre));
    return bounds;
}

std::vector<glm::vec3> posedPositions(Engine::Mesh& mesh, const std::string& animation, double seconds) {
    const Engine::VertexData* data = mesh.getVertexData();
    if (data == nullptr) return {};
    std::vector<glm::vec3> positions = data->getPositions();
    Engine::MeshSkeleton* skeleton = mesh.getSkeleton();
    if (animation.empty() || skeleton == nullptr || !skeleton->hasAnimation(animation)) return positions;
    const std::vector<glm::vec4> ids = data->getData<glm::vec4>(BONE_IDS);
    const std::vector<glm::vec4> weights = data->getData<glm::vec4>(BONE_WEIGHTS);
    // Without an id and a weight entry for each vertex, skinning would read out of range, so the
    // unposed positions are returned.
    if (ids.size() != positions.size() || weights.size() != positions.size()) return positions;

    std::vector<glm::mat4> bones;
    skeleton->boneTransforms(bones, animation, seconds);
    // The shaders hold this many bone matrices; an id past them reads nothing there either.
    const std::size_t usable = std::min(bones.size(), Engine::MAX_SHADER_BONES);
    for (std::size_t v = 0; v < positions.size(); ++v) {
        glm::mat4 skin(0.0f);
        for (int k = 0; k < 4; ++k) {
            const float id = ids[v][k];
            // The negated comparison also rejects NaN. It must come before the cast, since
            // converting a negative or NaN float to an unsigned integer is undefined.
            if (!(id >= 0.0f) || static_cast<std::size_t>(id) >= usable) continue;
            skin += bones[static_cast<std::size_t>(id)] * weights[v][k];
        }
        // The shader hands the weighted sum on as a homogeneous position: the picture shows it
        // divided by its w, and a vertex without weights (w = 0) nowhere.
        const glm::vec4 p = skin * glm::vec4(positions[v], 1.0f);
        positions[v] = p.w != 0.0f ? glm::vec3(p) / p.w : glm::vec3(std::numeric_limits<float>::quiet_NaN());
    }
    return positions;
}

ModelBounds ModelBounds::of(const std::vector<Engine::Mesh*>& meshes, const std::string& animation) {
    std::vector<glm::vec3> points;
    for (Engine::Mesh* mesh : meshes) {
        if (mesh == nullptr) continue;
        const Engine::MeshSkeleton* skeleton = mesh->getSkeleton();
        const bool animated = !animation.empty() && skeleton != nullptr && skeleton->hasAnimation(animation);
        const double length = animated ? skeleton->animationLength(animation) : 0.0;
        const int samples = animated ? ANIMATION_SAMPLES : 1;
        for (int s = 0; s < samples; ++s) {
            // Moments are evenly spaced from 0 and stop short of the end: 4 samples of a 2 second
            // animation would fall at 0, 0.5, 1 and 1.5.
            const double seconds = std::isfinite(length) ? length * s / samples : 0.0;
            const std::vector<glm::vec3> posed = posedPositions(*mesh, animated ? animation : std::string(), seconds);
            points.insert(points.end(), posed.begin(), posed.end());
        }
    }
    return around(points);
}

glm::vec3 ModelBounds::facing(const std::vector<Engine::Mesh*>& meshes) {
    glm::vec3 sum(0.0f);
    double area = 0.0;
    for (const Engine::Mesh* mesh : meshes) {
        const Engine::VertexData* data = mesh ? mesh->getVertexData() : nullptr;
        if (data == nullptr) continue;
        const std::vector<glm::vec3> points = data->getPositions();
        const std::vector<std::uint16_t>& indices = data->indices;
        // Written as i + 2 < size so that an incomplete last triple is dropped and an empty list
        // causes no unsigned underflow.
        for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
            if (indices[i] >= points.size() || indices[i + 1] >= points.size() || indices[i + 2] >= points.size()) continue;
            const glm::vec3& a = points[indices[i]];
            // Twice the triangle's area along its normal.
            const glm::vec3 n = glm::cross(points[indices[i + 1]] - a, points[indices[i + 2]] - a);
            const float length = glm::length(n);
            // Skips triangles without area, and those whose NaN or infinite corners would spoil
            // the whole sum.
            if (!(length > 0.0f) || !std::isfinite(length)) continue;
            sum += n;
            area += length;
        }
    }
    // Larger triangles weigh more, and the length shows how far they agree: 1 for a flat sheet,
    // near 0 for a closed surface. Two equal triangles facing +x and +z give (0.5, 0, 0.5).
    return area > 0.0 ? sum / static_cast<float>(area) : glm::vec3(0.0f);
}

} // namespace Viewer
