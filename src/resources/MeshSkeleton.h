#pragma once
// MeshSkeleton: the bones of an imported mesh, their per-vertex influences (the source of the
// mesh's vertex attributes 5 and 6), the node hierarchy they hang in and the animations of the
// imported scene keyed by name. Filled by the model import on the loading thread; read on the
// main thread afterwards.

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Engine {

/// The bone matrices the scene shaders declare ("gBones[100]"); an instance uploads at most these.
inline constexpr std::size_t MAX_SHADER_BONES = 100;

/// One bone: the imported offset matrix (mesh space to bone space) and its final transform.
struct BoneInfo {
    glm::mat4 BoneOffset{1.0f};
    glm::mat4 FinalTransform{1.0f};
};

/// One named node of the imported scene. Children are owned by their parent; the root is owned
/// by every skeleton that hangs in the hierarchy (several meshes of one file share it).
struct BoneNode {
    std::string Name;
    glm::mat4 Transform{1.0f}; ///< local transform, column-major
    BoneNode* Parent = nullptr;
    std::vector<std::shared_ptr<BoneNode>> Children;
};

/// The keys of one animated node. Times are in ticks.
struct AnimationChannel {
    std::vector<std::pair<double, glm::vec3>> PositionKeys;
    std::vector<std::pair<double, glm::quat>> RotationKeys;
    std::vector<std::pair<double, glm::vec3>> ScalingKeys;
};

struct AnimationData {
    /// 0 when the file gives none (played at MeshSkeleton::DEFAULT_TICKS_PER_SECOND).
    double TicksPerSecond = 0.0;
    double DurationInTicks = 0.0;
    /// node name -> keys; only the first channel of a node name is kept.
    std::unordered_map<std::string, AnimationChannel> KeyframeMap;
};

class MeshSkeleton {
public:
    /// Ticks per second of an animation that gives none.
    static constexpr double DEFAULT_TICKS_PER_SECOND = 25.0;

    /**
     * @brief The matrices of every bone for `animationName` at `timeInSeconds`, composed onto
     * `transforms`.
     *
     * An empty list is first filled with one identity per bone. The time runs at the
     * animation's ticks per second (25 when it gives 0) and wraps around its duration. Walking
     * the node tree from the root, a node's local matrix is its animated translation x rotation
     * x scaling where the animation has a channel for it (keys interpolated: linear positions
     * and scalings, rotations along the shorter arc; before the first key and after the last
     * the nearest key holds), else its own transform. Bone k becomes
     * transforms[k] x global inverse x global node matrix x offset, so animations computed one
     * after another into the same list compose.
     *
     * @throw std::out_of_range when the skeleton has no animation of that name.
     * @note Writes each bone's `FinalTransform`; main thread only.
     */
    void boneTransforms(std::vector<glm::mat4>& transforms, const std::string& animationName, double timeInSeconds);

    [[nodiscard]] bool hasAnimation(const std::string& name) const { return m_AnimationData.contains(name); }
    /// The length of an animation in seconds (duration over ticks per second).
    /// @throw std::out_of_range when the skeleton has no animation of that name.
    [[nodiscard]] double animationLength(const std::string& name) const;

    /// Adds `animation` under `name` unless that name exists already.
    /// @return false when the name was taken (the animation is dropped).
    bool addAnimation(const std::string& name, AnimationData animation) {
        return m_AnimationData.emplace(name, std::move(animation)).second;
    }
    [[nodiscard]] std::size_t numAnimations() const { return m_AnimationData.size(); }

    std::shared_ptr<BoneNode> m_RootNode; ///< first node without a parent
    std::uint32_t m_NumBones = 0;
    std::vector<BoneInfo> m_BoneInfo; ///< by bone index
    /// Bone ids (as floats) and weights, one entry per vertex of the mesh's vertex data.
    std::vector<glm::vec4> m_BoneIDs;
    std::vector<glm::vec4> m_BoneWeights;
    std::unordered_map<std::string, std::uint32_t> m_BoneMapping; ///< bone name -> bone index
    std::unordered_map<std::string, AnimationData> m_AnimationData;
    /// The inverse of the imported root node's transform: takes the animated node matrices,
    /// which include the root's, back into the space the vertices are given in.
    glm::mat4 m_GlobalInverseTransform{1.0f};
};

} // namespace Engine
