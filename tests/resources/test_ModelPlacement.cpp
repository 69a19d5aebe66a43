// Where imported meshes stand: glTF files written here, with translated, scaled and mirrored
// nodes and a skin, read through the ModelImporter. A static mesh stands where its node puts it;
// a skinned mesh where its skeleton's rest pose puts it, and an animation moves it from there.
#include "resources/Mesh.h"
#include "resources/MeshSkeleton.h"
#include "resources/ModelImporter.h"
#include "resources/VertexData.h"

#include "support/CaptureStdout.h"
#include "support/TempDirectory.h"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

using Engine::Mesh;
using Engine::epriv::ModelImporter;

namespace {

std::string base64(const std::vector<std::uint8_t>& bytes) {
    static const char* const digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::uint32_t n = (std::uint32_t{bytes[i]} << 16) | (i + 1 < bytes.size() ? std::uint32_t{bytes[i + 1]} << 8 : 0u) |
                                (i + 2 < bytes.size() ? std::uint32_t{bytes[i + 2]} : 0u);
        out += digits[(n >> 18) & 63];
        out += digits[(n >> 12) & 63];
        out += i + 1 < bytes.size() ? digits[(n >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? digits[n & 63] : '=';
    }
    return out;
}

/// One embedded buffer built view by view; each view gets one accessor of the same number.
struct GltfBuffer {
    std::vector<std::uint8_t> bytes;
    std::string views, accessors;
    int count = 0;

    int floats(const std::vector<float>& values, const char* type, std::size_t elements, const std::string& extra = "") {
        return add(values.data(), values.size() * sizeof(float), 5126, type, elements, extra);
    }
    int ubytes(const std::vector<std::uint8_t>& values, const char* type, std::size_t elements) {
        return add(values.data(), values.size(), 5121, type, elements, "");
    }
    int add(const void* data, std::size_t size, int componentType, const char* type, std::size_t elements, const std::string& extra) {
        const std::size_t offset = bytes.size();
        bytes.resize(offset + size);
        std::memcpy(bytes.data() + offset, data, size);
        while (bytes.size() % 4 != 0) bytes.push_back(0);
        if (count > 0) {
            views += ",";
            accessors += ",";
        }
        views += "{\"buffer\":0,\"byteOffset\":" + std::to_string(offset) + ",\"byteLength\":" + std::to_string(size) + "}";
        accessors += "{\"bufferView\":" + std::to_string(count) + ",\"componentType\":" + std::to_string(componentType) +
                     ",\"count\":" + std::to_string(elements) + ",\"type\":\"" + type + "\"" + extra + "}";
        return count++;
    }
    [[nodiscard]] std::string json(const std::string& rest) const {
        return "{\"asset\":{\"version\":\"2.0\"},\"buffers\":[{\"byteLength\":" + std::to_string(bytes.size()) +
               ",\"uri\":\"data:application/octet-stream;base64," + base64(bytes) + "\"}],\"bufferViews\":[" + views +
               "],\"accessors\":[" + accessors + "]," + rest + "}";
    }
};

/// The triangle (0,0,0) (1,0,0) (0,1,0) facing +z, as accessors 0 (positions) and 1 (normals).
void addTriangle(GltfBuffer& buffer) {
    buffer.floats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3", 3, ",\"min\":[0,0,0],\"max\":[1,1,0]");
    buffer.floats({0, 0, 1, 0, 0, 1, 0, 0, 1}, "VEC3", 3);
}

std::vector<glm::vec3> trianglePoints(const Mesh& mesh) {
    const Engine::VertexData& data = *mesh.getVertexData();
    const std::vector<glm::vec3> points = data.getData<glm::vec3>(0);
    std::vector<glm::vec3> corners;
    for (std::uint16_t i : data.indices) corners.push_back(points.at(i));
    return corners;
}

void expectSameCorners(const std::vector<glm::vec3>& got, const std::vector<glm::vec3>& expected) {
    auto key = [](const glm::vec3& p) {
        return std::make_tuple(std::lround(p.x * 1000), std::lround(p.y * 1000), std::lround(p.z * 1000));
    };
    std::set<std::tuple<long, long, long>> a, b;
    for (const glm::vec3& p : got) a.insert(key(p));
    for (const glm::vec3& p : expected) b.insert(key(p));
    EXPECT_EQ(a, b);
    EXPECT_EQ(got.size(), expected.size());
}

// Writes `text` as `name` in `dir`; returns the file's path.
std::string writeFile(const Engine::test::TempDirectory& dir, const std::string& name, const std::string& text) {
    const std::string path = (dir / name).string();
    std::ofstream(path) << text;
    return path;
}

struct Imported {
    ModelImporter importer;
    std::vector<std::unique_ptr<Mesh>> meshes;
};

void import(const std::string& path, Imported& out) {
    std::string error;
    ASSERT_TRUE(out.importer.open(path, error)) << error;
    for (std::size_t i = 0; i < out.importer.meshes().size(); ++i) {
        out.meshes.push_back(std::make_unique<Mesh>());
        ASSERT_TRUE(out.importer.fill(i, *out.meshes.back(), error)) << error;
    }
}

} // namespace

TEST(ModelPlacement, StaticMeshesStandWhereTheirNodesPutThem) {
    // One triangle used by two nodes: one moved by 10 and doubled, one mirrored below a parent
    // that lifts it by 5.
    GltfBuffer buffer;
    addTriangle(buffer);
    const std::string json = buffer.json(
        R"("meshes":[{"name":"tri","primitives":[{"attributes":{"POSITION":0,"NORMAL":1}}]}],)"
        R"("nodes":[{"name":"moved","mesh":0,"translation":[10,0,0],"scale":[2,2,2]},)"
        R"({"name":"lift","translation":[0,5,0],"children":[2]},)"
        R"({"name":"mirrored","mesh":0,"scale":[-1,1,1]}],)"
        R"("scenes":[{"nodes":[0,1]}],"scene":0)");
    Engine::test::TempDirectory dir("placement");
    const std::string path = writeFile(dir, "placed.gltf", json);

    Imported model;
    import(path, model);
    ASSERT_EQ(model.meshes.size(), 2u);
    expectSameCorners(trianglePoints(*model.meshes[0]), {{10, 0, 0}, {12, 0, 0}, {10, 2, 0}});
    expectSameCorners(trianglePoints(*model.meshes[1]), {{0, 5, 0}, {-1, 5, 0}, {0, 6, 0}});
    // The culling radius covers the placed vertices.
    EXPECT_FLOAT_EQ(model.meshes[0]->getRadius(), 12.0f);
    EXPECT_FLOAT_EQ(model.meshes[1]->getRadius(), 6.0f);
    // The mirror keeps the front face in front: both triangles still face +z (their normal,
    // which the mirror leaves alone) and turn counter-clockwise about it.
    for (const auto& placed : model.meshes) {
        const std::vector<glm::vec3> c = trianglePoints(*placed);
        ASSERT_EQ(c.size(), 3u);
        EXPECT_GT(glm::cross(c[1] - c[0], c[2] - c[0]).z, 0.0f) << placed->name();
    }
}

TEST(ModelPlacement, SkinnedMeshesStandInTheirRestPoseAndAnimationsMoveThemFromThere) {
    // A triangle bound to one joint that stands at x = 3 with an identity inverse bind matrix:
    // at rest the skin puts the triangle 3 to the right of its file coordinates. The animation
    // moves the joint from x = 3 to x = 5 over two seconds.
    GltfBuffer buffer;
    addTriangle(buffer);
    buffer.ubytes({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "VEC4", 3);
    buffer.floats({1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, "VEC4", 3);
    buffer.floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, "MAT4", 1);
    buffer.floats({0, 2}, "SCALAR", 2, ",\"min\":[0],\"max\":[2]");
    buffer.floats({3, 0, 0, 5, 0, 0}, "VEC3", 2);
    const std::string json = buffer.json(
        R"("meshes":[{"name":"skin","primitives":[{"attributes":{"POSITION":0,"NORMAL":1,"JOINTS_0":2,"WEIGHTS_0":3}}]}],)"
        R"("skins":[{"joints":[1],"inverseBindMatrices":4}],)"
        R"("nodes":[{"name":"body","mesh":0,"skin":0},{"name":"joint","translation":[3,0,0]}],)"
        R"("animations":[{"name":"slide","samplers":[{"input":5,"output":6,"interpolation":"LINEAR"}],)"
        R"("channels":[{"sampler":0,"target":{"node":1,"path":"translation"}}]}],)"
        R"("scenes":[{"nodes":[0,1]}],"scene":0)");
    Engine::test::TempDirectory dir("placement");
    const std::string path = writeFile(dir, "skinned.gltf", json);

    Imported model;
    import(path, model);
    ASSERT_EQ(model.meshes.size(), 1u);
    Mesh& mesh = *model.meshes[0];
    ASSERT_NE(mesh.getSkeleton(), nullptr);
    expectSameCorners(trianglePoints(mesh), {{3, 0, 0}, {4, 0, 0}, {3, 1, 0}});
    EXPECT_FLOAT_EQ(mesh.getRadius(), 4.0f);

    auto skinned = [&](double seconds) {
        std::vector<glm::mat4> bones;
        mesh.getSkeleton()->boneTransforms(bones, "slide", seconds);
        const std::vector<glm::vec3> points = mesh.getVertexData()->getData<glm::vec3>(0);
        std::vector<glm::vec3> corners;
        for (std::uint16_t i : mesh.getVertexData()->indices) {
            const glm::vec4& id = mesh.getSkeleton()->m_BoneIDs.at(i);
            corners.emplace_back(bones.at(static_cast<std::size_t>(id.x)) * glm::vec4(points.at(i), 1.0f));
        }
        return corners;
    };
    // At the first key the joint is at rest: the skin leaves every vertex where it stands.
    expectSameCorners(skinned(0.0), {{3, 0, 0}, {4, 0, 0}, {3, 1, 0}});
    // Half way the joint has moved by one.
    expectSameCorners(skinned(1.0), {{4, 0, 0}, {5, 0, 0}, {4, 1, 0}});
}

TEST(ModelPlacement, TrianglesWithACornerAtInfinityAreLeftOutWithOneLine) {
    // Two triangles, the second with a corner at infinity: the mesh keeps the first, and its
    // radius stays that of the first.
    GltfBuffer buffer;
    const float inf = std::numeric_limits<float>::infinity();
    buffer.floats({0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, inf, 0, 0, 0, 1, 0}, "VEC3", 6);
    const std::string json = buffer.json(R"("meshes":[{"name":"far","primitives":[{"attributes":{"POSITION":0}}]}],)"
                                          R"("nodes":[{"name":"n","mesh":0}],"scenes":[{"nodes":[0]}],"scene":0)");
    Engine::test::TempDirectory dir("placement");
    const std::string path = writeFile(dir, "infinite.gltf", json);

    Imported model;
    Engine::test::CaptureStdout out;
    import(path, model);
    const std::string printed = out.text();
    ASSERT_EQ(model.meshes.size(), 1u);
    expectSameCorners(trianglePoints(*model.meshes[0]), {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    EXPECT_FLOAT_EQ(model.meshes[0]->getRadius(), 1.0f);
    EXPECT_EQ(printed, "(Mesh) " + path + ": 1 triangles of mesh \"far\" with infinite or NaN corners left out\n");
}

TEST(ModelPlacement, APlyHeaderWithoutItsEndIsRefusedBeforeAssimpLoopsOnIt) {
    // Assimp 5.2's PLY reader never returns on this file (it starts the header over at its end).
    Engine::test::TempDirectory dir("placement");
    const std::string path = writeFile(dir, "endless.ply",
                                       "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\n"
                                       "property float z\nelement face 1\nproperty list uchar int vertex_indices\n"
                                       "end_]eader\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n");
    ModelImporter importer;
    std::string error;
    EXPECT_FALSE(importer.open(path, error));
    EXPECT_EQ(error, "a PLY header without end_header");
    const std::string text = "ply\nformat ascii 1.0\nend_heade";
    EXPECT_FALSE(importer.openMemory(text.data(), text.size(), "ply", error));
    EXPECT_EQ(error, "a PLY header without end_header");
}

TEST(ModelPlacement, AnOffHeaderWhoseCountsCannotFitTheFileIsRefusedBeforeAssimpReadsOn) {
    // Assimp 5.2's OFF reader takes the counts as they stand and reads on past the end of the
    // file for as many vertices (assimp-testmodels' invalid/OutOfMemory.off: 3535352358 in 309
    // bytes). A vertex takes at least 6 bytes and a face 2: counts beyond the file are refused,
    // comments and the other OFF keywords included; a file that holds its counts is read.
    Engine::test::TempDirectory dir("placement");
    const std::string cube = "-0.5 -0.5 0.5\n0.5 -0.5 0.5\n-0.5 0.5 0.5\n0.5 0.5 0.5\n";
    const struct {
        const char* name;
        std::string text;
        std::string refusal; ///< empty: read
    } cases[] = {
        {"absurd.off", "OFF\n3535352358 6 0\n" + cube, "an OFF header of 3535352358 vertices and 6 faces in a file of "},
        {"comments.off", "OFF\n# made by hand\n\n  4000 1 0\n" + cube, "an OFF header of 4000 vertices and 1 faces in a file of "},
        {"same-line.off", "COFF 5 900 0\n" + cube, "an OFF header of 5 vertices and 900 faces in a file of "},
        {"digits.off", "OFF\n99999999999999999999999999 1 0\n" + cube, "an OFF header of "},
        {"fits.off", "OFF\n4 1 0\n" + cube + "4 0 1 3 2\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = writeFile(dir, c.name, c.text);
        ModelImporter importer;
        std::string error;
        const bool opened = importer.open(path, error);
        if (c.refusal.empty()) {
            EXPECT_TRUE(opened) << error;
            EXPECT_EQ(importer.meshes().size(), 1u);
            continue;
        }
        EXPECT_FALSE(opened);
        EXPECT_EQ(error.rfind(c.refusal, 0), 0u) << error;
        EXPECT_FALSE(importer.openMemory(c.text.data(), c.text.size(), "off", error));
        EXPECT_EQ(error.rfind(c.refusal, 0), 0u) << error;
    }
}

TEST(ModelPlacement, AModelFileThatIsNoRegularFileIsRefusedBeforeAssimpOpensIt) {
    // Assimp would wait on a FIFO for ever, and read /dev/zero to the end of memory.
    Engine::test::TempDirectory dir("placement");
    const std::string fifo = (dir.path() / "waiting.obj").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", dir.path() / "endless.obj");
    for (const auto& [file, reason] : {std::pair{fifo, "is not a regular file (a FIFO)"},
                                       std::pair{(dir.path() / "endless.obj").string(), "is not a regular file (a character device)"}}) {
        ModelImporter importer;
        std::string error;
        EXPECT_FALSE(importer.open(file, error)) << file;
        EXPECT_EQ(error, reason);
    }
}
