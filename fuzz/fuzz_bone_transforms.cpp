// libFuzzer target: bone matrices from skeletons and animations as a model file may bring them:
// any node tree, bone table and key lists (times unsorted, repeated, infinite or not numbers,
// lists empty), any ticks per second, duration and time. Every call must fill one matrix per
// bone without reading outside the lists.
#include "resources/MeshSkeleton.h"

#include <glm/gtc/quaternion.hpp>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Hands out the input byte by byte. Past the end it gives zeros instead of failing, so an input of
// any length, even an empty one, describes a complete skeleton.
class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : data(data), size(size) {}
    std::uint8_t byte() { return at < size ? data[at++] : 0; }
    template <class T> T raw() {
        T value{};
        unsigned char bytes[sizeof(T)] = {};
        for (unsigned char& b : bytes) b = byte();
        // Copied rather than cast from the input, which need not be aligned for T.
        std::memcpy(&value, bytes, sizeof(T));
        return value;
    }
    /// A value below 1000 in size when `finiteOnly`, else any bit pattern.
    template <class T> T number(bool finiteOnly) {
        const T value = raw<T>();
        if (!finiteOnly) return value;
        // fmod keeps the sign and the fraction: 2500.5 becomes 500.5 and -1234 becomes -234. NaN
        // and the infinities become 0.
        return std::isfinite(value) ? std::fmod(value, T(1000)) : T(0);
    }

private:
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
};

glm::mat4 matrix(Reader& in, bool finiteOnly) {
    glm::mat4 m(1.0f);
    // An even byte gives the identity and uses up nothing more; an odd one is followed by sixteen
    // floats. Once the input has run out the byte is 0, hence the identity.
    if (in.byte() % 2 == 0) return m;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) m[c][r] = in.number<float>(finiteOnly);
    return m;
}

} // namespace

// The order of the reads below is the input format: adding, dropping or moving one changes what
// every saved input means.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Reader in(data, size);
    // One choice for the whole input: an even first byte keeps all numbers finite and small, an
    // odd one lets NaN, infinities and huge values through.
    const bool finiteOnly = in.byte() % 2 == 0;

    Engine::MeshSkeleton skeleton;
    // From 1 to 12 nodes, so there is always a root: byte 11 gives 12, byte 12 gives 1.
    const std::size_t nodeCount = 1 + in.byte() % 12;
    std::vector<std::shared_ptr<Engine::BoneNode>> nodes;
    for (std::size_t i = 0; i < nodeCount; ++i) {
        auto node = std::make_shared<Engine::BoneNode>();
        node->Name = "N" + std::to_string(i);
        node->Transform = matrix(in, finiteOnly);
        if (i > 0) {
            // The parent is always an earlier node, so the tree has no cycles and N0 is its only
            // root. For i = 3 a byte of 7 picks 7 % 3 = 1, node N1. The root is kept out by the
            // test above, which also avoids a modulo by zero.
            Engine::BoneNode* parent = nodes[in.byte() % i].get();
            node->Parent = parent;
            parent->Children.push_back(node);
        }
        nodes.push_back(node);
        if (in.byte() % 2 == 1) {
            // The mapping takes the count before it grows, and the push below adds the matching
            // entry, so the two lists stay in step. An input may make no node a bone at all.
            skeleton.m_BoneMapping.emplace(node->Name, skeleton.m_NumBones++);
            skeleton.m_BoneInfo.push_back({matrix(in, finiteOnly), glm::mat4(1.0f)});
        }
    }
    skeleton.m_RootNode = nodes.front();
    skeleton.m_GlobalInverseTransform = matrix(in, finiteOnly);

    Engine::AnimationData animation;
    animation.TicksPerSecond = in.number<double>(finiteOnly);
    animation.DurationInTicks = in.number<double>(finiteOnly);
    for (std::size_t i = 0; i < nodeCount; ++i) {
        // A node without a channel is a case to cover too, whether or not it is a bone.
        if (in.byte() % 2 == 0) continue;
        Engine::AnimationChannel channel;
        // Each of the three lists gets 0 to 5 keys on its own, so one may be empty while another
        // is not. Times are stored as read, without sorting.
        for (int k = in.byte() % 6; k > 0; --k)
            channel.PositionKeys.emplace_back(in.number<double>(finiteOnly),
                                              glm::vec3(in.number<float>(finiteOnly), in.number<float>(finiteOnly), 0.0f));
        for (int k = in.byte() % 6; k > 0; --k)
            channel.RotationKeys.emplace_back(in.number<double>(finiteOnly),
                                              glm::quat(in.number<float>(finiteOnly), in.number<float>(finiteOnly),
                                                        in.number<float>(finiteOnly), in.number<float>(finiteOnly)));
        for (int k = in.byte() % 6; k > 0; --k)
            channel.ScalingKeys.emplace_back(in.number<double>(finiteOnly), glm::vec3(in.number<float>(finiteOnly)));
        animation.KeyframeMap.emplace("N" + std::to_string(i), channel);
    }
    skeleton.addAnimation("A", animation);
    const double time = in.number<double>(finiteOnly);

    std::vector<glm::mat4> bones;
    skeleton.boneTransforms(bones, "A", time);
    // A trap ends the process, which libFuzzer reports as a crash and saves the input.
    if (bones.size() != skeleton.m_NumBones) __builtin_trap();
    // The vector goes in already filled this time, and its size must still equal the bone count
    // rather than grow.
    skeleton.boneTransforms(bones, "A", time); // composed onto the first
    if (bones.size() != skeleton.m_NumBones) __builtin_trap();
    // Called only to run it on these values; any length is accepted.
    static_cast<void>(skeleton.animationLength("A"));
    return 0;
}
