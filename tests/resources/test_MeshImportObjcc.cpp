// Mesh requests without GL: .objcc files read through the mapping (good, skinned, truncated and
// lying ones), the extension rules, missing files, and a model whose bone names no node.
#include "resources/MeshRequest.h"
#include "resources/MeshSkeleton.h"
#include "resources/ObjccFormat.h"
#include "resources/ResourceManager.h"
#include "resources/VertexData.h"

#include "support/CaptureStdout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace Engine;
namespace fs = std::filesystem;

namespace {

// Writes v with its highest byte first, whatever the byte order of the machine: the shift runs 24,
// 16, 8, 0 and the cast keeps the low eight bits. 0x1FF00000 becomes 1F F0 00 00.
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}
void put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}

// Half floats: 0x3C00 has exponent field 15, so 2^0 = 1; 0x3800 has 14, so 0.5; 0xC000 has the
// sign bit and 16, so -2.
constexpr std::uint16_t HALF_ONE = 0x3C00, HALF_MINUS_TWO = 0xC000, HALF_HALF = 0x3800;

/// A triangle file: vertices (1,0,0), (0,-2,0), (0,0,0.5); index list `indices`. Skinned files
/// give vertex v bone ids (v, 0, 0, 0) and weights (1, 0, 0, 0).
std::vector<std::uint8_t> triangleFile(std::uint32_t skinnedWord, std::vector<std::uint16_t> indices = {0, 1, 2},
                                       std::uint32_t announcedVertices = 3) {
    // The header is three words (12 bytes), a basic record is 22 bytes and each index takes 2.
    // Three records are written whatever announcedVertices says, so a different count makes the
    // header disagree with the body.
    std::vector<std::uint8_t> out;
    put32(out, announcedVertices);
    put32(out, static_cast<std::uint32_t>(indices.size()));
    put32(out, skinnedWord);
    const std::uint16_t positions[3][3] = {{HALF_ONE, 0, 0}, {0, HALF_MINUS_TWO, 0}, {0, 0, HALF_HALF}};
    for (std::uint16_t v = 0; v < 3; ++v) {
        for (std::uint16_t h : positions[v]) put16(out, h);
        put16(out, HALF_HALF);                 // u
        put16(out, HALF_ONE);                  // v
        // The three directions are packed with x in bits 0 to 9, y in 10 to 19 and z in 20 to 29.
        // A field of 0x1FF is 511, the largest signed ten-bit value, which stands for 1.
        put32(out, 0x1FF00000u);               // normal (0, 0, 1)
        put32(out, 0x000001FFu);               // binormal (1, 0, 0)
        put32(out, 0x0007FC00u);               // tangent (0, 1, 0)
        // Only the exact value 1 adds the 16 bytes of bone ids and weights. Any other word goes
        // into the header but leaves the records basic.
        if (skinnedWord == 1) {
            // Bone ids are stored as half floats like the weights, not as integers, so id 2 is
            // 0x4000.
            const std::uint16_t ids[3] = {0, HALF_ONE, 0x4000}; // 0, 1, 2
            put16(out, ids[v]);
            put16(out, 0), put16(out, 0), put16(out, 0);
            put16(out, HALF_ONE);
            put16(out, 0), put16(out, 0), put16(out, 0);
        }
    }
    for (std::uint16_t i : indices) put16(out, i);
    return out;
}

class MeshImportFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs running at the same time out of each other's files.
        // Tests within one process reuse the name, which works because TearDown removes the
        // directory.
        dir = fs::temp_directory_path() / ("quorvo_mesh_import_" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
        const fs::path path = dir / name;
        // The temporary stream closes at the end of this statement, so all bytes are in the file
        // before the caller gets the path and maps it. Binary mode keeps bytes that look like line
        // ends unchanged.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        return path.string();
    }
    std::string write(const std::string& name, const std::string& text) const {
        return write(name, std::vector<std::uint8_t>(text.begin(), text.end()));
    }

    /// populate and loadCPU, as the worker would run them; loadGPU is left to the GL tests.
    std::shared_ptr<MeshRequest> runCPU(const std::string& path) {
        // 0.25 differs from the default threshold, so a test can tell that the request's value
        // reached the mesh.
        auto request = std::make_shared<MeshRequest>(path, 0.25f);
        // Set before populate, since the handles of the parts are looked up in this manager
        // afterwards. It is a plain pointer into the fixture, so a request must not be used after
        // its test.
        request->resources = &resources;
        if (request->populate()) request->loadCPU();
        return request;
    }

    // Counts line ends, so a message without a final newline would count as no line.
    static std::size_t lines(const std::string& text) {
        return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    }

    fs::path dir;
    ResourceManager resources;
};

} // namespace

TEST(HalfToFloat, ConvertsTheDesignedValues) {
    using Engine::epriv::halfToFloat;
    EXPECT_EQ(halfToFloat(0x3C00), 1.0f);
    EXPECT_EQ(halfToFloat(0xC000), -2.0f);
    // 0x0001 is the smallest subnormal half; the conversion flushes it to zero instead of giving
    // 2^-24.
    EXPECT_EQ(halfToFloat(0x0001), 0.0f);
    EXPECT_FALSE(std::signbit(halfToFloat(0x0001)));
    EXPECT_EQ(halfToFloat(0x8000), 0.0f);
    // 0.0f and -0.0f compare equal, so only signbit shows that the sign survived.
    EXPECT_TRUE(std::signbit(halfToFloat(0x8000)));
    EXPECT_EQ(halfToFloat(0x7C00), 65536.0f); // exponent 31 is not infinity
}

TEST_F(MeshImportFiles, Objcc84BytesIsOneBasicTriangle) {
    const auto bytes = triangleFile(0);
    // 12 for the header + 3 * 22 for the records + 3 * 2 for the indices = 84.
    ASSERT_EQ(bytes.size(), 84u);
    const std::string path = write("tri.objcc", bytes);
    test::CaptureStdout out;
    auto request = runCPU(path);
    EXPECT_EQ(out.text(), "");
    ASSERT_EQ(request->parts.size(), 1u);
    EXPECT_EQ(request->parts[0].name, path);
    EXPECT_EQ(resources.get<Mesh>(request->parts[0].handle), request->parts[0].mesh);
    // The worker fills the staged mesh; the registered one waits for the hand-over.
    EXPECT_EQ(request->parts[0].mesh->getVertexData(), nullptr);
    Mesh* mesh = request->parts[0].staged.get();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->name(), path);
    EXPECT_FALSE(mesh->isLoaded());
    EXPECT_EQ(mesh->getThreshold(), 0.25f);
    ASSERT_NE(mesh->getVertexData(), nullptr);
    const VertexData& data = *mesh->getVertexData();
    // Formats are compared by address: the data must refer to the shared format object itself, not
    // to an equal copy.
    EXPECT_EQ(&data.format, &VertexDataBasic);
    EXPECT_EQ(data.getPositions(), (std::vector<glm::vec3>{{1, 0, 0}, {0, -2, 0}, {0, 0, 0.5f}}));
    EXPECT_EQ(data.getData<glm::vec2>(1), std::vector<glm::vec2>(3, glm::vec2(0.5f, 1.0f)));
    // Normals and tangents stay packed as they were in the file; attribute 2 is the normal and 4
    // the tangent.
    EXPECT_EQ(data.getData<std::uint32_t>(2), std::vector<std::uint32_t>(3, 0x1FF00000u));
    EXPECT_EQ(data.getData<std::uint32_t>(4), std::vector<std::uint32_t>(3, 0x0007FC00u));
    EXPECT_EQ(data.indices, (std::vector<std::uint16_t>{0, 1, 2}));
    // The box takes the largest absolute value on each axis, so y = -2 gives 2. The radius is 2 as
    // well, not the length of the box vector, which would be about 2.29.
    EXPECT_EQ(mesh->getRadiusBox(), glm::vec3(1.0f, 2.0f, 0.5f));
    EXPECT_EQ(mesh->getRadius(), 2.0f);
    EXPECT_EQ(mesh->collisionData(), nullptr) << "collision data waits until a body asks for it";
}

TEST_F(MeshImportFiles, Objcc132BytesIsAnimatedAndOtherFlagsAreNot) {
    const auto bytes = triangleFile(1);
    // Each of the three records grows from 22 to 38 bytes: 12 + 3 * 38 + 6 = 132.
    ASSERT_EQ(bytes.size(), 132u);
    auto request = runCPU(write("skinned.objcc", bytes));
    ASSERT_EQ(request->parts.size(), 1u);
    const VertexData* data = request->parts[0].staged->getVertexData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(&data->format, &VertexDataAnimated);
    EXPECT_EQ(data->getData<glm::vec4>(5), (std::vector<glm::vec4>{{0, 0, 0, 0}, {1, 0, 0, 0}, {2, 0, 0, 0}}));
    EXPECT_EQ(data->getData<glm::vec4>(6), std::vector<glm::vec4>(3, glm::vec4(1, 0, 0, 0)));

    // A flag of 2 comes with basic records, so reading it as skinned would also run past the end
    // of the file.
    auto flagTwo = runCPU(write("flag2.objcc", triangleFile(2)));
    ASSERT_EQ(flagTwo->parts.size(), 1u);
    ASSERT_NE(flagTwo->parts[0].staged->getVertexData(), nullptr);
    EXPECT_EQ(&flagTwo->parts[0].staged->getVertexData()->format, &VertexDataBasic);
}

TEST_F(MeshImportFiles, TruncatedOrLyingObjccLoadsNothingWithOneLine) {
    auto cut = [](std::vector<std::uint8_t> bytes, std::size_t size) {
        bytes.resize(size);
        return bytes;
    };
    // Cuts at 11, 83 and 131 are one byte short of the header, the basic file and the skinned
    // file; 40 ends inside the second record, which spans bytes 34 to 55. Four announced vertices
    // need 106 bytes of the 84 present, and 0xFFFFFFFF would need about 94 GB. With three vertices
    // the last valid index is 2. The partial triangle has a consistent size and fails only because
    // 4 indices are not a multiple of 3.
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"empty.objcc", {}},
        {"eleven.objcc", cut(triangleFile(0), 11)},
        {"cut_index.objcc", cut(triangleFile(0), 83)},
        {"cut_record.objcc", cut(triangleFile(0), 40)},
        {"cut_skinned.objcc", cut(triangleFile(1), 131)},
        {"four_announced.objcc", triangleFile(0, {0, 1, 2}, 4)},
        {"huge_announced.objcc", triangleFile(0, {0, 1, 2}, 0xFFFFFFFFu)},
        {"index_past_end.objcc", triangleFile(0, {0, 1, 3})},
        {"index_far_past.objcc", triangleFile(0, {0, 0xFFFF, 2})},
        {"partial_triangle.objcc", triangleFile(0, {0, 1, 2, 0})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = write(c.name, c.bytes);
        // A new capture for each case, so the count below covers the load steps of this file
        // alone.
        test::CaptureStdout out;
        auto request = runCPU(path);
        request->loadGPU(); // a failed request loads nothing, so it needs no context
        EXPECT_TRUE(request->failed());
        EXPECT_EQ(lines(out.text()), 1u) << out.text();
        EXPECT_NE(out.text().find(path), std::string::npos) << out.text();
        // A failed file keeps its one registered part; its mesh exists but stays empty.
        ASSERT_EQ(request->parts.size(), 1u);
        EXPECT_EQ(request->parts[0].mesh->getVertexData(), nullptr);
        EXPECT_FALSE(request->parts[0].mesh->isLoaded());
    }
}

TEST_F(MeshImportFiles, OnlyTheExactLowerCaseObjccExtensionIsReadAsObjcc) {
    struct Case {
        const char* path;
        const char* extension;
        bool objcc;
    } cases[] = {
        {"data/Models/ship.objcc", ".objcc", true},
        {"ship.OBJCC", ".OBJCC", false},
        {"ship.Objcc", ".Objcc", false},
        {"ship", "", false},
        {"ship.objcc.obj", ".obj", false},
        {"dir.objcc/ship", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Only constructed, never run, so these paths need not exist. Only a dot in the last path
        // component counts, and the last one there wins.
        const MeshRequest request(c.path);
        EXPECT_EQ(request.fileExtension, c.extension);
        EXPECT_EQ(epriv::isObjccExtension(request.fileExtension), c.objcc);
    }

    // The capital extension goes to Assimp, which cannot read the cache format.
    test::CaptureStdout out;
    auto capital = runCPU(write("tri.OBJCC", triangleFile(0)));
    // Unlike a damaged .objcc file, one that Assimp cannot read leaves no part at all.
    EXPECT_TRUE(capital->parts.empty());
    EXPECT_EQ(lines(out.text()), 1u);

    // Without an extension Assimp finds the format from the contents.
    const std::string bare = write("bare", "o Tri\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    auto noExtension = runCPU(bare);
    ASSERT_EQ(noExtension->parts.size(), 1u);
    // Parts from Assimp are named by path and node, here the object Tri, while an .objcc part has
    // the path alone.
    EXPECT_EQ(noExtension->parts[0].name, bare + " - Tri");
    ASSERT_NE(noExtension->parts[0].staged->getVertexData(), nullptr);
    EXPECT_EQ(noExtension->parts[0].staged->getVertexData()->counts[0], 3u);
}

TEST_F(MeshImportFiles, MissingFilesAndEmptyPathsGiveNoHandles) {
    test::CaptureStdout out;
    // An empty path is silently ignored, whereas a missing file is reported.
    EXPECT_TRUE(resources.loadMesh("").empty());
    EXPECT_EQ(out.text(), "");
    const std::string missing = (dir / "nothing.objcc").string();
    EXPECT_TRUE(resources.loadMesh(missing).empty());
    // Compares the whole captured text, so it has to come before the next load, which may add its
    // own message.
    EXPECT_EQ(out.text(), "(Mesh) " + missing + ": file not found\n");
    EXPECT_TRUE(resources.loadMesh((dir / "nothing.fbx").string()).empty());
}

TEST_F(MeshImportFiles, ABoneThatNamesNoNodeFailsTheRequestWithOneLine) {
    // The only frame is Body, but the skin weights refer to NoSuchBone. The geometry itself is one
    // valid triangle, so the bone name is what makes the request fail.
    const std::string path = write("nobone.x", R"(xof 0303txt 0032
Frame Body {
    FrameTransformMatrix { 1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0;; }
    Mesh Tri {
        3; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;;
        1; 3;0,1,2;;
        MeshNormals { 1; 0.0;0.0;1.0;; 1; 3;0,0,0;; }
        XSkinMeshHeader { 1; 1; 1; }
        SkinWeights {
            "NoSuchBone";
            3; 0, 1, 2; 1.0, 1.0, 1.0;
            1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0;;
        }
    }
}
)");
    test::CaptureStdout out;
    auto request = runCPU(path);
    // Run after the failure to show that it neither uploads nor prints a second line.
    request->loadGPU();
    EXPECT_TRUE(request->failed());
    EXPECT_EQ(lines(out.text()), 1u) << out.text();
    EXPECT_NE(out.text().find(path), std::string::npos);
    EXPECT_NE(out.text().find("NoSuchBone"), std::string::npos);
    ASSERT_EQ(request->parts.size(), 1u);
    EXPECT_EQ(request->parts[0].mesh->getVertexData(), nullptr);
}
