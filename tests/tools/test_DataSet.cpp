/*
 * Checks the data set that the build baked into the data folder, both file by file and for what
 * the scene needs from it. The list from dataSetFiles() drives the sweeps over all files, while
 * tables and named files carry the expectations for single textures and models. Textures are read
 * through the engine's DDS reader or the tools' own decoder, and models through loadModel, whose
 * meshes windingAgreement can then judge. The last two tests run the bake command itself, once
 * into a temporary folder to compare with the build's files and once into a place that cannot be
 * written.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <glm/geometric.hpp>

#include "DataSet.h"
#include "DdsWriter.h"
#include "ObjccWriter.h"
#include "ToolTestSupport.h"
#include "resources/DDS.h"

using namespace Engine::tools;
namespace dds = Engine::epriv::dds;
using Engine::test::quoted;
using Engine::test::runCommand;

namespace {

const std::filesystem::path dataFolder() { return std::filesystem::path(QUORVO_BINARY_DIR) / "data"; }

// A failed read is recorded with EXPECT because gtest's ASSERT macros work only in functions
// returning void. The caller therefore still gets a mesh, made from whatever was read.
PreparedMesh loadModel(const std::string& file) {
    Engine::epriv::ObjccMeshData mesh;
    std::string error;
    EXPECT_TRUE(readObjccFile(dataFolder() / file, mesh, error)) << error;
    return toPreparedMesh(mesh);
}

/// Share of triangles whose winding (counter-clockwise) agrees with their stored normals.
double windingAgreement(const PreparedMesh& m) {
    std::size_t agree = 0;
    for (std::size_t i = 0; i + 2 < m.indices.size(); i += 3) {
        const glm::vec3 a = m.positions[m.indices[i]], b = m.positions[m.indices[i + 1]], c = m.positions[m.indices[i + 2]];
        // The three vertex normals are added without normalising, since only the sign of the dot
        // product below counts.
        const glm::vec3 n = m.normals[m.indices[i]] + m.normals[m.indices[i + 1]] + m.normals[m.indices[i + 2]];
        // The cross product points to the side from which a, b, c run counter-clockwise: (0 0 0),
        // (1 0 0), (0 1 0) gives (0 0 1). A triangle without area gives zero and counts as not
        // agreeing.
        if (glm::dot(glm::cross(b - a, c - a), n) > 0.0f) ++agree;
    }
    // For a mesh without triangles this is 0 / 0, a NaN, which fails the callers' "greater than
    // 0.99" check as it should.
    return static_cast<double>(agree) / static_cast<double>(m.indices.size() / 3);
}

} // namespace

TEST(DataSet, BuildBakesEveryFileTheGameReads) {
    for (const std::string& file : dataSetFiles()) {
        SCOPED_TRACE(file);
        // file_size throws for a missing file, so absent files fail here as well as empty ones.
        EXPECT_GT(std::filesystem::file_size(dataFolder() / file), 0u);
    }
}

TEST(DataSet, ImageMagickReadsEveryColourTexture) {
    if (runCommand("identify -version").status != 0) GTEST_SKIP() << "ImageMagick's identify is not installed";
    for (const std::string& file : dataSetFiles()) {
        if (std::filesystem::path(file).extension() != ".dds" || file.find("_Normal") != std::string::npos) continue;
        SCOPED_TRACE(file);
        const dds::Image image = dds::readFile((dataFolder() / file).string());
        ASSERT_TRUE(image.ok) << image.error;
        // The suffix [0] selects the first image of the file, the top level, as ImageMagick treats
        // the mipmaps as further images. The doubled backslash leaves \n for identify to turn into
        // a line break.
        const auto result = runCommand("identify -format '%w %h\\n' " + quoted(dataFolder() / file) + "[0]");
        EXPECT_EQ(result.status, 0) << result.output;
        EXPECT_EQ(result.output.substr(0, result.output.find('\n')),
                  std::to_string(image.header.width) + " " + std::to_string(image.header.height));
    }
}

TEST(DataSet, TexturesHaveTheFormatsAndLevelsTheMaterialsExpect) {
    struct Case {
        const char* file;
        std::int32_t internalFormat;
        std::uint32_t side;
    };
    // The side also fixes the number of levels expected below: 1024 gives log2(16) + 1 = 5 levels
    // (1024, 512, 256, 128, 64), 512 gives 4 and 256 gives 3.
    const Case cases[] = {
        {"Textures/dreadnaught.dds", dds::COMPRESSED_SRGB_ALPHA_S3TC_DXT1, 1024},
        {"Textures/dreadnaught_Normal.dds", dds::COMPRESSED_RG_RGTC2, 1024},
        {"Textures/dreadnaught_Glow.dds", dds::COMPRESSED_SRGB_ALPHA_S3TC_DXT1, 1024},
        {"Textures/HUD/Crosshair.dds", dds::COMPRESSED_SRGB_ALPHA_S3TC_DXT5, 256},
        {"Textures/HUD/CrosshairArrow.dds", dds::COMPRESSED_SRGB_ALPHA_S3TC_DXT5, 256},
        {"Textures/Skyboxes/StarFlare.dds", dds::COMPRESSED_SRGB_ALPHA_S3TC_DXT5, 256},
        {"Textures/Effects/quorvo_a.dds", dds::COMPRESSED_SRGB_ALPHA_S3TC_DXT5, 512},
        {"Textures/Effects/quorvo_b.dds", dds::COMPRESSED_SRGB_ALPHA_S3TC_DXT5, 512},
        {"Textures/Effects/quorvo_c.dds", dds::COMPRESSED_SRGB_ALPHA_S3TC_DXT5, 512},
        {"Textures/Effects/quorvo_d.dds", dds::COMPRESSED_SRGB_ALPHA_S3TC_DXT5, 512},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const dds::Image image = dds::readFile((dataFolder() / c.file).string());
        ASSERT_TRUE(image.ok) << image.error;
        EXPECT_EQ(image.internalFormat, c.internalFormat);
        EXPECT_EQ(image.header.width, c.side);
        EXPECT_EQ(image.header.height, c.side);
        // Every level down to 64 texels is uploaded.
        EXPECT_EQ(image.faces[0].levels.size(), static_cast<std::size_t>(std::log2(c.side / 64)) + 1);
    }
}

TEST(DataSet, TransparencyIsWhereTheBlendingUsesIt) {
    // Returns the lowest and highest alpha of the top level. The start values are the wrong way
    // round on purpose, so that the first pixel sets both.
    auto alphaRange = [](const std::string& file) {
        DdsContents contents;
        std::string error;
        EXPECT_TRUE(decodeDds(Engine::test::readBytes(dataFolder() / file), contents, error)) << error;
        float lo = 1.0f, hi = 0.0f;
        for (const auto& p : contents.levels.at(0).image.pixels) {
            lo = std::min(lo, p.a);
            hi = std::max(hi, p.a);
        }
        return std::pair{lo, hi};
    };
    // The ship's colour and glow maps (DXT1, read as sRGB with one-bit alpha) have no hole.
    EXPECT_EQ(alphaRange("Textures/dreadnaught.dds").first, 1.0f);
    // One-bit alpha is either 0 or 1, so a minimum of exactly 1 means that not a single texel is
    // clear.
    EXPECT_EQ(alphaRange("Textures/dreadnaught_Glow.dds").first, 1.0f);
    // The outer tube hides the red background, so it is opaque.
    EXPECT_EQ(alphaRange("Textures/Effects/quorvo_a.dds").first, 1.0f);
    // The others are drawn over the tube and fade to clear somewhere.
    for (const char* file : {"Textures/Effects/quorvo_b.dds", "Textures/Effects/quorvo_c.dds", "Textures/Effects/quorvo_d.dds",
                             "Textures/Skyboxes/StarFlare.dds", "Textures/HUD/Crosshair.dds"}) {
        SCOPED_TRACE(file);
        const auto [lo, hi] = alphaRange(file);
        // The limits leave room for block compression, which may not hit 0 and 1 exactly.
        EXPECT_LT(lo, 0.05f);
        EXPECT_GT(hi, 0.9f);
    }
}

TEST(DataSet, ModelsFitTheSceneAndFaceTheRightWay) {
    const PreparedMesh ship = loadModel("Models/dreadnaught.objcc");
    // The box starts inside out, so the first vertex replaces both corners.
    glm::vec3 lo(1e9f), hi(-1e9f);
    for (const auto& p : ship.positions) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    // A few thousand triangles; longest along z with the nose towards -z.
    EXPECT_GT(ship.indices.size() / 3, 2000u);
    EXPECT_LT(ship.indices.size() / 3, 10000u);
    EXPECT_LT(lo.z, -2.0f);
    // Together with the next line this makes z the longest side of the bounding box.
    EXPECT_GT(hi.z - lo.z, hi.x - lo.x);
    EXPECT_GT(hi.z - lo.z, hi.y - lo.y);
    // One triangle in a hundred may disagree, which leaves room for slivers whose smoothed normals
    // lean over.
    EXPECT_GT(windingAgreement(ship), 0.99);
    for (const auto& uv : ship.uvs) {
        ASSERT_GE(uv.x, 0.0f);
        ASSERT_LE(uv.x, 1.0f);
        ASSERT_GE(uv.y, 0.0f);
        ASSERT_LE(uv.y, 1.0f);
    }

    const PreparedMesh tube = loadModel("Models/quorvoTunnel.objcc");
    float zMin = 0, zMax = 0;
    for (std::size_t v = 0; v < tube.positions.size(); ++v) {
        const glm::vec3 p = tube.positions[v];
        // The tube has radius 1 around the z axis, with a small tolerance for the precision of the
        // stored positions.
        ASSERT_NEAR(std::hypot(p.x, p.y), 1.0f, 0.002f);
        // Faces look inwards: the normal points towards the axis.
        ASSERT_LT(glm::dot(tube.normals[v], glm::vec3(p.x, p.y, 0.0f)), 0.0f);
        zMin = std::min(zMin, p.z);
        zMax = std::max(zMax, p.z);
    }
    EXPECT_GT(windingAgreement(tube), 0.99);
    // Long enough to cover the camera through the whole jump back of 12.112 units.
    EXPECT_LT(zMin, -12.112f - 25.0f);
    // With the far end beyond -37.112 (12.112 + 25), the tube is more than 42 units long and
    // encloses the origin.
    EXPECT_GT(zMax, 5.0f);

    for (const char* file : {"Models/ribbon1.objcc", "Models/ribbon2.objcc"}) {
        SCOPED_TRACE(file);
        const PreparedMesh ribbon = loadModel(file);
        float reach = 0.0f, back = 0.0f;
        for (const auto& p : ribbon.positions) {
            // reach is the largest distance from the z axis and back the lowest z. Both start at
            // 0, so they only ever grow outwards and backwards.
            reach = std::max(reach, std::hypot(p.x, p.y));
            back = std::min(back, p.z);
        }
        EXPECT_LT(reach, 0.38f); // inside the inner tube (1900 / 5000)
        EXPECT_LT(back, -20.0f - 10.0f);
    }
}

TEST(DataSet, BakingIsDeterministic) {
    Engine::test::TempFolder folder("bake");
    const auto result = runCommand(quoted(QUORVO_BAKE_COMMAND) + " " + quoted(folder.path()));
    ASSERT_EQ(result.status, 0) << result.output;
    // One progress line per file, then the summary.
    std::size_t lines = 0;
    // The comparison adds 1 for each line break and 0 for other characters.
    for (char c : result.output) lines += c == '\n';
    EXPECT_EQ(lines, dataSetFiles().size() + 1);
    for (const std::string& file : dataSetFiles()) {
        SCOPED_TRACE(file);
        // A byte for byte comparison, so anything that varies between runs, such as a time stamp
        // or an unseeded random number, would fail here.
        EXPECT_EQ(Engine::test::readBytes(folder.path() / file), Engine::test::readBytes(dataFolder() / file));
    }
}

TEST(DataSet, BakeReportsAnUnwritableFolder) {
    // The kernel provides /proc and lets nobody create folders there, not even root, so the
    // failure does not depend on who runs the tests.
    const auto result = runCommand(quoted(QUORVO_BAKE_COMMAND) + " /proc/quorvo-cannot-write-here");
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.output.find("bake: cannot"), std::string::npos) << result.output;
}
