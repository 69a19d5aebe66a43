// glTF material features on test cards written here: small glTF files of two quads each, one
// with the feature and one without, imported with their materials and drawn on llvmpipe; the
// geometry buffer and the light target are read back in the middle of each quad.
//
// Cut-out (alphaMode MASK): a quad whose alpha lies below its cut-off is not drawn, one above it
// is. Double-sided materials: a quad seen from its back is drawn and lit with its normal turned
// towards the viewer; a one-sided one seen so is culled. KHR_texture_transform: each quarter of a
// quad shows the quarter of its texture that the transform maps it to.

#include "FrameFixture.h"

#include "render/lights/DirectionalLight.h"
#include "resources/Material.h"
#include "resources/Mesh.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Engine::epriv::GBufferType;
using Engine::test::Texel;

const glm::vec3 BACKGROUND(0.2f, 0.3f, 0.4f);

/// Two quads in the plane z = 0, the left over x in [-2, -0.2], the right over [0.2, 2], y in
/// [-1, 1]; each faces +z (`front`) or -z, in its winding and its normals.
struct Card {
    bool leftFront = true;
    bool rightFront = true;
    std::string leftMaterial;  ///< the glTF material objects, as JSON
    std::string rightMaterial;
    std::string extra;         ///< more top-level members ("images", ...), each followed by a comma
};

// The buffer: left positions, right positions, normals +z, normals -z, front indices, back ones,
// texture coordinates ((0, 0), the image's top left, at each quad's top left corner).
std::vector<char> cardBuffer() {
    std::vector<char> bytes;
    auto put = [&](const auto& values) {
        const std::size_t at = bytes.size();
        bytes.resize(at + sizeof(values));
        std::memcpy(bytes.data() + at, &values, sizeof(values));
    };
    put(std::array<float, 12>{-2.0f, -1.0f, 0.0f, -0.2f, -1.0f, 0.0f, -0.2f, 1.0f, 0.0f, -2.0f, 1.0f, 0.0f});
    put(std::array<float, 12>{0.2f, -1.0f, 0.0f, 2.0f, -1.0f, 0.0f, 2.0f, 1.0f, 0.0f, 0.2f, 1.0f, 0.0f});
    put(std::array<float, 12>{0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1});
    put(std::array<float, 12>{0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1});
    put(std::array<std::uint16_t, 6>{0, 1, 2, 0, 2, 3});
    put(std::array<std::uint16_t, 6>{0, 2, 1, 0, 3, 2});
    put(std::array<float, 8>{0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f});
    return bytes;
}

std::string cardJson(const Card& card) {
    auto primitive = [](int positions, bool front, int material) {
        return R"({"primitives":[{"attributes":{"POSITION":)" + std::to_string(positions) + R"(,"NORMAL":)" +
               std::to_string(front ? 2 : 3) + R"(,"TEXCOORD_0":6},"indices":)" + std::to_string(front ? 4 : 5) +
               R"(,"material":)" + std::to_string(material) + "}]}";
    };
    auto view = [](int offset, int length) {
        return R"({"buffer":0,"byteOffset":)" + std::to_string(offset) + R"(,"byteLength":)" + std::to_string(length) + "}";
    };
    return R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0,1]}],)" + card.extra +
           R"("nodes":[{"mesh":0},{"mesh":1}],"meshes":[)" +
           primitive(0, card.leftFront, 0) + "," + primitive(1, card.rightFront, 1) + R"(],"materials":[)" +
           card.leftMaterial + "," + card.rightMaterial + R"(],"buffers":[{"uri":"card.bin","byteLength":248}],)"
           R"("bufferViews":[)" + view(0, 48) + "," + view(48, 48) + "," + view(96, 48) + "," + view(144, 48) + "," +
           view(192, 12) + "," + view(204, 12) + "," + view(216, 32) + R"(],"accessors":[)"
           R"({"bufferView":0,"componentType":5126,"count":4,"type":"VEC3","min":[-2,-1,0],"max":[-0.2,1,0]},)"
           R"({"bufferView":1,"componentType":5126,"count":4,"type":"VEC3","min":[0.2,-1,0],"max":[2,1,0]},)"
           R"({"bufferView":2,"componentType":5126,"count":4,"type":"VEC3"},)"
           R"({"bufferView":3,"componentType":5126,"count":4,"type":"VEC3"},)"
           R"({"bufferView":4,"componentType":5123,"count":6,"type":"SCALAR"},)"
           R"({"bufferView":5,"componentType":5123,"count":6,"type":"SCALAR"},)"
           R"({"bufferView":6,"componentType":5126,"count":4,"type":"VEC2"}]})";
}

class FrameGltfFeatures : public Engine::test::FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        if (HasFatalFailure()) return;
        scene->setBackgroundColor(BACKGROUND.r, BACKGROUND.g, BACKGROUND.b);
        renderer().ssao.enabled = false;
    }
    void TearDown() override {
        renderer().ssao.enabled = Engine::SSAOSettings{}.enabled;
        FrameTest::TearDown();
    }

    /// Writes `card` as NAME.gltf with its buffer, loads it with its materials and adds both
    /// quads to the scene; the camera looks at them from +z.
    void addCard(const std::string& name, const Card& card) {
        const std::string dir = tempDir() + "/" + name;
        std::filesystem::create_directories(dir);
        const std::vector<char> buffer = cardBuffer();
        std::ofstream(dir + "/card.bin", std::ios::binary).write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        std::ofstream(dir + "/" + name + ".gltf") << cardJson(card);
        std::vector<Engine::Handle> materials;
        std::vector<Engine::Handle> meshes;
        {
            Engine::test::CaptureStdout quiet;
            meshes = resources->loadMesh(dir + "/" + name + ".gltf", 0.0005f, &materials);
        }
        ASSERT_EQ(meshes.size(), 2u);
        ASSERT_EQ(materials.size(), 2u);
        for (std::size_t i = 0; i < 2; ++i) addModel(resources->get<Engine::Mesh>(meshes[i]), glm::vec3(0.0f), materials[i]);
        placeCamera({0.0f, 0.0f, 5.0f}, {0.0f, 0.0f, 0.0f});
    }
    [[nodiscard]] glm::vec3 albedoAt(const glm::vec3& world) const {
        const glm::uvec2 p = project(world);
        const Texel t = readTarget(GBufferType::Diffuse, p.x, p.y);
        return {t.r, t.g, t.b};
    }
    static void expectColour(const glm::vec3& got, const glm::vec3& expected, const char* what) {
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], expected[c], 2.0f / 255.0f) << what << ", channel " << c;
    }

    const glm::vec3 left{-1.1f, 0.0f, 0.0f};
    const glm::vec3 right{1.1f, 0.0f, 0.0f};
};

TEST_F(FrameGltfFeatures, ACutOutQuadBelowItsCutOffIsNotDrawnAndOneAboveItIs) {
    Card card;
    card.leftMaterial = R"({"pbrMetallicRoughness":{"baseColorFactor":[1,0,0,0.3]},"alphaMode":"MASK","alphaCutoff":0.5})";
    card.rightMaterial = R"({"pbrMetallicRoughness":{"baseColorFactor":[0,1,0,0.8]},"alphaMode":"MASK","alphaCutoff":0.5})";
    addCard("cutout", card);
    renderFrame();
    expectColour(albedoAt(left), BACKGROUND, "the quad below its cut-off");
    expectColour(albedoAt(right), {0.0f, 1.0f, 0.0f}, "the quad above its cut-off");
}

TEST_F(FrameGltfFeatures, AnOpaqueQuadIgnoresItsAlpha) {
    Card card;
    card.leftMaterial = R"({"pbrMetallicRoughness":{"baseColorFactor":[1,0,0,0.3]}})";
    card.rightMaterial = R"({"pbrMetallicRoughness":{"baseColorFactor":[0,1,0,0.3]},"alphaMode":"OPAQUE"})";
    addCard("opaque", card);
    renderFrame();
    expectColour(albedoAt(left), {1.0f, 0.0f, 0.0f}, "no alpha mode");
    expectColour(albedoAt(right), {0.0f, 1.0f, 0.0f}, "OPAQUE");
}

TEST_F(FrameGltfFeatures, ADoubleSidedQuadSeenFromBehindIsDrawnAndLitAndAOneSidedOneIsCulled) {
    Card card;
    card.leftFront = false;
    card.rightFront = false;
    card.leftMaterial = R"({"pbrMetallicRoughness":{"baseColorFactor":[1,1,0,1],"metallicFactor":0,"roughnessFactor":0},"doubleSided":true})";
    card.rightMaterial = R"({"pbrMetallicRoughness":{"baseColorFactor":[0,1,1,1],"metallicFactor":0}})";
    addCard("sides", card);
    DirectionalLight light(0.0f, 0.0f, 10.0f, *scene); // shines along -z, onto the quads' backs
    light.specularIntensity = 0.0f;
    renderFrame();
    expectColour(albedoAt(left), {1.0f, 1.0f, 0.0f}, "the double-sided quad's back");
    expectColour(albedoAt(right), BACKGROUND, "the one-sided quad's back");
    // Lit as if it faced the light: kD x albedo x intensity / pi on red (smooth, so the diffuse
    // model is Lambert's).
    const glm::uvec2 p = project(left);
    const Texel lit = readTarget(GBufferType::Lighting, p.x, p.y);
    const float expected = (1.0f - 10.0f / 255.0f) * light.diffuseIntensity / 3.14159265f;
    EXPECT_NEAR(lit.r, expected, 0.03f * expected);
    EXPECT_NEAR(lit.b, 0.0f, 0.01f);
}

// A texture of four quarters (red top left, green top right, blue bottom left, white bottom
// right). The left quad reads it through scale 0.5 and offset (0.5, 0): all green. The right one
// through a quarter turn and offset (0, 1), uv -> (v, 1 - u) in the sense the Khronos sample
// model's markers check: its top left quarter shows blue, top right red, bottom left white,
// bottom right green.
TEST_F(FrameGltfFeatures, ATextureTransformMovesTurnsAndScalesTheTexture) {
    const std::string dir = tempDir() + "/transform";
    std::filesystem::create_directories(dir);
    sf::Image quarters;
    quarters.create(64, 64);
    for (unsigned y = 0; y < 64; ++y)
        for (unsigned x = 0; x < 64; ++x)
            quarters.setPixel(x, y, y < 32 ? (x < 32 ? sf::Color::Red : sf::Color::Green) : (x < 32 ? sf::Color::Blue : sf::Color::White));
    ASSERT_TRUE(quarters.saveToFile(dir + "/quarters.png"));
    Card card;
    card.extra = R"("extensionsUsed":["KHR_texture_transform"],"images":[{"uri":"quarters.png"}],)"
                 R"("samplers":[{"magFilter":9728,"minFilter":9728}],"textures":[{"source":0,"sampler":0}],)";
    card.leftMaterial = R"({"pbrMetallicRoughness":{"baseColorTexture":{"index":0,"extensions":{"KHR_texture_transform":)"
                        R"({"offset":[0.5,0],"scale":[0.5,0.5]}}}}})";
    card.rightMaterial = R"({"pbrMetallicRoughness":{"baseColorTexture":{"index":0,"extensions":{"KHR_texture_transform":)"
                         R"({"offset":[0,1],"rotation":1.5707963}}}}})";
    addCard("transform", card);
    renderFrame();
    const glm::vec3 red(1, 0, 0), green(0, 1, 0), blue(0, 0, 1), white(1, 1, 1);
    const struct {
        glm::vec3 at;
        glm::vec3 colour;
        const char* what;
    } samples[] = {
        {{-1.55f, 0.5f, 0.0f}, green, "scaled and moved, top left"},
        {{-0.65f, -0.5f, 0.0f}, green, "scaled and moved, bottom right"},
        {{0.65f, 0.5f, 0.0f}, blue, "turned, top left"},
        {{1.55f, 0.5f, 0.0f}, red, "turned, top right"},
        {{0.65f, -0.5f, 0.0f}, white, "turned, bottom left"},
        {{1.55f, -0.5f, 0.0f}, green, "turned, bottom right"},
    };
    for (const auto& s : samples) expectColour(albedoAt(s.at), s.colour, s.what);
}

} // namespace
