#pragma once
// MeshSkeleton: the bones of an imported mesh and their per-vertex influences. Only the
// per-vertex data that the mesh's vertex attributes 5 and 6 are built from live here so far.

#include <glm/vec4.hpp>

#include <vector>

namespace Engine {

class MeshSkeleton {
public:
    /// Bone ids (as floats) and weights, one entry per imported vertex, in vertex order.
    std::vector<glm::vec4> m_BoneIDs;
    std::vector<glm::vec4> m_BoneWeights;
};

} // namespace Engine
