// A model file's own materials in whole frames on llvmpipe: an OBJ quad written here with an MTL
// naming a texture of four coloured quarters, and glTF's textured box from Debian's
// assimp-testmodels (nobody here made it), loaded with their materials and drawn; the geometry
// buffer's colour target is read back where each part of the texture lands.

#include "FrameFixture.h"

#include "resources/ImageFile.h"
#include "resources/Material.h"
#include "resources/Mesh.h"

#include <GL/glew.h>
#include <SFML/Graphics/Image.hpp>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

float toLinear(float srgb) { return srgb <= 0.04045f ? srgb / 12.92f : std::pow((srgb + 0.055f) / 1.055f, 2.4f); }

class FrameImportedMaterials : public Engine::test::FrameTest {
protected:
    /// loadMesh with materials; `output` gets what it printed.
    std::vector<Engine::Handle> load(const std::string& file, std::vector<Engine::Handle>& materials, std::string& output) {
        Engine::test::CaptureStdout out;
        std::vector<Engine::Handle> meshes = resources->loadMesh(file, 0.0005f, &materials);
        output = out.text();
        return meshes;
    }
    /// The colour target at the pixel `world` lands on.
    glm::vec3 albedoAt(const glm::vec3& world) const {
        const glm::uvec2 p = project(world);
        const Engine::test::Texel t = readTarget(Engine::epriv::GBufferType::Diffuse, p.x, p.y);
        return {t.r, t.g, t.b};
    }
};

TEST_F(FrameImportedMaterials, ObjQuadShowsEachQuarterOfItsTextureInItsPlace) {
    // 64 x 64: red top left, green top right, blue bottom left, white bottom right.
    const std::string dir = tempDir() + "/quad";
    std::filesystem::create_directories(dir);
    sf::Image quarters;
    quarters.create(64, 64);
    for (unsigned y = 0; y < 64; ++y)
        for (unsigned x = 0; x < 64; ++x)
            quarters.setPixel(x, y, y < 32 ? (x < 32 ? sf::Color::Red : sf::Color::Green) : (x < 32 ? sf::Color::Blue : sf::Color::White));
    ASSERT_TRUE(quarters.saveToFile(dir + "/quarters.png"));
    std::ofstream(dir + "/quad.mtl") << "newmtl painted\nKd 1 1 1\nmap_Kd quarters.png\nmap_bump missing_bumps.png\n"
                                        "newmtl plain\nKd 0.5 0.25 1\n";
    // Two quads side by side in the z = 0 plane, facing +z; uv (0, 1) is the image's top left.
    std::ofstream(dir + "/quad.obj") << "mtllib quad.mtl\n"
                                        "v -2 -1 0\nv 0 -1 0\nv 0 1 0\nv -2 1 0\n"
                                        "v 0.5 -1 0\nv 2.5 -1 0\nv 2.5 1 0\nv 0.5 1 0\n"
                                        "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nvn 0 0 1\n"
                                        "o painted\nusemtl painted\nf 1/1/1 2/2/1 3/3/1 4/4/1\n"
                                        "o plain\nusemtl plain\nf 5/1/1 6/2/1 7/3/1 8/4/1\n";

    std::vector<Engine::Handle> materials;
    std::string output;
    const std::vector<Engine::Handle> meshes = load(dir + "/quad.obj", materials, output);
    ASSERT_EQ(meshes.size(), 2u);
    ASSERT_EQ(materials.size(), 2u);
    // The missing bump map is named once; the rest of its material stands.
    EXPECT_NE(output.find("(Material) " + dir + "/quad.obj: texture \"missing_bumps.png\": not found; its slot stays empty\n"),
              std::string::npos)
        << output;
    for (std::size_t i = 0; i < 2; ++i) {
        ASSERT_FALSE(materials[i].null());
        addModel(resources->get<Engine::Mesh>(meshes[i]), glm::vec3(0.0f), materials[i]);
    }
    placeCamera({0.25f, 0.0f, 4.5f}, {0.25f, 0.0f, 0.0f});
    renderFrame();

    const struct {
        glm::vec3 at;
        glm::vec3 colour;
    } expected[] = {
        {{-1.5f, 0.5f, 0.0f}, {1, 0, 0}},  {{-0.5f, 0.5f, 0.0f}, {0, 1, 0}},
        {{-1.5f, -0.5f, 0.0f}, {0, 0, 1}}, {{-0.5f, -0.5f, 0.0f}, {1, 1, 1}},
        // Kd alone: a colour factor read as linear.
        {{1.5f, 0.0f, 0.0f}, {0.5f, 0.25f, 1.0f}},
    };
    for (const auto& e : expected) {
        const glm::vec3 got = albedoAt(e.at);
        SCOPED_TRACE(testing::Message() << "at " << e.at.x << ", " << e.at.y << ": " << got.r << " " << got.g << " " << got.b);
        // The colour target holds linear 8-bit values; sRGB texels are decoded when sampled.
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], e.colour[c], 0.02f);
    }
}

TEST_F(FrameImportedMaterials, TexturedGltfBoxFacesShowTheTexturesColours) {
    const std::string box = "/usr/share/assimp/models/glTF2/BoxTextured-glTF/BoxTextured.gltf";
    const std::string png = "/usr/share/assimp/models/glTF2/BoxTextured-glTF/CesiumLogoFlat.png";
    if (!std::filesystem::exists(box) || !std::filesystem::exists(png)) GTEST_SKIP() << box << " missing: install assimp-testmodels";
    std::vector<Engine::Handle> materials;
    std::string output;
    const std::vector<Engine::Handle> meshes = load(box, materials, output);
    ASSERT_EQ(meshes.size(), 1u);
    ASSERT_EQ(materials.size(), 1u);
    ASSERT_FALSE(materials[0].null());
    Engine::Mesh* mesh = resources->get<Engine::Mesh>(meshes[0]);
    addModel(mesh, glm::vec3(0.0f), materials[0]);
    // Straight at one face from far enough that it fills the middle of the picture.
    placeCamera({0.0f, 0.0f, 2.2f}, {0.0f, 0.0f, 0.0f});
    renderFrame();

    // The texture's mean colour (linear) against the mean of the face's middle half, which
    // samples the whole image at a similar density.
    const Engine::epriv::image::Decoded texture = Engine::epriv::image::readFile(png);
    ASSERT_TRUE(texture.ok) << texture.error;
    glm::vec3 textureMean(0.0f);
    for (std::size_t i = 0; i + 3 < texture.rgba.size(); i += 4)
        for (int c = 0; c < 3; ++c) textureMean[c] += toLinear(texture.rgba[i + c] / 255.0f);
    textureMean /= static_cast<float>(texture.rgba.size() / 4);

    glm::vec3 faceMean(0.0f);
    float darkest = 1.0f, brightest = 0.0f;
    int count = 0;
    for (float y = -0.45f; y <= 0.45f; y += 0.05f) {
        for (float x = -0.45f; x <= 0.45f; x += 0.05f) {
            const glm::vec3 linear = albedoAt({x, y, 0.5f});
            faceMean += linear;
            darkest = std::min(darkest, linear.g);
            brightest = std::max(brightest, linear.g);
            ++count;
        }
    }
    faceMean /= static_cast<float>(count);
    SCOPED_TRACE(testing::Message() << "face mean " << faceMean.r << " " << faceMean.g << " " << faceMean.b << ", texture mean "
                                    << textureMean.r << " " << textureMean.g << " " << textureMean.b);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(faceMean[c], textureMean[c], 0.08f);
    // Not one flat colour: the logo's light and dark parts both show.
    EXPECT_GT(brightest - darkest, 0.3f);
}

TEST_F(FrameImportedMaterials, TexturesComeOnlyFromTheModelsFolderAndARefusalSaysNothingOfExistence) {
    // A red picture outside the model's folder, named four ways: by its absolute path, through
    // "..", through a link inside the folder, and (beside a name that exists nowhere) by an
    // absolute path to no file. Each is refused with the same words; the green texture inside
    // the folder still comes, and each refused slot leaves its own quad in its factor colour.
    const std::string dir = tempDir() + "/confined/model";
    const std::string outside = tempDir() + "/confined/outside";
    std::filesystem::create_directories(dir);
    std::filesystem::create_directories(outside);
    sf::Image red;
    red.create(8, 8, sf::Color::Red);
    ASSERT_TRUE(red.saveToFile(outside + "/red.png"));
    sf::Image green;
    green.create(8, 8, sf::Color::Green);
    ASSERT_TRUE(green.saveToFile(dir + "/green.png"));
    std::filesystem::create_symlink(outside + "/red.png", dir + "/linked.png");
    std::ofstream(dir + "/model.mtl") << "newmtl absolute\nKd 0.5 0.5 0.5\nmap_Kd " << outside << "/red.png\n"
                                      << "newmtl dotdot\nKd 0.5 0.5 0.5\nmap_Kd ../outside/red.png\n"
                                      << "newmtl linked\nKd 0.5 0.5 0.5\nmap_Kd linked.png\n"
                                      << "newmtl inside\nKd 1 1 1\nmap_Kd green.png\nmap_bump " << outside
                                      << "/nothing-here.png\n";
    std::ofstream obj(dir + "/model.obj");
    obj << "mtllib model.mtl\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nvn 0 0 1\n";
    const char* names[] = {"absolute", "dotdot", "linked", "inside"};
    for (int q = 0; q < 4; ++q) {
        const float x = -3.0f + 1.5f * static_cast<float>(q);
        obj << "v " << x << " -0.5 0\nv " << x + 1.0f << " -0.5 0\nv " << x + 1.0f << " 0.5 0\nv " << x << " 0.5 0\n";
        obj << "o " << names[q] << "\nusemtl " << names[q] << "\nf " << q * 4 + 1 << "/1/1 " << q * 4 + 2 << "/2/1 "
            << q * 4 + 3 << "/3/1 " << q * 4 + 4 << "/4/1\n";
    }
    obj.close();

    std::vector<Engine::Handle> materials;
    std::string output;
    const std::vector<Engine::Handle> meshes = load(dir + "/model.obj", materials, output);
    ASSERT_EQ(meshes.size(), 4u) << output;
    const std::string refused = "\": outside the model's folder, not read; its slot stays empty\n";
    for (const std::string& name : {outside + "/red.png", std::string("../outside/red.png"), std::string("linked.png"),
                                    outside + "/nothing-here.png"})
        EXPECT_NE(output.find("(Material) " + dir + "/model.obj: texture \"" + name + refused), std::string::npos)
            << name << "\n" << output;
    EXPECT_EQ(output.find("not found"), std::string::npos) << output;
    for (std::size_t i = 0; i < 4; ++i) {
        ASSERT_FALSE(materials[i].null());
        addModel(resources->get<Engine::Mesh>(meshes[i]), glm::vec3(0.0f), materials[i]);
    }
    placeCamera({-0.25f, 0.0f, 5.0f}, {-0.25f, 0.0f, 0.0f});
    renderFrame();
    for (int q = 0; q < 4; ++q) {
        const glm::vec3 got = albedoAt({-2.5f + 1.5f * static_cast<float>(q), 0.0f, 0.0f});
        SCOPED_TRACE(testing::Message() << names[q] << ": " << got.r << " " << got.g << " " << got.b);
        // The factor alone (Kd 0.5, linear) where the texture was refused; green inside.
        const glm::vec3 expected = q < 3 ? glm::vec3(0.5f) : glm::vec3(0.0f, 1.0f, 0.0f);
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], expected[c], 0.02f);
    }
}

TEST_F(FrameImportedMaterials, ATextureThatIsNoRegularFileEmptiesOnlyItsSlotAtOnce) {
    // A FIFO (which would wait for a writer for ever) in the model's folder, and a link there to
    // /dev/zero (which never ends, and is outside the folder): each leaves its slot empty with
    // one line, and the model loads.
    const std::string dir = tempDir() + "/special";
    std::filesystem::create_directories(dir);
    ASSERT_EQ(mkfifo((dir + "/fifo.png").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", dir + "/zero.png");
    std::ofstream(dir + "/model.mtl") << "newmtl fifo\nKd 0.5 0.5 0.5\nmap_Kd fifo.png\n"
                                      << "newmtl zero\nKd 0.5 0.5 0.5\nmap_Kd zero.png\n";
    std::ofstream(dir + "/model.obj") << "mtllib model.mtl\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 2 0 0\nv 3 0 0\nv 3 1 0\n"
                                         "o fifo\nusemtl fifo\nf 1 2 3\no zero\nusemtl zero\nf 4 5 6\n";
    std::vector<Engine::Handle> materials;
    std::string output;
    const std::vector<Engine::Handle> meshes = load(dir + "/model.obj", materials, output);
    ASSERT_EQ(meshes.size(), 2u) << output;
    EXPECT_NE(output.find("texture \"fifo.png\": is not a regular file (a FIFO); its slot stays empty\n"), std::string::npos)
        << output;
    EXPECT_NE(output.find("texture \"zero.png\": outside the model's folder, not read; its slot stays empty\n"),
              std::string::npos)
        << output;
    for (const Engine::Handle mesh : meshes) EXPECT_TRUE(resources->get<Engine::Mesh>(mesh)->isLoaded()) << output;
}

} // namespace
