// Skeletons of real animated models from Debian's assimp-testmodels package (nobody here wrote
// them), checked against what Assimp itself reads from the same files: bones, node tree, the
// influences each welded vertex keeps, and the bone matrices over time. Small hand-made
// skeletons pin down the sampling rules (ticks, wrap-around, key pairs, shorter arc, composing).
#include "resources/Mesh.h"
#include "resources/MeshImportedData.h"
#include "resources/MeshSkeleton.h"
#include "resources/ModelImporter.h"
#include "resources/VertexData.h"

#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

using Engine::AnimationChannel;
using Engine::AnimationData;
using Engine::BoneNode;
using Engine::Mesh;
using Engine::MeshSkeleton;
using Engine::VertexData;
using Engine::epriv::ModelImporter;

namespace {

const std::string kModels = "/usr/share/assimp/models/";

/// Real files with bones and animations: one of each format the engine is asked to read.
struct ModelCase {
    const char* file;
    std::size_t mesh;      ///< which mesh of the file
    const char* animation; ///< an animation that moves it
};
const ModelCase kModelCases[] = {
    {"FBX/huesitos.fbx", 0, "Armature|Action"},
    {"Collada/box_nested_animation.dae", 0, "Armature"}, // its root turns Z-up into Y-up
    {"X/Testwuson.X", 0, "Wuson_Run"},
};

std::string pathOf(const ModelCase& c) { return kModels + c.file; }

void expectNear(const glm::mat4& a, const glm::mat4& b, float tolerance, const std::string& what = "") {
    for (int col = 0; col < 4; ++col)
        for (int row = 0; row < 4; ++row)
            EXPECT_NEAR(a[col][row], b[col][row], tolerance) << what << " element [" << col << "][" << row << "]";
}

float largestDifference(const std::vector<glm::mat4>& a, const std::vector<glm::mat4>& b) {
    float largest = 0.0f;
    for (std::size_t k = 0; k < a.size() && k < b.size(); ++k)
        for (int col = 0; col < 4; ++col)
            for (int row = 0; row < 4; ++row) largest = std::max(largest, std::abs(a[k][col][row] - b[k][col][row]));
    return largest;
}

/// One model read twice: by the engine into a mesh, and by Assimp on its own as the reference.
struct LoadedModel {
    ModelImporter importer;
    Assimp::Importer reference;
    const aiScene* scene = nullptr;
    const aiMesh* source = nullptr;
    Mesh mesh;
};

/// Fills `model` from the case; false when the file is missing (the caller skips).
bool load(const ModelCase& c, LoadedModel& model) {
    if (!std::filesystem::exists(pathOf(c))) return false;
    std::string error;
    EXPECT_TRUE(model.importer.open(pathOf(c), error)) << error;
    EXPECT_TRUE(model.importer.fill(c.mesh, model.mesh, error)) << error;
    model.scene = model.reference.ReadFile(pathOf(c), ModelImporter::POST_PROCESS_FLAGS);
    EXPECT_NE(model.scene, nullptr);
    // The reference mesh: the same node-order position in Assimp's own scene.
    std::vector<const aiMesh*> order;
    struct Walk {
        static void run(const aiScene& s, const aiNode& n, std::vector<const aiMesh*>& out) {
            for (unsigned i = 0; i < n.mNumMeshes; ++i) out.push_back(s.mMeshes[n.mMeshes[i]]);
            for (unsigned i = 0; i < n.mNumChildren; ++i) run(s, *n.mChildren[i], out);
        }
    };
    if (model.scene) Walk::run(*model.scene, *model.scene->mRootNode, order);
    if (c.mesh < order.size()) model.source = order[c.mesh];
    return model.source != nullptr && model.mesh.getSkeleton() != nullptr;
}

glm::mat4 toGLM(const aiMatrix4x4& m) { return Engine::epriv::toGLM(&m.a1); }

/// Skins every vertex of `mesh` with `bones`: the sum over its influences of weight x bone x p.
std::vector<glm::vec3> skin(const Mesh& mesh, const std::vector<glm::mat4>& bones) {
    const MeshSkeleton& skeleton = *mesh.getSkeleton();
    const std::vector<glm::vec3> points = mesh.getVertexData()->getData<glm::vec3>(0);
    std::vector<glm::vec3> out(points.size(), glm::vec3(0.0f));
    for (std::size_t v = 0; v < points.size(); ++v) {
        glm::vec4 sum(0.0f);
        for (int i = 0; i < 4; ++i) {
            const float w = skeleton.m_BoneWeights[v][i];
            if (w == 0.0f) continue;
            sum += w * (bones.at(static_cast<std::size_t>(skeleton.m_BoneIDs[v][i])) * glm::vec4(points[v], 1.0f));
        }
        out[v] = glm::vec3(sum);
    }
    return out;
}

float weightSum(const glm::vec4& w) { return w.x + w.y + w.z + w.w; }

} // namespace

// ---- Real files ---------------------------------------------------------------------------------

TEST(MeshSkeletonModels, BonesAreAssimpsInFirstSeenOrderWithTheirOffsets) {
    for (const ModelCase& c : kModelCases) {
        SCOPED_TRACE(c.file);
        LoadedModel model;
        if (!load(c, model)) GTEST_SKIP() << pathOf(c) << " missing: install assimp-testmodels";
        const MeshSkeleton& skeleton = *model.mesh.getSkeleton();
        std::map<std::string, std::uint32_t> expected;
        for (unsigned b = 0; b < model.source->mNumBones; ++b)
            expected.emplace(model.source->mBones[b]->mName.C_Str(), static_cast<std::uint32_t>(expected.size()));
        ASSERT_GT(expected.size(), 0u);
        EXPECT_EQ(skeleton.m_NumBones, expected.size());
        EXPECT_EQ(skeleton.m_BoneInfo.size(), expected.size());
        EXPECT_EQ(skeleton.m_BoneMapping.size(), expected.size());
        for (unsigned b = 0; b < model.source->mNumBones; ++b) {
            const aiBone& bone = *model.source->mBones[b];
            SCOPED_TRACE(bone.mName.C_Str());
            ASSERT_TRUE(skeleton.m_BoneMapping.contains(bone.mName.C_Str()));
            const std::uint32_t index = skeleton.m_BoneMapping.at(bone.mName.C_Str());
            EXPECT_EQ(index, expected.at(bone.mName.C_Str()));
            // The offsets are Assimp's, all taken relative to one placement of the mesh: the
            // step from bone 0's offset to this one is the file's.
            const glm::mat4 first = toGLM(model.source->mBones[0]->mOffsetMatrix);
            expectNear(skeleton.m_BoneInfo[index].BoneOffset * glm::inverse(skeleton.m_BoneInfo[0].BoneOffset),
                       toGLM(bone.mOffsetMatrix) * glm::inverse(first), 1e-3f, "offset step");
        }
        // The animations of the scene, under their own names.
        EXPECT_EQ(skeleton.numAnimations(), model.scene->mNumAnimations);
        for (unsigned a = 0; a < model.scene->mNumAnimations; ++a) {
            const aiAnimation& animation = *model.scene->mAnimations[a];
            ASSERT_TRUE(skeleton.hasAnimation(animation.mName.C_Str())) << animation.mName.C_Str();
            const AnimationData& data = skeleton.m_AnimationData.at(animation.mName.C_Str());
            EXPECT_EQ(data.TicksPerSecond, animation.mTicksPerSecond);
            EXPECT_EQ(data.DurationInTicks, animation.mDuration);
        }
        EXPECT_TRUE(skeleton.hasAnimation(c.animation));
    }
}

TEST(MeshSkeletonModels, NodeTreeIsTheScenesWithParentsAndTransforms) {
    for (const ModelCase& c : kModelCases) {
        SCOPED_TRACE(c.file);
        LoadedModel model;
        if (!load(c, model)) GTEST_SKIP() << pathOf(c) << " missing: install assimp-testmodels";
        const MeshSkeleton& skeleton = *model.mesh.getSkeleton();
        ASSERT_NE(skeleton.m_RootNode, nullptr);
        EXPECT_EQ(skeleton.m_RootNode->Parent, nullptr);
        std::size_t nodes = 0;
        // Both trees side by side; the files name every node once.
        struct Pair {
            const aiNode* source;
            const BoneNode* node;
        };
        std::vector<Pair> pending{{model.scene->mRootNode, skeleton.m_RootNode.get()}};
        while (!pending.empty()) {
            const Pair p = pending.back();
            pending.pop_back();
            ++nodes;
            SCOPED_TRACE(p.source->mName.C_Str());
            EXPECT_EQ(p.node->Name, p.source->mName.C_Str());
            EXPECT_EQ(p.node->Transform, toGLM(p.source->mTransformation));
            ASSERT_EQ(p.node->Children.size(), p.source->mNumChildren);
            for (unsigned i = 0; i < p.source->mNumChildren; ++i) {
                EXPECT_EQ(p.node->Children[i]->Parent, p.node);
                pending.push_back({p.source->mChildren[i], p.node->Children[i].get()});
            }
        }
        EXPECT_GT(nodes, skeleton.m_NumBones);
        // The model's space keeps the root's transform (an up-axis turn, a unit scale).
        EXPECT_EQ(skeleton.m_GlobalInverseTransform, glm::mat4(1.0f));
    }
}

TEST(MeshSkeletonModels, EveryWeldedVertexKeepsItsOwnInfluencesAndTheySumToOne) {
    struct Case {
        ModelCase model;
        float sumTolerance; ///< how far the file's own weights stray from a sum of 1
    };
    const Case cases[] = {
        {kModelCases[0], 0.052f}, // the FBX exporter rounded: its own sums go down to 0.9483
        {kModelCases[1], 1e-5f},
        {kModelCases[2], 1e-5f},
        // Up to six influences a vertex: only the first four the importer lists are kept, so
        // sums fall short of 1; what is kept must still be the vertex's own.
        // (Its own sums reach 1.38 in places, so no sum is checked.)
        {{"FBX/animation_with_skeleton.fbx", 0, "Armature|ArmatureAction"}, -1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model.file);
        LoadedModel model;
        if (!load(c.model, model)) GTEST_SKIP() << pathOf(c.model) << " missing: install assimp-testmodels";
        const MeshSkeleton& skeleton = *model.mesh.getSkeleton();
        const aiMesh& source = *model.source;

        // The influences of each source vertex as Assimp lists them: bone by bone, weight by
        // weight, into the first of four free slots.
        std::vector<glm::vec4> ids(source.mNumVertices, glm::vec4(0.0f));
        std::vector<glm::vec4> weights(source.mNumVertices, glm::vec4(0.0f));
        std::vector<int> influences(source.mNumVertices, 0);
        std::map<std::string, float> boneIndex;
        for (unsigned b = 0; b < source.mNumBones; ++b) {
            const aiBone& bone = *source.mBones[b];
            const float index = boneIndex.emplace(bone.mName.C_Str(), static_cast<float>(boneIndex.size())).first->second;
            for (unsigned w = 0; w < bone.mNumWeights; ++w) {
                const aiVertexWeight& vw = bone.mWeights[w];
                ++influences[vw.mVertexId];
                for (int slot = 0; slot < 4; ++slot) {
                    if (weights[vw.mVertexId][slot] == 0.0f) {
                        ids[vw.mVertexId][slot] = index;
                        weights[vw.mVertexId][slot] = vw.mWeight;
                        break;
                    }
                }
            }
        }
        if (c.sumTolerance < 0.0f) {
            ASSERT_GT(*std::max_element(influences.begin(), influences.end()), 4) << "the case needs a fifth influence";
        }

        // Welding keeps each vertex's first corner as it is, so every welded vertex is a placed
        // source vertex with the same position, and must carry that vertex's influences.
        const glm::mat4 placement = model.importer.placementOf(model.importer.meshes().at(c.model.mesh));
        std::multimap<std::tuple<float, float, float>, unsigned> byPosition;
        for (unsigned v = 0; v < source.mNumVertices; ++v) {
            const aiVector3D& p = source.mVertices[v];
            const glm::vec3 placed(placement * glm::vec4(p.x, p.y, p.z, 1.0f));
            byPosition.emplace(std::make_tuple(placed.x, placed.y, placed.z), v);
        }
        const VertexData& data = *model.mesh.getVertexData();
        const std::vector<glm::vec3> points = data.getData<glm::vec3>(0);
        ASSERT_EQ(skeleton.m_BoneIDs.size(), points.size());
        ASSERT_EQ(skeleton.m_BoneWeights.size(), points.size());
        EXPECT_EQ(data.getData<glm::vec4>(5), skeleton.m_BoneIDs);
        EXPECT_EQ(data.getData<glm::vec4>(6), skeleton.m_BoneWeights);
        EXPECT_LT(points.size(), source.mNumVertices) << "welding merged nothing: the check below proves little";
        std::size_t mismatched = 0;
        for (std::size_t v = 0; v < points.size(); ++v) {
            const auto [first, last] = byPosition.equal_range(std::make_tuple(points[v].x, points[v].y, points[v].z));
            bool matched = false;
            for (auto it = first; it != last && !matched; ++it)
                matched = ids[it->second] == skeleton.m_BoneIDs[v] && weights[it->second] == skeleton.m_BoneWeights[v];
            if (!matched) ++mismatched;
            const float sum = weightSum(skeleton.m_BoneWeights[v]);
            if (c.sumTolerance >= 0.0f) {
                EXPECT_NEAR(sum, 1.0f, c.sumTolerance) << "vertex " << v;
                EXPECT_LE(sum, 1.0f + 1e-5f) << "vertex " << v;
            }
        }
        EXPECT_EQ(mismatched, 0u) << "welded vertices whose influences belong to no source vertex at their position";

        // Corner by corner (faces stay in order through welding): the vertex a corner ends up
        // with carries the influences of the vertex the face named.
        ASSERT_EQ(data.indices.size(), static_cast<std::size_t>(source.mNumFaces) * 3);
        std::size_t wrongCorners = 0;
        for (unsigned f = 0; f < source.mNumFaces; ++f) {
            for (unsigned k = 0; k < 3; ++k) {
                const unsigned from = source.mFaces[f].mIndices[k];
                const std::uint16_t to = data.indices[f * 3 + k];
                if (ids[from] != skeleton.m_BoneIDs[to] || weights[from] != skeleton.m_BoneWeights[to]) ++wrongCorners;
            }
        }
        EXPECT_EQ(wrongCorners, 0u);
    }
}

TEST(MeshSkeleton, WeldingJoinsCornersOnlyWhenTheirInfluencesAgreeToo) {
    // Two triangles meeting along an edge: the shared corners agree in position, uv and normal;
    // one of them is bound to another bone in the second triangle.
    Engine::epriv::MeshImportedData data;
    const glm::vec3 corners[6] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    const glm::vec4 ids[6] = {{0, 0, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}};
    for (int i = 0; i < 6; ++i) {
        data.points.push_back(corners[i]);
        data.normals.emplace_back(0.0f, 0.0f, 1.0f);
        data.boneIDs.push_back(ids[i]);
        data.boneWeights.emplace_back(1.0f, 0.0f, 0.0f, 0.0f);
    }
    Mesh mesh;
    mesh.setSkeleton(std::make_unique<MeshSkeleton>());
    Engine::epriv::finalizeVertexData(mesh, data, Mesh::DEFAULT_THRESHOLD);
    const VertexData& welded = *mesh.getVertexData();
    // (1, 0, 0) agrees and is shared; (0, 1, 0) is bone 0 in one triangle and bone 1 in the other.
    EXPECT_EQ(welded.counts[0], 5u);
    EXPECT_EQ(welded.indices, (std::vector<std::uint16_t>{0, 1, 2, 1, 3, 4}));
    const MeshSkeleton& skeleton = *mesh.getSkeleton();
    for (std::size_t corner = 0; corner < 6; ++corner)
        EXPECT_EQ(skeleton.m_BoneIDs.at(welded.indices[corner]), ids[corner]) << "corner " << corner;
    EXPECT_EQ(welded.getData<glm::vec4>(5), skeleton.m_BoneIDs);
}

TEST(MeshSkeletonModels, AtTimeZeroABindPoseAnimationLeavesThePlacedVerticesWhereTheyStand) {
    // Assimp's importers differ in the space of a bone's offset matrix: the X reader's map the
    // file's vertices as they stand (under the root's transform), the FBX reader's include the
    // mesh node's placement (here a scale of 100 and a quarter turn). Either way the vertices
    // are stored where that rest pose puts them, and the bind pose skins each onto itself. (The
    // Collada file binds its skin with a bind-shape matrix and starts its animation elsewhere:
    // not a case here.)
    struct Case {
        ModelCase model;
        bool placedByMeshNode; ///< else by the root's transform
    } cases[] = {
        {{"FBX/huesitos.fbx", 0, "Armature|Action"}, true},  // its first key is the bind pose
        {{"X/Testwuson.X", 0, "Wuson_Bind"}, false},          // one pose, duration 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model.file);
        LoadedModel model;
        if (!load(c.model, model)) GTEST_SKIP() << pathOf(c.model) << " missing: install assimp-testmodels";
        MeshSkeleton& skeleton = *model.mesh.getSkeleton();
        glm::mat4 placement = toGLM(model.scene->mRootNode->mTransformation);
        if (c.placedByMeshNode) {
            // The mesh node's transform in the scene, from Assimp's own tree.
            const aiNode* meshNode = nullptr;
            std::vector<const aiNode*> pending{model.scene->mRootNode};
            while (!pending.empty() && meshNode == nullptr) {
                const aiNode* n = pending.back();
                pending.pop_back();
                for (unsigned i = 0; i < n->mNumMeshes; ++i)
                    if (model.scene->mMeshes[n->mMeshes[i]] == model.source) meshNode = n;
                for (unsigned i = 0; i < n->mNumChildren; ++i) pending.push_back(n->mChildren[i]);
            }
            ASSERT_NE(meshNode, nullptr);
            placement = glm::mat4(1.0f);
            for (const aiNode* n = meshNode; n != nullptr; n = n->mParent) placement = toGLM(n->mTransformation) * placement;
        }
        // The stored vertices span the box of Assimp's vertices so placed.
        const std::vector<glm::vec3> points = model.mesh.getVertexData()->getData<glm::vec3>(0);
        glm::vec3 low(1e30f), high(-1e30f), expectedLow(1e30f), expectedHigh(-1e30f);
        for (const glm::vec3& p : points) {
            low = glm::min(low, p);
            high = glm::max(high, p);
        }
        for (unsigned v = 0; v < model.source->mNumVertices; ++v) {
            const aiVector3D& p = model.source->mVertices[v];
            const glm::vec3 placed(placement * glm::vec4(p.x, p.y, p.z, 1.0f));
            expectedLow = glm::min(expectedLow, placed);
            expectedHigh = glm::max(expectedHigh, placed);
        }
        const float size = glm::length(expectedHigh - expectedLow);
        EXPECT_LT(glm::length(low - expectedLow), 1e-4f * size);
        EXPECT_LT(glm::length(high - expectedHigh), 1e-4f * size);

        std::vector<glm::mat4> bindPose;
        skeleton.boneTransforms(bindPose, c.model.animation, 0.0);
        ASSERT_EQ(bindPose.size(), skeleton.m_NumBones);
        const std::vector<glm::vec3> skinned = skin(model.mesh, bindPose);
        float largest = 0.0f;
        float extent = 0.0f;
        for (std::size_t v = 0; v < points.size(); ++v) {
            // Weights that fall short of 1 shrink a vertex towards the origin by their sum.
            const glm::vec3 expected = weightSum(skeleton.m_BoneWeights[v]) * points[v];
            largest = std::max(largest, glm::length(skinned[v] - expected));
            extent = std::max(extent, glm::length(expected));
        }
        EXPECT_LT(largest, 1e-4f * extent);
    }
}

TEST(MeshSkeletonModels, HalfWayThroughTheAnimationTheMeshHasMoved) {
    for (const ModelCase& c : kModelCases) {
        SCOPED_TRACE(c.file);
        LoadedModel model;
        if (!load(c, model)) GTEST_SKIP() << pathOf(c) << " missing: install assimp-testmodels";
        MeshSkeleton& skeleton = *model.mesh.getSkeleton();
        std::vector<glm::mat4> first, half;
        skeleton.boneTransforms(first, c.animation, 0.0);
        skeleton.boneTransforms(half, c.animation, 0.5 * skeleton.animationLength(c.animation));
        const std::vector<glm::vec3> atStart = skin(model.mesh, first);
        const std::vector<glm::vec3> halfWay = skin(model.mesh, half);
        float largestMove = 0.0f;
        float extent = 0.0f;
        for (std::size_t v = 0; v < atStart.size(); ++v) {
            largestMove = std::max(largestMove, glm::length(halfWay[v] - atStart[v]));
            extent = std::max(extent, glm::length(atStart[v]));
        }
        EXPECT_GT(largestMove, 0.05f * extent);
    }
}

TEST(MeshSkeletonModels, TimeWrapsAroundTheDuration) {
    for (const ModelCase& c : kModelCases) {
        SCOPED_TRACE(c.file);
        LoadedModel model;
        if (!load(c, model)) GTEST_SKIP() << pathOf(c) << " missing: install assimp-testmodels";
        MeshSkeleton& skeleton = *model.mesh.getSkeleton();
        const double length = skeleton.animationLength(c.animation);
        ASSERT_GT(length, 0.0);
        std::vector<glm::mat4> inside, wrapped, elsewhere;
        skeleton.boneTransforms(inside, c.animation, 0.3 * length);
        skeleton.boneTransforms(wrapped, c.animation, 2.3 * length);
        skeleton.boneTransforms(elsewhere, c.animation, 0.6 * length);
        EXPECT_LT(largestDifference(inside, wrapped), 1e-3f);
        EXPECT_GT(largestDifference(inside, elsewhere), 1e-2f);
    }
}

TEST(MeshSkeletonModels, AnAnimationWithoutTicksPerSecondRunsAtTwentyFive) {
    const ModelCase& c = kModelCases[2]; // 4800 ticks a second
    LoadedModel model;
    if (!load(c, model)) GTEST_SKIP() << pathOf(c) << " missing: install assimp-testmodels";
    MeshSkeleton& skeleton = *model.mesh.getSkeleton();
    AnimationData at25 = skeleton.m_AnimationData.at(c.animation);
    ASSERT_NE(at25.TicksPerSecond, 25.0);
    AnimationData unset = at25;
    at25.TicksPerSecond = 25.0;
    unset.TicksPerSecond = 0.0;
    skeleton.addAnimation("at 25", at25);
    skeleton.addAnimation("unset", unset);
    // Within the first turn at 25 ticks a second: 4640 ticks last 185.6 s.
    const double time = 70.0;
    std::vector<glm::mat4> expected, actual, original;
    skeleton.boneTransforms(expected, "at 25", time);
    skeleton.boneTransforms(actual, "unset", time);
    skeleton.boneTransforms(original, c.animation, time);
    EXPECT_EQ(largestDifference(expected, actual), 0.0f);
    EXPECT_GT(largestDifference(expected, original), 1e-2f);
    EXPECT_DOUBLE_EQ(skeleton.animationLength("unset"), at25.DurationInTicks / 25.0);
}

// ---- Sampling rules on hand-made skeletons ----------------------------------------------------------

namespace {

/// A root node with one bone child "Bone" (offset identity) animated by `channel`.
struct OneBone {
    MeshSkeleton skeleton;
    OneBone(const AnimationChannel& channel, double ticksPerSecond, double duration,
            const glm::mat4& rootTransform = glm::mat4(1.0f)) {
        auto root = std::make_shared<BoneNode>();
        root->Name = "Root";
        root->Transform = rootTransform;
        auto bone = std::make_shared<BoneNode>();
        bone->Name = "Bone";
        bone->Parent = root.get();
        root->Children.push_back(bone);
        skeleton.m_RootNode = root;
        skeleton.m_NumBones = 1;
        skeleton.m_BoneInfo.resize(1);
        skeleton.m_BoneMapping.emplace("Bone", 0u);
        skeleton.m_GlobalInverseTransform = glm::inverse(rootTransform);
        AnimationData animation;
        animation.TicksPerSecond = ticksPerSecond;
        animation.DurationInTicks = duration;
        animation.KeyframeMap.emplace("Bone", channel);
        skeleton.addAnimation("Move", animation);
    }
    glm::mat4 at(double seconds) {
        std::vector<glm::mat4> bones;
        skeleton.boneTransforms(bones, "Move", seconds);
        return bones.at(0);
    }
};

AnimationChannel positions(std::vector<std::pair<double, glm::vec3>> keys) {
    AnimationChannel channel;
    channel.PositionKeys = std::move(keys);
    return channel;
}

glm::vec3 translationOf(const glm::mat4& m) { return glm::vec3(m[3]); }

} // namespace

TEST(MeshSkeleton, PositionsAreLinearAtTheAnimationsTicksAndZeroTicksMeansTwentyFive) {
    struct Case {
        const char* name;
        double ticksPerSecond;
        double seconds;
        float x;
    } cases[] = {
        {"0 ticks a second, 1 s = 25 ticks", 0.0, 1.0, 25.0f},
        {"10 ticks a second, 1 s = 10 ticks", 10.0, 1.0, 10.0f},
        {"10 ticks a second, 13 s wraps to 30 ticks", 10.0, 13.0, 30.0f},
        {"0 ticks a second, 5 s = 125 ticks wraps to 25", 0.0, 5.0, 25.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OneBone rig(positions({{0.0, glm::vec3(0.0f)}, {100.0, glm::vec3(100.0f, 0.0f, 0.0f)}}), c.ticksPerSecond, 100.0);
        EXPECT_NEAR(translationOf(rig.at(c.seconds)).x, c.x, 1e-4f);
    }
}

TEST(MeshSkeleton, BeforeTheFirstKeyAndAfterTheLastTheNearestKeyHolds) {
    // Keys from tick 10 to 20 in an animation of 40 ticks (1 tick a second).
    OneBone rig(positions({{10.0, glm::vec3(1.0f, 0, 0)}, {15.0, glm::vec3(2.0f, 0, 0)}, {20.0, glm::vec3(4.0f, 0, 0)}}),
                1.0, 40.0);
    const struct {
        double seconds;
        float x;
    } cases[] = {{0.0, 1.0f}, {10.0, 1.0f}, {12.5, 1.5f}, {15.0, 2.0f}, {17.5, 3.0f}, {20.0, 4.0f}, {30.0, 4.0f}, {39.9, 4.0f}};
    for (const auto& c : cases) EXPECT_NEAR(translationOf(rig.at(c.seconds)).x, c.x, 1e-5f) << "at " << c.seconds;
}

TEST(MeshSkeleton, RotationsTakeTheShorterArcAndStayNormalised) {
    const glm::quat start = glm::angleAxis(0.0f, glm::vec3(0, 0, 1));
    const glm::quat quarter = glm::angleAxis(glm::half_pi<float>(), glm::vec3(0, 0, 1));
    struct Case {
        const char* name;
        glm::quat to;
        float angleAtHalf; ///< about z, at half time
    } cases[] = {
        {"a quarter turn", quarter, glm::quarter_pi<float>()},
        {"the same quarter turn written negated", -quarter, glm::quarter_pi<float>()},
        {"nearly parallel keys blend linearly", glm::angleAxis(0.01f, glm::vec3(0, 0, 1)), 0.005f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AnimationChannel channel;
        channel.RotationKeys = {{0.0, start}, {10.0, c.to}};
        OneBone rig(channel, 1.0, 20.0);
        const glm::mat4 m = rig.at(5.0);
        EXPECT_NEAR(std::atan2(m[0][1], m[0][0]), c.angleAtHalf, 1e-4f);
        EXPECT_NEAR(glm::length(glm::vec3(m[0])), 1.0f, 1e-5f); // unit quaternion: no scaling
    }
}

TEST(MeshSkeleton, NodesWithoutChannelsKeepTheirTransformAndTheRootIsUndone) {
    // The root is moved by 5 along y; the bone's channel moves it by 2 along x.
    OneBone rig(positions({{0.0, glm::vec3(2.0f, 0, 0)}}), 1.0, 10.0,
                glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 5.0f, 0.0f)));
    EXPECT_NEAR(glm::length(translationOf(rig.at(3.0)) - glm::vec3(2.0f, 0.0f, 0.0f)), 0.0f, 1e-6f);
    // Without the global inverse the root's move would stay in every bone.
    rig.skeleton.m_GlobalInverseTransform = glm::mat4(1.0f);
    EXPECT_NEAR(glm::length(translationOf(rig.at(3.0)) - glm::vec3(2.0f, 5.0f, 0.0f)), 0.0f, 1e-6f);
}

TEST(MeshSkeleton, AnimationsComputedIntoOneListCompose) {
    OneBone rig(positions({{0.0, glm::vec3(0.0f)}, {10.0, glm::vec3(10.0f, 0, 0)}}), 1.0, 10.0);
    AnimationData lift;
    lift.TicksPerSecond = 1.0;
    lift.DurationInTicks = 10.0;
    lift.KeyframeMap.emplace("Bone", positions({{0.0, glm::vec3(0.0f, 3.0f, 0.0f)}}));
    rig.skeleton.addAnimation("Lift", lift);
    std::vector<glm::mat4> bones;
    rig.skeleton.boneTransforms(bones, "Move", 4.0);
    rig.skeleton.boneTransforms(bones, "Lift", 4.0);
    ASSERT_EQ(bones.size(), 1u);
    EXPECT_NEAR(glm::length(translationOf(bones[0]) - glm::vec3(4.0f, 3.0f, 0.0f)), 0.0f, 1e-5f);
}

TEST(MeshSkeleton, AnUnknownAnimationNameIsOutOfRangeAndAZeroDurationHoldsTheFirstPose) {
    OneBone rig(positions({{0.0, glm::vec3(1.0f, 0, 0)}, {1.0, glm::vec3(2.0f, 0, 0)}}), 1.0, 0.0);
    std::vector<glm::mat4> bones;
    EXPECT_THROW(rig.skeleton.boneTransforms(bones, "Dance", 1.0), std::out_of_range);
    const glm::mat4 m = rig.at(0.7);
    EXPECT_TRUE(std::isfinite(m[3][0]));
    EXPECT_NEAR(m[3][0], 1.0f, 1e-6f);
}

