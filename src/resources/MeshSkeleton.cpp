#include "resources/MeshSkeleton.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

namespace Engine {

namespace {

// ---- Key sampling -------------------------------------------------------------------------------

/// Below this, 1 - |cos| of two rotations counts as parallel and they blend linearly: the
/// spherical weights would divide by a sine near zero.
constexpr double PARALLEL_ROTATIONS = 0.0001;

/// The pair of keys around `time` and the blend factor between them. Before the first key and
/// after the last one the nearest key holds (factor 0 on that key): going on along the first
/// or last pair would throw the node past every pose the animation has.
template <class Key> void findPair(const std::vector<Key>& keys, double time, std::size_t& first, double& factor) {
    first = 0;
    factor = 0.0;
    if (!(time > keys.front().first)) return; // also a NaN time
    for (std::size_t i = 0; i + 1 < keys.size(); ++i) {
        if (keys[i + 1].first > time) {
            first = i;
            const double span = keys[i + 1].first - keys[i].first;
            if (span > 0.0) factor = std::clamp((time - keys[i].first) / span, 0.0, 1.0);
            return;
        }
    }
    first = keys.size() - 1;
}

glm::vec3 sampleVector(const std::vector<std::pair<double, glm::vec3>>& keys, double time, const glm::vec3& none) {
    if (keys.empty()) return none;
    if (keys.size() == 1) return keys.front().second;
    std::size_t i = 0;
    double factor = 0.0;
    findPair(keys, time, i, factor);
    if (i + 1 >= keys.size()) return keys[i].second;
    const glm::vec3& a = keys[i].second;
    const glm::vec3& b = keys[i + 1].second;
    return a + static_cast<float>(factor) * (b - a);
}

/// Spherical interpolation along the shorter arc, normalised.
glm::quat blendRotations(const glm::quat& a, glm::quat b, double factor) {
    double cosine = static_cast<double>(a.x) * b.x + static_cast<double>(a.y) * b.y +
                    static_cast<double>(a.z) * b.z + static_cast<double>(a.w) * b.w;
    if (cosine < 0.0) {
        cosine = -cosine;
        b = -b;
    }
    double weightA = 1.0 - factor;
    double weightB = factor;
    if (1.0 - cosine > PARALLEL_ROTATIONS) {
        const double omega = std::acos(std::min(cosine, 1.0));
        const double sine = std::sin(omega);
        weightA = std::sin((1.0 - factor) * omega) / sine;
        weightB = std::sin(factor * omega) / sine;
    }
    glm::quat out(static_cast<float>(weightA * a.w + weightB * b.w), static_cast<float>(weightA * a.x + weightB * b.x),
                  static_cast<float>(weightA * a.y + weightB * b.y), static_cast<float>(weightA * a.z + weightB * b.z));
    const float length = std::sqrt(out.w * out.w + out.x * out.x + out.y * out.y + out.z * out.z);
    if (length > 0.0f) out = glm::quat(out.w / length, out.x / length, out.y / length, out.z / length);
    return out;
}

glm::quat sampleRotation(const std::vector<std::pair<double, glm::quat>>& keys, double time) {
    if (keys.empty()) return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    if (keys.size() == 1) return keys.front().second;
    std::size_t i = 0;
    double factor = 0.0;
    findPair(keys, time, i, factor);
    if (i + 1 >= keys.size()) return keys[i].second;
    return blendRotations(keys[i].second, keys[i + 1].second, factor);
}

glm::mat4 animatedMatrix(const AnimationChannel& channel, double time) {
    const glm::vec3 position = sampleVector(channel.PositionKeys, time, glm::vec3(0.0f));
    const glm::quat rotation = sampleRotation(channel.RotationKeys, time);
    const glm::vec3 scaling = sampleVector(channel.ScalingKeys, time, glm::vec3(1.0f));
    return glm::translate(glm::mat4(1.0f), position) * glm::mat4_cast(rotation) * glm::scale(glm::mat4(1.0f), scaling);
}

double ticksPerSecondOf(const AnimationData& animation) {
    return animation.TicksPerSecond != 0.0 ? animation.TicksPerSecond : MeshSkeleton::DEFAULT_TICKS_PER_SECOND;
}

/// The time in ticks wrapped into [0, duration). An animation without duration stays on its
/// first pose (fmod by 0 would give NaN matrices).
double animationTime(const AnimationData& animation, double timeInSeconds) {
    const double duration = animation.DurationInTicks;
    if (!(duration > 0.0) || !std::isfinite(timeInSeconds)) return 0.0;
    double time = std::fmod(timeInSeconds * ticksPerSecondOf(animation), duration);
    if (time < 0.0) time += duration;
    return time;
}

} // namespace

// ---- Bone matrices ------------------------------------------------------------------------------

void MeshSkeleton::boneTransforms(std::vector<glm::mat4>& transforms, const std::string& animationName,
                                  double timeInSeconds) {
    if (transforms.empty()) transforms.assign(m_NumBones, glm::mat4(1.0f));
    const AnimationData& animation = m_AnimationData.at(animationName);
    const double time = animationTime(animation, timeInSeconds);

    // Depth first with an explicit stack: a file may nest its nodes deeper than the call stack
    // would like.
    struct Pending {
        const BoneNode* node;
        glm::mat4 parent;
    };
    std::vector<Pending> pending;
    if (m_RootNode) pending.push_back({m_RootNode.get(), glm::mat4(1.0f)});
    while (!pending.empty()) {
        const Pending current = pending.back();
        pending.pop_back();
        const BoneNode& node = *current.node;

        glm::mat4 local = node.Transform;
        if (const auto channel = animation.KeyframeMap.find(node.Name); channel != animation.KeyframeMap.end())
            local = animatedMatrix(channel->second, time);
        const glm::mat4 global = current.parent * local;

        if (const auto bone = m_BoneMapping.find(node.Name); bone != m_BoneMapping.end()) {
            const std::uint32_t k = bone->second;
            if (k < m_BoneInfo.size()) {
                const glm::mat4 composed = k < transforms.size() ? transforms[k] : glm::mat4(1.0f);
                m_BoneInfo[k].FinalTransform = composed * m_GlobalInverseTransform * global * m_BoneInfo[k].BoneOffset;
            }
        }
        for (auto child = node.Children.rbegin(); child != node.Children.rend(); ++child)
            if (*child) pending.push_back({child->get(), global});
    }

    const std::size_t count = std::min(transforms.size(), m_BoneInfo.size());
    for (std::size_t k = 0; k < count; ++k) transforms[k] = m_BoneInfo[k].FinalTransform;
}

double MeshSkeleton::animationLength(const std::string& name) const {
    const AnimationData& animation = m_AnimationData.at(name);
    return animation.DurationInTicks / ticksPerSecondOf(animation);
}

} // namespace Engine
