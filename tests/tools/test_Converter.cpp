/*
 * Runs the converter as a separate command, the way a user would, and judges it by exit status,
 * printed text and the files it leaves. Written meshes are read back with readObjccFile, so the
 * command's writer and the library's reader are checked against each other. Each test works in its
 * own TempFolder, which disappears when the test ends. Tests that need the assimp sample models
 * are skipped when those are not installed, while the error and size limit tests make their own
 * input.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "ObjccWriter.h"
#include "ToolTestSupport.h"

using namespace Engine::tools;
using Engine::test::quoted;
using Engine::test::runCommand;

namespace {

const std::filesystem::path MODELS = "/usr/share/assimp/models";

// Only the command's path is quoted here. Callers quote each path they pass and leave options such
// as --all bare, so that the shell splits the arguments in the right places.
std::string objcc(const std::string& arguments) { return quoted(QUORVO_OBJCC_COMMAND) + " " + arguments; }

} // namespace

TEST(Converter, ConvertsModelsOfTheAssimpTestSet) {
    if (!std::filesystem::exists(MODELS)) GTEST_SKIP() << "assimp-testmodels is not installed";
    Engine::test::TempFolder folder("objcc");
    struct Case {
        const char* model;
        std::size_t minTriangles;
    };
    for (const Case c : {Case{"OBJ/box.obj", 12}, Case{"OBJ/spider.obj", 50}, Case{"Collada/duck.dae", 4000}}) {
        SCOPED_TRACE(c.model);
        // Each model overwrites the same output file, so the mesh has to be read back before the
        // next round.
        const std::filesystem::path out = folder.path() / "model.objcc";
        const auto result = runCommand(objcc(quoted(MODELS / c.model) + " " + quoted(out)));
        ASSERT_EQ(result.status, 0) << result.output;
        Engine::epriv::ObjccMeshData mesh;
        std::string error;
        ASSERT_TRUE(readObjccFile(out, mesh, error)) << error;
        // The counts are lower bounds: three indices make one triangle, so a box needs at least 36
        // indices.
        EXPECT_GE(mesh.indices.size() / 3, c.minTriangles);
        EXPECT_LT(mesh.positions.size(), mesh.indices.size()); // welded: corners share vertices
        EXPECT_NE(result.output.find("triangles"), std::string::npos);
    }
}

TEST(Converter, BoxWithoutNormalsGetsFlatSidesOfFourCornersEach) {
    if (!std::filesystem::exists(MODELS)) GTEST_SKIP() << "assimp-testmodels is not installed";
    Engine::test::TempFolder folder("objcc-box");
    const std::filesystem::path out = folder.path() / "box.objcc";
    ASSERT_EQ(runCommand(objcc(quoted(MODELS / "OBJ/box.obj") + " " + quoted(out))).status, 0);
    Engine::epriv::ObjccMeshData mesh;
    std::string error;
    ASSERT_TRUE(readObjccFile(out, mesh, error)) << error;
    // Six quads become twelve triangles. The file has neither uvs nor normals: each triangle
    // gets its own normal (flat sides), so the two triangles of a side weld to its four corners.
    EXPECT_EQ(mesh.indices.size(), 36u);
    // Six sides with four corners each make 24 vertices. The eight corner points of the box are
    // not shared between sides, because the normals there differ and keep the corners from
    // welding.
    EXPECT_EQ(mesh.positions.size(), 24u);
    for (const std::uint32_t normal : mesh.normals) EXPECT_NE(normal, 0u);
}

TEST(Converter, ExportedObjIsReadByAssimp) {
    if (!std::filesystem::exists(MODELS)) GTEST_SKIP() << "assimp-testmodels is not installed";
    if (runCommand("assimp version").status != 0) GTEST_SKIP() << "assimp-utils is not installed";
    Engine::test::TempFolder folder("objcc-obj");
    const std::filesystem::path out = folder.path() / "duck.objcc", obj = folder.path() / "duck.obj";
    // One run writes both the cache file and the OBJ, so the two can be compared as results of the
    // same conversion.
    const auto convert = runCommand(objcc(quoted(MODELS / "Collada/duck.dae") + " " + quoted(out) + " --obj " + quoted(obj)));
    ASSERT_EQ(convert.status, 0) << convert.output;
    const auto info = runCommand("assimp info " + quoted(obj));
    ASSERT_EQ(info.status, 0) << info.output;
    Engine::epriv::ObjccMeshData mesh;
    std::string error;
    ASSERT_TRUE(readObjccFile(out, mesh, error)) << error;
    // The triangle count read from the cache file must appear as a number in what assimp prints
    // about the OBJ, which ties the two outputs together through an independent reader.
    EXPECT_NE(info.output.find(std::to_string(mesh.indices.size() / 3)), std::string::npos) << info.output;

    // The cache file converts back to OBJ as well.
    const std::filesystem::path back = folder.path() / "back.obj";
    ASSERT_EQ(runCommand(objcc("--to-obj " + quoted(out) + " " + quoted(back))).status, 0);
    EXPECT_EQ(runCommand("assimp info " + quoted(back)).status, 0);
}

TEST(Converter, AllWritesOneFilePerMesh) {
    if (!std::filesystem::exists(MODELS)) GTEST_SKIP() << "assimp-testmodels is not installed";
    Engine::test::TempFolder folder("objcc-all");
    const auto result = runCommand(objcc(quoted(MODELS / "OBJ/spider.obj") + " " + quoted(folder.path() / "spider.objcc") + " --all"));
    ASSERT_EQ(result.status, 0) << result.output;
    // With --all the given name serves as a pattern: the mesh number goes before the extension, so
    // spider.objcc becomes spider_0.objcc, spider_1.objcc and so on.
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "spider_0.objcc"));
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "spider_1.objcc"));
}

TEST(Converter, ReportsBadInputOnOneLine) {
    Engine::test::TempFolder folder("objcc-bad");
    std::ofstream(folder.path() / "garbage.obj") << "this is not a model\x01\x02";
    // Three bytes, so even the 12-byte header is incomplete.
    std::ofstream(folder.path() / "short.objcc") << "abc";
    struct Case {
        const char* name;
        std::string arguments;
        int status;
        const char* message;
    };
    // Status 1 stands for a failed conversion or a bad value, status 2 for a call without
    // arguments. The bad threshold row also names a file that is not a model, yet expects the
    // threshold message, so options have to be checked before the model is loaded.
    const Case cases[] = {
        {"missing file", quoted(folder.path() / "missing.obj") + " " + quoted(folder.path() / "o.objcc"), 1, "missing.obj: "},
        {"not a model", quoted(folder.path() / "garbage.obj") + " " + quoted(folder.path() / "o.objcc"), 1, "garbage.obj"},
        {"truncated cache", "--info " + quoted(folder.path() / "short.objcc"), 1, "shorter than the 12-byte header"},
        {"bad threshold", quoted(folder.path() / "garbage.obj") + " o.objcc --threshold x", 1, "bad threshold"},
        {"no arguments", "", 2, "usage"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = runCommand(objcc(c.arguments));
        EXPECT_EQ(result.status, c.status) << result.output;
        EXPECT_NE(result.output.find(c.message), std::string::npos) << result.output;
        // Exactly one newline means a one-line message. The usage text has status 2 and may be
        // longer.
        if (c.status == 1) {
            EXPECT_EQ(std::count(result.output.begin(), result.output.end(), '\n'), 1) << result.output;
        }
    }
}

TEST(Converter, RefusesMeshesOverSixtyFiveThousandVertices) {
    // 23334 separate triangles: 70002 corners that cannot weld.
    Engine::test::TempFolder folder("objcc-big");
    const std::filesystem::path big = folder.path() / "big.obj";
    {
        // The inner block closes the stream, and so flushes the file, before the converter opens
        // it.
        std::ofstream out(big);
        for (int t = 0; t < 23334; ++t) {
            const float x = static_cast<float>(t);
            // Each triangle starts one unit further along x and its own corners lie at least half
            // a unit apart, so no two corners coincide. The largest value, 23333.5, has six
            // digits, which is just what the stream prints by default, so no coordinate is rounded
            // onto another.
            out << "v " << x << " 0 0\nv " << x << " 1 0\nv " << x + 0.5f << " 0 1\n";
        }
        // OBJ counts vertices from 1: the first face is 1 2 3 and the last, with t = 23333, is
        // 70000 70001 70002.
        for (int t = 0; t < 23334; ++t) out << "f " << 3 * t + 1 << " " << 3 * t + 2 << " " << 3 * t + 3 << "\n";
    }
    const auto result = runCommand(objcc(quoted(big) + " " + quoted(folder.path() / "big.objcc")));
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.output.find("needs more than 65536 vertices"), std::string::npos) << result.output;
    // A refused mesh must not leave an output file behind.
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "big.objcc"));
}

TEST(Converter, SkinnedModelsKeepTheirBoneData) {
    if (!std::filesystem::exists(MODELS / "MD5/SimpleCube.md5mesh")) GTEST_SKIP() << "assimp-testmodels is not installed";
    Engine::test::TempFolder folder("objcc-skinned");
    const std::filesystem::path out = folder.path() / "cube.objcc";
    const auto result = runCommand(objcc(quoted(MODELS / "MD5/SimpleCube.md5mesh") + " " + quoted(out)));
    ASSERT_EQ(result.status, 0) << result.output;
    Engine::epriv::ObjccMeshData mesh;
    std::string error;
    ASSERT_TRUE(readObjccFile(out, mesh, error)) << error;
    // An assertion, since the weight check below would pass without testing anything if the mesh
    // had no bone data.
    ASSERT_TRUE(mesh.header.skinned);
    // The size computed from the header must match the file to the byte, so bone data that is
    // missing or left over at the end shows up here.
    EXPECT_EQ(std::filesystem::file_size(out), mesh.header.announcedSize());
    // Every vertex is bound: its weights add up to one (within half-float precision).
    for (const auto& w : mesh.boneWeights) EXPECT_NEAR(w.x + w.y + w.z + w.w, 1.0f, 0.01f);
}
