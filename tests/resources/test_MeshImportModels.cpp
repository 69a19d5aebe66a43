// Meshes loaded through loadMesh on the worker pool and uploaded on the main thread: real models
// from Debian's assimp-testmodels package (nobody here wrote them), checked against what Assimp
// itself reports, a skinned and animated one, and .objcc files uploaded to the GPU.
#include "core/EventManager.h"
#include "core/ThreadManager.h"
#include "ecs/ComponentBody.h"
#include "ecs/ComponentCamera.h"
#include "ecs/ComponentModel.h"
#include "ecs/MeshInstance.h"
#include "ecs/EntityWrapper.h"
#include "ecs/Scene.h"
#include "physics/MeshCollisionFactory.h"
#include "render/RenderManager.h"
#include "resources/Mesh.h"
#include "resources/MeshRequest.h"
#include "resources/MeshSkeleton.h"
#include "ecs/SceneManager.h"
#include "resources/ResourceManager.h"
#include "resources/VertexData.h"

#include "support/CaptureStdout.h"
#include "support/GLContext.h"
#include "support/TempDirectory.h"

#include <GL/glew.h>
#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace Engine;

namespace {

// Ends in a slash because the file names of the cases are appended to it directly. Tests skip when
// a file below it is absent.
const std::string kModels = "/usr/share/assimp/models/";

/// What Assimp reports for the meshes of a file, in node order: the mesh name, its triangle
/// count, and its vertex count once identical vertices are joined.
struct Reported {
    std::string name;
    std::size_t triangles = 0;
    std::size_t joinedVertices = 0;
};

// Walks the tree depth first: a node's own meshes, then its children in order. A mesh used by two
// nodes is added twice. The order matters, since the comparison with loadMesh's result goes by
// index.
void collect(const aiScene& scene, const aiNode& node, std::vector<Reported>& out) {
    for (unsigned i = 0; i < node.mNumMeshes; ++i) {
        const aiMesh& mesh = *scene.mMeshes[node.mMeshes[i]];
        Reported r{mesh.mName.C_Str(), 0, mesh.mNumVertices};
        // Triangulating splits larger polygons but leaves points and lines as faces of one or two
        // indices, so those are not counted.
        for (unsigned f = 0; f < mesh.mNumFaces; ++f) r.triangles += mesh.mFaces[f].mNumIndices == 3 ? 1 : 0;
        out.push_back(r);
    }
    for (unsigned i = 0; i < node.mNumChildren; ++i) collect(scene, *node.mChildren[i], out);
}

// The importer owns the scene and frees it on return, so names and counts are copied out. A file
// that cannot be read gives an empty list, which the size assertion of the calling test then
// reports.
std::vector<Reported> assimpReport(const std::string& path) {
    Assimp::Importer importer;
    // A file without normals gets each triangle's own from the engine: Assimp's flat normals
    // (made only where a mesh has none) join the same vertices.
    const aiScene* scene = importer.ReadFile(path, aiProcess_Triangulate | aiProcess_GenNormals |
                                                       aiProcess_JoinIdenticalVertices | aiProcess_FlipUVs);
    std::vector<Reported> out;
    if (scene && scene->mRootNode) collect(*scene, *scene->mRootNode, out);
    return out;
}

class MeshImportModels : public test::GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        renderManager = std::make_unique<epriv::RenderManager>(64, 64);
        renderManager->onContextCreated(64, 64);
        threads = std::make_unique<epriv::ThreadManager>(2);
        resources = std::make_unique<ResourceManager>();
        scenes = std::make_unique<SceneManager>();
    }
    // The order is deliberate: the worker pool goes first, before the resources its jobs load
    // into; then the scenes, whose models refer to meshes; then the meshes. The render manager
    // goes last because its GL state is still used after the meshes are gone.
    void TearDown() override {
        threads.reset();
        {
            test::CaptureStdout quiet; // unload lines
            scenes.reset();
            resources.reset();
        }
        renderManager->glState().unbindVertexArray();
        renderManager.reset();
    }

    /// loadMesh, then every job and its upload.
    std::vector<Mesh*> load(const std::string& path, std::string& output) {
        // Spans both the call and the wait, so the text holds what the import prints and what the
        // upload prints.
        test::CaptureStdout out;
        const std::vector<Handle> handles = resources->loadMesh(path);
        // Also runs the completion step on this thread, the one with the GL context. Until then
        // the handles name registered meshes that have no vertex data.
        threads->waitForAll();
        output = out.text();
        std::vector<Mesh*> meshes;
        // The resource manager keeps ownership; the pointers are good until TearDown destroys it.
        for (Handle h : handles) meshes.push_back(resources->get<Mesh>(h));
        return meshes;
    }

    std::unique_ptr<epriv::RenderManager> renderManager;
    std::unique_ptr<epriv::ThreadManager> threads;
    std::unique_ptr<ResourceManager> resources;
    std::unique_ptr<SceneManager> scenes; // owns the scenes a test makes
};

// The mesh count is written down by hand rather than taken from Assimp, so an import and a report
// that both came back empty could not pass by agreeing with each other.
struct ModelCase {
    const char* file;
    std::size_t meshes;
};

const ModelCase kModelCases[] = {
    {"OBJ/spider.obj", 19},
    {"OBJ/box.obj", 1},
    {"FBX/box.fbx", 1},
    {"FBX/huesitos.fbx", 1},
    {"Collada/duck.dae", 1},
    {"Collada/teapots.DAE", 3}, // one mesh referenced by two nodes: two meshes
    {"glTF2/BoxTextured-glTF/BoxTextured.gltf", 1},
    {"glTF2/simple_skin/simple_skin.gltf", 1},
    {"X/test.x", 1},
    {"FBX/animation_with_skeleton.fbx", 1},
};

} // namespace

TEST_F(MeshImportModels, RealModelsMatchWhatAssimpReports) {
    for (const ModelCase& c : kModelCases) {
        SCOPED_TRACE(c.file);
        const std::string path = kModels + c.file;
        // GTEST_SKIP returns from the whole test, so the first absent file also ends the checks of
        // the models after it in the table.
        if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " missing: install assimp-testmodels";
        const std::vector<Reported> expected = assimpReport(path);
        std::string output;
        const std::vector<Mesh*> meshes = load(path, output);
        ASSERT_EQ(meshes.size(), c.meshes);
        // Both sizes are asserted before the loop, which uses one index for both lists.
        ASSERT_EQ(expected.size(), c.meshes);
        std::string lines;
        for (std::size_t i = 0; i < meshes.size(); ++i) {
            SCOPED_TRACE(expected[i].name);
            ASSERT_NE(meshes[i], nullptr);
            EXPECT_EQ(meshes[i]->name(), path + " - " + expected[i].name);
            EXPECT_TRUE(meshes[i]->isLoaded());
            // Collects the expected output in node order. The exact comparison after the loop then
            // demands one line per mesh, in this order, with no warning in between.
            lines += "(Mesh) : " + meshes[i]->name() + " - loaded.\n";
            ASSERT_NE(meshes[i]->getVertexData(), nullptr);
            const VertexData& data = *meshes[i]->getVertexData();
            // Welding may merge vertices but must not drop a triangle, so the index count is exact
            // while the vertex count is only bounded.
            EXPECT_EQ(data.indices.size(), expected[i].triangles * 3);
            // Welding compares position, uv and normal only, with a tolerance, so it may merge
            // what Assimp keeps apart (vertex colours, tangents), never the other way round.
            EXPECT_LE(data.counts[0], expected[i].joinedVertices);
            // The lower bound, in whole numbers: at least nine tenths of Assimp's count. For 100
            // joined vertices, 90 to 100 are accepted and 89 fails, which would point to vertices
            // merged that should stay apart.
            EXPECT_GE(data.counts[0] * 10, expected[i].joinedVertices * 9);
            EXPECT_TRUE(std::isfinite(meshes[i]->getRadius()));
            EXPECT_GT(meshes[i]->getRadius(), 0.0f);
            // Uploaded: the vertex buffer holds every vertex.
            EXPECT_EQ(data.buffers[0]->size, static_cast<std::int32_t>(data.counts[0] * data.format.attributeInfo[0].stride));
        }
        EXPECT_EQ(output, lines);
    }
}

TEST_F(MeshImportModels, SkinnedModelsGetBonesWeightsAndNamedAnimations) {
    struct Case {
        const char* file;
        std::uint32_t bones;
        const char* animation;
    } cases[] = {
        {"FBX/huesitos.fbx", 9, "Armature|Action"},
        {"glTF2/simple_skin/simple_skin.gltf", 2, "Animation 0"}, // its animation has no name
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = kModels + c.file;
        if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " missing: install assimp-testmodels";
        std::string output;
        const std::vector<Mesh*> meshes = load(path, output);
        ASSERT_EQ(meshes.size(), 1u);
        ASSERT_TRUE(meshes[0]->isLoaded());
        const MeshSkeleton* skeleton = meshes[0]->getSkeleton();
        ASSERT_NE(skeleton, nullptr);
        const VertexData& data = *meshes[0]->getVertexData();
        // Compares addresses: a skinned mesh has to refer to the shared animated format object
        // itself, not to an equal copy.
        EXPECT_EQ(&data.format, &VertexDataAnimated);
        EXPECT_EQ(skeleton->m_NumBones, c.bones);
        // The bone list and the name mapping must both have one entry per bone, so that an id
        // below the bone count is valid for the list.
        EXPECT_EQ(skeleton->m_BoneInfo.size(), c.bones);
        EXPECT_EQ(skeleton->m_BoneMapping.size(), c.bones);
        EXPECT_EQ(skeleton->numAnimations(), 1u);
        EXPECT_TRUE(skeleton->m_AnimationData.contains(c.animation));
        ASSERT_NE(skeleton->m_RootNode, nullptr);
        EXPECT_EQ(skeleton->m_RootNode->Parent, nullptr);
        EXPECT_FALSE(skeleton->m_RootNode->Children.empty());

        // One influence set per welded vertex, ids naming bones; weights sum to one at most
        // (less where influences past the fourth were dropped), and every vertex has some.
        ASSERT_EQ(skeleton->m_BoneIDs.size(), data.counts[0]);
        ASSERT_EQ(skeleton->m_BoneWeights.size(), data.counts[0]);
        // Attribute 5 of the animated format carries the bone ids. Equality here shows that the
        // vertex data and the skeleton's own list are in the same vertex order after welding.
        EXPECT_EQ(data.getData<glm::vec4>(5), skeleton->m_BoneIDs);
        for (std::size_t v = 0; v < data.counts[0]; ++v) {
            const glm::vec4 w = skeleton->m_BoneWeights[v];
            const glm::vec4 id = skeleton->m_BoneIDs[v];
            // The first slot must be in use for each vertex; a weight in a later slot alone would
            // not do.
            EXPECT_GT(w.x, 0.0f) << "vertex " << v;
            // The margin of 0.001 allows for rounding when four floats are added.
            EXPECT_LE(w.x + w.y + w.z + w.w, 1.001f) << "vertex " << v;
            // All four ids are checked, including those of slots a vertex may not need, because an
            // id outside the bone range would be a bad index wherever it stands.
            for (int k = 0; k < 4; ++k) EXPECT_LT(id[k], static_cast<float>(c.bones));
        }
    }
}

TEST_F(MeshImportModels, AModelWhoseBoneIsNoNodeFailsOnTheWorkerWithOneLine) {
    // anim_test.x skins its cylinder to "joint3", which is not a frame of the file.
    const std::string path = kModels + "X/anim_test.x";
    if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " missing: install assimp-testmodels";
    std::string output;
    const std::vector<Mesh*> meshes = load(path, output);
    // Compared as a whole, so the failure may print this line only, with no load line after it.
    EXPECT_EQ(output, "(Mesh) " + path + ": bone \"joint3\" of mesh \"pCylinder1\" is not a node of the scene; nothing loaded\n");
    // The handle was given out before the worker met the fault. It therefore still leads to a
    // registered mesh, one that is not loaded and has no vertex data.
    ASSERT_EQ(meshes.size(), 1u);
    EXPECT_FALSE(meshes[0]->isLoaded());
    EXPECT_EQ(meshes[0]->getVertexData(), nullptr);
}

// A DirectX text file of one triangle skinned to `bones` frames under the root: every bone weighs
// vertex 0, the first also vertex 1; vertex 2 has no weight.
std::string skinnedTriangle(int bones) {
    const std::string identity = "1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0";
    std::string x = "xof 0303txt 0032\nFrame Root {\n FrameTransformMatrix { " + identity + ";; }\n";
    // The bones are frames of their own under the root, since a bone that names no node of the
    // scene makes the import fail.
    for (int b = 0; b < bones; ++b)
        x += " Frame B" + std::to_string(b) + " { FrameTransformMatrix { " + identity + ";; } }\n";
    x += " Mesh Tri {\n  3;\n  0.0;0.0;0.0;,\n  1.0;0.0;0.0;,\n  0.0;1.0;0.0;;\n  1;\n  3;0,1,2;;\n";
    x += "  XSkinMeshHeader { 1; 1; " + std::to_string(bones) + "; }\n";
    for (int b = 0; b < bones; ++b) {
        // Equal shares make the weights of vertex 0 add up to about one: 0.500000 each for 2
        // bones, 0.009901 each for 101.
        const std::string share = std::to_string(1.0 / bones);
        // Each entry gives a count, the vertex indices, their weights and a matrix. With 2 bones,
        // B0 lists vertices 0 and 1 with 0.5 and 1.0, and B1 lists vertex 0 with 0.5. No entry
        // lists vertex 2, which is the unweighted one the test looks for.
        x += "  SkinWeights { \"B" + std::to_string(b) + "\"; " + (b == 0 ? "2; 0,1; " + share + ",1.0; " : "1; 0; " + share + "; ") +
             identity + ";; }\n";
    }
    return x + " }\n}\n";
}

TEST_F(MeshImportModels, TooManyBonesAreRefusedAndUnweightedVerticesNamedInOneLine) {
    const test::TempDirectory folder("quorvo_bones_test_");
    // 101 is the first count above the limit of 100. The warning of the second case names the mesh
    // "Root", after its frame, although the text calls it Tri.
    const struct {
        const char* name;
        int bones;
        bool loads;
        std::string line;
    } cases[] = {
        {"101 bones", 101, false, "has 101 bones, more than the 100 the shaders take; nothing loaded\n"},
        {"2 bones, one vertex unweighted", 2, true,
         ": 1 vertices of mesh \"Root\" have no bone weight; they keep their place when it is animated\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = (folder / (std::to_string(c.bones) + "_bones.x")).string();
        // The stream is a temporary, closed at the end of this statement, so the text is fully
        // written before load opens the file.
        std::ofstream(file) << skinnedTriangle(c.bones);
        std::string output;
        const std::vector<Mesh*> meshes = load(file, output);
        ASSERT_EQ(meshes.size(), 1u) << output;
        EXPECT_EQ(meshes[0]->isLoaded(), c.loads) << output;
        EXPECT_NE(output.find(c.line), std::string::npos) << output;
        // A refused model prints its reason alone. An accepted one prints the warning and its load
        // line, hence two.
        EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), c.loads ? 2 : 1) << output;
    }
}

TEST_F(MeshImportModels, ObjccFileIsUploadedOnTheMainThreadWithOneLine) {
    // V = 3, I = 3, not skinned: 84 bytes. Positions (1,0,0), (0,1,0), (0,0,1) in half floats.
    std::vector<std::uint8_t> bytes = {0, 0, 0, 3, 0, 0, 0, 3, 0, 0, 0, 0};
    // A half float of 1.0 is 0x3C00, stored here with its high byte first, like the counts in the
    // header. Three of them take 6 bytes.
    const std::uint8_t positions[3][6] = {{0x3C, 0, 0, 0, 0, 0}, {0, 0, 0x3C, 0, 0, 0}, {0, 0, 0, 0, 0x3C, 0}};
    for (const auto& p : positions) {
        bytes.insert(bytes.end(), p, p + 6);
        bytes.insert(bytes.end(), 16, 0); // uv, normal, binormal, tangent
    }
    bytes.insert(bytes.end(), {0, 0, 0, 1, 0, 2});
    // 12 bytes of header, 3 vertices of 6 + 16 = 22 bytes, and 3 indices of 2 bytes: 12 + 66 + 6 =
    // 84. This catches a slip in the hand-built bytes before the loader is blamed for it.
    ASSERT_EQ(bytes.size(), 84u);
    const test::TempDirectory folder("quorvo_upload_test_");
    ASSERT_FALSE(folder.path().empty());
    const std::string path = (folder / "upload.objcc").string();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), 84);

    std::string output;
    const std::vector<Mesh*> meshes = load(path, output);
    EXPECT_EQ(output, "(Mesh) : " + path + " - loaded.\n");
    ASSERT_EQ(meshes.size(), 1u);
    ASSERT_TRUE(meshes[0]->isLoaded());
    const VertexData& data = *meshes[0]->getVertexData();
    ASSERT_EQ(data.buffers.size(), 2u);
    // A vertex takes 22 bytes in the file but 32 in the buffer, where the position is three full
    // floats. Indices stay at 2 bytes.
    EXPECT_EQ(data.buffers[0]->size, 3 * 32);
    EXPECT_EQ(data.buffers[1]->size, 3 * 2);
    float first[3] = {};
    // Reads the data back from GL, so the check covers the half-float conversion and the upload
    // itself, not just the size recorded beside the buffer.
    glBindBuffer(GL_ARRAY_BUFFER, data.buffers[0]->buffer);
    glGetBufferSubData(GL_ARRAY_BUFFER, 32, sizeof first, first); // the second vertex's position
    EXPECT_EQ(glm::vec3(first[0], first[1], first[2]), glm::vec3(0, 1, 0));
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

TEST_F(MeshImportModels, TextConstructorUploadsAWeldedCustomMesh) {
    // Declared before both meshes and so destroyed after them: whatever they print on destruction
    // is captured as well.
    test::CaptureStdout out;
    // The four-cornered face becomes two triangles with a common diagonal. Its 6 corners weld to 4
    // vertices, which gives the buffer sizes 4 * 32 and 6 * 2 below.
    const Mesh quad("v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3 4\n");
    EXPECT_EQ(out.text(), "(Mesh) : Custom Mesh - loaded.\n");
    EXPECT_EQ(quad.name(), "Custom Mesh");
    EXPECT_TRUE(quad.isLoaded());
    EXPECT_EQ(quad.getVertexData()->buffers[0]->size, 4 * 32);
    EXPECT_EQ(quad.getVertexData()->buffers[1]->size, 6 * 2);

    // One vertex is defined, so index 2 is out of its list and the triangle is dropped. The mesh
    // still gets vertex data, with no indices in it.
    const Mesh bad("v 0 0 0\nf 1 1 2\n");
    // Searched for rather than compared, because the captured text still begins with the first
    // mesh's load line.
    EXPECT_NE(out.text().find("(Mesh) Custom Mesh: 1 triangle(s) with indices outside their lists skipped\n"),
              std::string::npos);
    EXPECT_TRUE(bad.getVertexData()->indices.empty());
}

TEST_F(MeshImportModels, ALoadingMeshIsHandedOverWithItsUploadAndModelsThenTakeItsRadius) {
    const test::TempDirectory folder("quorvo_handover_test_");
    const std::string file = (folder / "tetra.obj").string();
    // The vertex farthest from the origin is (2, 0, 0), at distance 2; (-1, -1, -1) is only about
    // 1.73 away. That makes the expected radius 2.
    std::ofstream(file) << "v 2 0 0\nv 0 1 0\nv 0 0 1\nv -1 -1 -1\nf 1 2 3\nf 1 3 4\nf 1 4 2\nf 2 4 3\n";
    epriv::EventManager events;
    test::CaptureStdout quiet;
    const std::vector<Handle> handles = resources->loadMesh(file);
    ASSERT_EQ(handles.size(), 1u);
    Mesh* mesh = resources->get<Mesh>(handles.front());
    ASSERT_NE(mesh, nullptr);

    // A model built at once, as a game's start-up does.
    auto* scene = new Scene("HandOver"); // the scene list owns it
    EntityWrapper object(*scene);
    object.addComponent<ComponentBody>();
    ComponentModel* model = object.addComponent<ComponentModel>(handles.front(), Handle());
    ASSERT_NE(model, nullptr);
    // The mesh has no data yet, so the model starts with radius 0 and has to take the real one
    // later, without being built again.
    EXPECT_EQ(model->radius(), 0.0f);

    // The worker has long finished with so small a file; until the completion step the
    // registered mesh holds nothing of it.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(mesh->isLoaded());
    EXPECT_EQ(mesh->getVertexData(), nullptr) << "the worker wrote into the registered mesh";
    EXPECT_EQ(mesh->collisionData(), nullptr);

    threads->waitForAll(); // the completion step: hand-over and upload
    ASSERT_TRUE(mesh->isLoaded());
    ASSERT_NE(mesh->getVertexData(), nullptr);
    EXPECT_EQ(mesh->collisionData(), nullptr) << "collision data waits until a body asks for it";
    // Asking for the collision factory is what creates it; the check before this line saw none. It
    // must refer to the registered mesh, the object that outlives the import.
    ASSERT_NE(Engine::epriv::collisionFactoryOf(*mesh), nullptr);
    EXPECT_EQ(&Engine::epriv::collisionFactoryOf(*mesh)->mesh(), mesh);
    EXPECT_NEAR(mesh->getRadius(), 2.0f, 1e-5f);

    // Culling picks the radius up.
    ComponentCamera lens(Entity(), 60.0f, 1.0f, 0.1f, 100.0f);
    // The view planes are computed before culling tests the model against them.
    lens.updatePlanes();
    const glm::vec3 position(0.0f, 0.0f, -10.0f);
    model->cull(&position, lens, glm::vec3(0.0f), 0.0);
    EXPECT_NEAR(model->radius(), 2.0f, 1e-5f);
}

TEST_F(MeshImportModels, AReloadedLargerMeshGivesEveryModelThatUsesItItsNewRadius) {
    const test::TempDirectory folder("quorvo_reload_radius_");
    const std::string file = (folder / "tri.obj").string();
    // All three vertices lie at distance 1 from the origin, so the radius is 1 before the reload.
    std::ofstream(file) << "v 1 0 0\nv 0 1 0\nv 0 0 1\nf 1 2 3\n";
    epriv::EventManager events;
    test::CaptureStdout quiet;
    std::string output;
    const std::vector<Mesh*> meshes = load(file, output);
    ASSERT_EQ(meshes.size(), 1u);
    ASSERT_TRUE(meshes[0]->isLoaded());

    auto* scene = new Scene("ReloadRadius"); // the scene list owns it
    EntityWrapper first(*scene);
    EntityWrapper second(*scene);
    for (EntityWrapper* object : {&first, &second}) {
        object->addComponent<ComponentBody>();
        ASSERT_NE(object->addComponent<ComponentModel>(meshes[0], Handle()), nullptr);
    }
    // Taken after both adds: an add may move the pool's components.
    ComponentModel* models[2] = {first.getComponent<ComponentModel>(), second.getComponent<ComponentModel>()};
    ComponentCamera lens(Entity(), 60.0f, 1.0f, 0.1f, 100.0f);
    lens.updatePlanes();
    const glm::vec3 position(0.0f, 0.0f, -20.0f);
    // Makes both models take the radius of 1 first. Without this round, the 9 expected later could
    // be a first reading and would not show that an old value is replaced.
    for (ComponentModel* model : models) {
        model->cull(&position, lens, glm::vec3(0.0f), 0.0);
        EXPECT_NEAR(model->radius(), 1.0f, 1e-5f);
    }

    // Only the first vertex moves, from distance 1 to 9. Vertex and triangle counts stay the same,
    // so the radius is what tells the two versions apart.
    std::ofstream(file, std::ios::trunc) << "v 9 0 0\nv 0 1 0\nv 0 0 1\nf 1 2 3\n";
    std::string reason;
    // The reload is complete when it returns: the new radius is checked on the next line with no
    // wait for the worker pool.
    ASSERT_TRUE(MeshRequest::reload(file, meshes, reason)) << reason;
    EXPECT_NEAR(meshes[0]->getRadius(), 9.0f, 1e-5f);
    for (ComponentModel* model : models) {
        model->cull(&position, lens, glm::vec3(0.0f), 0.0);
        EXPECT_NEAR(model->radius(), 9.0f, 1e-5f);
        // The mesh instance reports a radius of its own, which must follow the reload as well as
        // the model's.
        EXPECT_NEAR(model->getMeshInstance(0)->modelRadius(), 9.0f, 1e-5f);
    }
}

TEST_F(MeshImportModels, AReloadDuringTheFirstImportIsNotUndoneByThatImportsUpload) {
    const test::TempDirectory folder("quorvo_reload_race_");
    const std::string file = (folder / "tri.obj").string();
    std::ofstream(file) << "v 1 0 0\nv 0 1 0\nv 0 0 1\nf 1 2 3\n";
    test::CaptureStdout quiet;
    const std::vector<Handle> handles = resources->loadMesh(file);
    ASSERT_EQ(handles.size(), 1u);
    Mesh* mesh = resources->get<Mesh>(handles.front());
    // The worker reads the first text; its upload waits for the completion step, and the file
    // changes (and is reloaded) before that step.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Confirms the situation the test needs: the first import has not been handed over yet, so the
    // reload really comes before its upload.
    ASSERT_EQ(mesh->getVertexData(), nullptr);
    // The new text differs in vertex count (4, not 3) and in radius (5, not 1). Both faces share
    // one normal, so their common corners weld; with a normal per triangle the corners would stay
    // apart and the count would not be 4.
    std::ofstream(file, std::ios::trunc) << "v 5 0 0\nv 0 1 0\nv 0 0 1\nv 1 1 1\nvn 0 0 1\nf 1//1 2//1 3//1\nf 1//1 3//1 4//1\n";
    std::string reason;
    ASSERT_TRUE(MeshRequest::reload(file, {mesh}, reason)) << reason;
    // The upload of the first import is still queued and comes due here. It must leave the newer
    // data in place, which the count of 4 and the radius of 5 confirm.
    threads->waitForAll(); // the first import's upload
    ASSERT_NE(mesh->getVertexData(), nullptr);
    EXPECT_TRUE(mesh->isLoaded());
    EXPECT_EQ(mesh->getVertexData()->getPositions().size(), 4u) << "the older import's data came back";
    EXPECT_NEAR(mesh->getRadius(), 5.0f, 1e-5f);
}

TEST_F(MeshImportModels, TheGamesFourMeshesLoadWithTheirLines) {
    // Loaded as the game does, relative to the build directory that holds the baked data set.
    const char* names[] = {"dreadnaught", "quorvoTunnel", "ribbon1", "ribbon2"};
    const std::filesystem::path dataDir = std::filesystem::path(QUORVO_BINARY_DIR) / "data" / "Models";
    if (!std::filesystem::exists(dataDir / "dreadnaught.objcc"))
        GTEST_SKIP() << "no baked data set in " << dataDir << " (build the quorvo_data target)";
    const std::filesystem::path previous = std::filesystem::current_path();
    // The relative path becomes part of the mesh name and of the printed line, so the directory is
    // changed instead of passing a full path.
    std::filesystem::current_path(QUORVO_BINARY_DIR);
    std::string expected;
    std::vector<Handle> handles;
    test::CaptureStdout out;
    for (const char* name : names) {
        const std::string path = std::string("data/Models/") + name + ".objcc";
        const std::vector<Handle> loaded = resources->loadMesh(path);
        handles.insert(handles.end(), loaded.begin(), loaded.end());
        expected += "(Mesh) : " + path + " - loaded.\n";
    }
    // Must come before the directory is changed back, since the workers open the relative paths
    // while they run.
    threads->waitForAll();
    // Restored ahead of the assertions: a failing ASSERT returns at once and would leave later
    // tests of this process in the wrong directory.
    std::filesystem::current_path(previous);
    // The lines must appear in the order of the loadMesh calls, although two workers share the
    // imports.
    EXPECT_EQ(out.text(), expected);
    ASSERT_EQ(handles.size(), 4u);
    for (Handle h : handles) {
        const Mesh* mesh = resources->get<Mesh>(h);
        ASSERT_NE(mesh, nullptr);
        EXPECT_TRUE(mesh->isLoaded());
        EXPECT_GT(mesh->getVertexData()->indices.size(), 0u);
        EXPECT_TRUE(std::isfinite(mesh->getRadius()));
        EXPECT_EQ(mesh->collisionData(), nullptr) << "collision data waits until a body asks for it";
    }
}
