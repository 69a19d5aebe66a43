// Renderer set-up on llvmpipe: the 28 program load lines in order with every program linked and
// no compile or link log, the built-in textures (placeholders, SSAO noise, SMAA tables, BRDF
// lookup table) read back, the depth state, the default program of mesh instances, the state
// re-applied to a new context, and teardown.

#include "RenderFixture.h"

#include "core/EngineWindow.h"
#include "core/EventManager.h"
#include "gl/GLContextVersion.h"
#include "render/GBuffer.h"
#include "render/Renderer.h"
#include "render/Shader.h"
#include "render/ShaderP.h"
#include "render/UniformBufferObject.h"
#include "render/shaders/ShaderLibrary.h"
#include "resources/Material.h"
#include "resources/Mesh.h"
#include "ecs/MeshInstance.h"
#include "resources/ResourceManager.h"
#include "resources/Texture.h"
#include "support/CaptureStdout.h"
#include "support/TempDirectory.h"

#include <SFML/Graphics/Image.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using Engine::epriv::Renderer;
using Engine::epriv::RendererProgram;

namespace {

// Texture queries shared by the suites.
GLint levelParameter(GLuint texture, GLenum pname) {
    // A failed query writes nothing, so the -1 survives and cannot match an expected size or
    // format.
    GLint value = -1;
    // The texture stays bound after the return. The glGetTexImage calls in the tests depend on
    // that: they read whichever texture was queried last.
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, pname, &value);
    return value;
}
GLint parameter(GLuint texture, GLenum pname) {
    GLint value = -1;
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexParameteriv(GL_TEXTURE_2D, pname, &value);
    return value;
}
GLint integer(GLenum pname) {
    GLint value = -1;
    glGetIntegerv(pname, &value);
    return value;
}
/// Every extension name of the current context, from glGetStringi.
std::set<std::string> contextExtensions() {
    std::set<std::string> names;
    // The count is read once and the names are fetched by index, because a core profile no longer
    // accepts glGetString(GL_EXTENSIONS).
    for (GLint i = 0, count = integer(GL_NUM_EXTENSIONS); i < count; ++i)
        names.insert(reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i))));
    return names;
}

/// One renderer set up for the whole suite: set-up compiles the programs and makes the built-in
/// textures, and the BRDF table (half a second on llvmpipe) is rendered by the first test that asks.
class RendererTest : public Engine::test::GLTest {
protected:
    static constexpr unsigned WINDOW_WIDTH = 64;
    static constexpr unsigned WINDOW_HEIGHT = 64;

    // Without a context this returns early and manager stays null, which SetUp checks before a
    // test body can dereference it.
    static void SetUpTestSuite() {
        if (!Engine::test::ensureGLContext()) return;
        events = new Engine::epriv::EventManager();
        resources = new Engine::ResourceManager();
        manager = new Engine::epriv::RenderManager(WINDOW_WIDTH, WINDOW_HEIGHT);
        // The context hook comes before init(), the same order the old GLSL test further down
        // uses.
        manager->onContextCreated(WINDOW_WIDTH, WINDOW_HEIGHT);
        // Capturing starts right before init(), so setupLog holds the output of init() and nothing
        // from the constructors above.
        Engine::test::CaptureStdout out;
        manager->renderer().init();
        // The text is copied to the heap because the capture object ends with this function, while
        // the first test reads the log later.
        setupLog = new std::string(out.text());
    }
    // Deleting null pointers is harmless, so this also works when the set-up returned early.
    static void TearDownTestSuite() {
        {
            Engine::test::CaptureStdout quiet;
            delete manager; // the renderer's teardown, with the context still current
            delete resources;
        }
        delete events;
        delete setupLog;
        // Back to null, so that a repeated run of the suite cannot pass the check in SetUp with a
        // dangling pointer.
        manager = nullptr;
        resources = nullptr;
        events = nullptr;
        setupLog = nullptr;
    }
    void SetUp() override {
        GLTest::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so it has to be
        // tested for here before going on.
        if (HasFatalFailure()) return;
        ASSERT_NE(manager, nullptr);
        // GL keeps errors until they are read. Emptying the queue makes the glGetError checks in a
        // test report that test's own calls.
        while (glGetError() != GL_NO_ERROR) {}
    }
    static Renderer& renderer() { return manager->renderer(); }

    // Static because the suite-level functions are static and the tests share one renderer. A
    // change a test makes to it is visible to the tests that run afterwards.
    static inline Engine::epriv::EventManager* events = nullptr;
    static inline Engine::ResourceManager* resources = nullptr;
    static inline Engine::epriv::RenderManager* manager = nullptr;
    static inline std::string* setupLog = nullptr;
};

TEST_F(RendererTest, SetUpLinksAllProgramsAndPrintsTheirLoadLinesInOrder) {
    // "Deferred" and "Forward" first, then the program list by index.
    const char* const names[] = {
        "Deferred", "Forward",
        "Bullet_Physics", // 0
        "Deferred_HUD", // 1
        "Deferred_GodsRays", // 2
        "Deferred_Blur", // 3
        "Deferred_Blur_SSAO", // 4
        "Deferred_HDR", // 5
        "Deferred_SSAO", // 6
        "Deferred_DOF", // 7
        "Deferred_Bloom", // 8
        "Deferred_Final", // 9
        "Deferred_FXAA", // 10
        "Deferred_Skybox", // 11
        "Deferred_Skybox_Fake", // 12
        "Copy_Depth", // 13
        "Deferred_Light", // 14
        "Deferred_Light_Optimized", // 15
        "Deferred_Light_GI", // 16
        "Cubemap_Convolude", // 17
        "Cubemap_Prefilter_Env", // 18
        "BRDF_Precompute_CookTorrance", // 19
        "Greyscale_Frag", // 20
        "Stencil_Pass", // 21
        "Deferred_SMAA_1", // 22
        "Deferred_SMAA_2", // 23
        "Deferred_SMAA_3", // 24
        "Deferred_SMAA_4", // 25
    };
    // Two programs held apart plus list indices 0 to 25 gives 2 + 26 = 28. A new program needs its
    // name at the matching place above.
    static_assert(std::size(names) == 28);
    std::vector<std::string> expected;
    // The first entry becomes "(Shader Program) : Deferred - loaded.", and the log must match it
    // character for character.
    for (const char* name : names) expected.push_back(std::string("(Shader Program) : ") + name + " - loaded.");
    // Then the final pass with the tone mapping composed in, outside the list.
    expected.push_back("(Shader Program) : Deferred_Final_Composed - loaded.");

    std::vector<std::string> programLines;
    std::istringstream lines(*setupLog);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_EQ(line.find("Log"), std::string::npos) << line;
        // Leaving out the first letter catches both "Error" and "error".
        EXPECT_EQ(line.find("rror"), std::string::npos) << line;
        // Searching backwards from position 0 can match only at the start of the line, so this is
        // a prefix test.
        if (line.rfind("(Shader Program)", 0) == 0) programLines.push_back(line);
    }
    // Comparing whole vectors catches a missing, repeated or reordered line. 29 lines are
    // expected: the 28 programs and the composed pass.
    EXPECT_EQ(programLines, expected);

    // Built in the same order as names, so that index i means the same program in both. The
    // pointers are borrowed from the renderer.
    std::vector<Engine::ShaderP*> all = {renderer().deferredProgram(), renderer().forwardProgram()};
    for (const auto& p : renderer().programs()) all.push_back(p.get());
    // Fatal on purpose: with more than 28 entries the loop would read past the end of names.
    ASSERT_EQ(all.size(), 28u);
    for (std::size_t i = 0; i < all.size(); ++i) {
        Engine::ShaderP* p = all[i];
        ASSERT_NE(p, nullptr);
        SCOPED_TRACE(p->name());
        EXPECT_EQ(p->name(), names[i]);
        EXPECT_TRUE(p->isCompiled());
        GLint linked = GL_FALSE;
        // Asks the driver itself, so a wrong isCompiled() flag cannot hide a failed link.
        glGetProgramiv(p->program(), GL_LINK_STATUS, &linked);
        EXPECT_EQ(linked, GL_TRUE);
    }
    // Looks programs up by enumerator. DeferredSMAA4 has to land on list index 25 and the BRDF
    // program on 19, so an enum out of step with the list shows here.
    EXPECT_EQ(renderer().program(RendererProgram::DeferredSMAA4)->name(), "Deferred_SMAA_4");
    EXPECT_EQ(renderer().program(RendererProgram::BRDFPrecomputeCookTorrance)->name(), "BRDF_Precompute_CookTorrance");
    // 38 is less than two for each of the 28 programs (56), so this list cannot hold a separate
    // vertex and fragment shader for each one.
    EXPECT_EQ(renderer().shaders().size(), 38u);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(RendererTest, SetUpLeavesDepthStateCameraBufferAndExtensionFlags) {
    const Engine::epriv::GLStateCache& cache = manager->glState();
    // The cache is checked first and the driver after it, because the two can disagree when GL
    // calls bypass the cache.
    EXPECT_TRUE(cache.isEnabled(Engine::epriv::GLCapability::DepthTest));
    EXPECT_TRUE(cache.isEnabled(Engine::epriv::GLCapability::DepthClamp));
    EXPECT_FALSE(cache.isEnabled(Engine::epriv::GLCapability::StencilTest));
    EXPECT_EQ(cache.depthFunc(), static_cast<std::uint32_t>(GL_LEQUAL));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_CLAMP));
    EXPECT_EQ(integer(GL_DEPTH_FUNC), GL_LEQUAL);
    // With the default alignment of 4, GL expects padded rows on upload. A 2 pixel RGB row is 6
    // bytes but would be read as 8, so tightly packed data needs 1.
    EXPECT_EQ(integer(GL_UNPACK_ALIGNMENT), 1);
    EXPECT_EQ(static_cast<GLuint>(integer(GL_VERTEX_ARRAY_BINDING)), renderer().vertexArray());

    ASSERT_NE(renderer().cameraBuffer(), nullptr);
    // The static pointer and the renderer's accessor must name the same buffer object.
    EXPECT_EQ(Engine::UniformBufferObject::UBO_CAMERA, renderer().cameraBuffer());
    EXPECT_EQ(renderer().cameraBuffer()->size(), 432u);
    EXPECT_EQ(renderer().maxUniformBufferBindings(), integer(GL_MAX_UNIFORM_BUFFER_BINDINGS));

    // The extension word against the test's own list of names in bit order, each looked up in
    // the context's own extension list (GLEW's glewIsSupported also reports extensions whose entry
    // points merely resolve, which llvmpipe does for three it does not offer).
    const std::set<std::string> offered = contextExtensions();
    // The position in this array is the bit number: GL_ARB_texture_filter_anisotropic is bit 1 and
    // GL_ARB_explicit_attrib_location is bit 7. Reordering the entries changes the expected word.
    const char* const extensionBits[] = {
        "GL_EXT_texture_filter_anisotropic", "GL_ARB_texture_filter_anisotropic", "GL_EXT_draw_instanced",
        "GL_ARB_draw_instanced",             "GL_EXT_separate_shader_objects",    "GL_ARB_separate_shader_objects",
        "GL_EXT_explicit_attrib_location",   "GL_ARB_explicit_attrib_location",   "GL_EXT_geometry_shader4",
        "GL_ARB_geometry_shader4",           "GL_EXT_compute_shader",             "GL_ARB_compute_shader",
        "GL_EXT_tessellation_shader",        "GL_ARB_tessellation_shader",
    };
    std::uint32_t expectedFlags = 0;
    // Each offered name sets its own bit. Bits 1 and 7, for example, contribute 2 + 128 = 130.
    for (std::uint32_t bit = 0; bit < std::size(extensionBits); ++bit)
        if (offered.count(extensionBits[bit]) != 0) expectedFlags |= 1u << bit;
    EXPECT_EQ(renderer().extensionFlags(), expectedFlags);
    // The context lists these itself, so the word is neither all zeros nor all ones.
    ASSERT_EQ(offered.count("GL_ARB_explicit_attrib_location"), 1u);
    // These are preconditions for the supports() checks below. On a driver with a different list
    // the test stops here instead of blaming the renderer.
    ASSERT_EQ(offered.count("GL_ARB_texture_filter_anisotropic"), 1u);
    ASSERT_EQ(offered.count("GL_EXT_tessellation_shader"), 0u);
    EXPECT_TRUE(renderer().supports(Engine::epriv::GLExtension::ARB_explicit_attrib_location));
    EXPECT_TRUE(renderer().supports(Engine::epriv::GLExtension::ARB_texture_filter_anisotropic));
    EXPECT_FALSE(renderer().supports(Engine::epriv::GLExtension::EXT_tessellation_shader));
    EXPECT_TRUE(renderer().supportsAnisotropicFiltering());

    ASSERT_NE(renderer().gbuffer(), nullptr);
    EXPECT_EQ(renderer().gbuffer()->width(), WINDOW_WIDTH);
}

TEST_F(RendererTest, BuiltinTexturesHoldTheirData) {
    // Placeholders: 2 x 2, one colour, GL_RGB8.
    struct Placeholder {
        Engine::Texture* texture;
        const char* name;
        std::uint8_t value;
    };
    for (const Placeholder& p : {Placeholder{renderer().whiteTexture(), "WhiteTexturePlaceholder", 255},
                                 Placeholder{renderer().blackTexture(), "BlackTexturePlaceholder", 0}}) {
        SCOPED_TRACE(p.name);
        ASSERT_NE(p.texture, nullptr);
        EXPECT_EQ(p.texture->name(), p.name);
        EXPECT_EQ(levelParameter(p.texture->address(), GL_TEXTURE_WIDTH), 2);
        EXPECT_EQ(levelParameter(p.texture->address(), GL_TEXTURE_INTERNAL_FORMAT), GL_RGB8);
        // Filled with 7, which is neither 255 nor 0, so a read that writes nothing fails for both
        // colours.
        std::vector<std::uint8_t> pixels(2 * 2 * 3, 7);
        // A row is 2 x 3 = 6 bytes. With the default pack alignment of 4 the second row would
        // start at byte 8 and end at 14, past the 12 byte vector.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
        for (std::uint8_t v : pixels) EXPECT_EQ(v, p.value);
    }

    // SSAO noise: 16 x 16 GL_RGB16F, repeat, nearest; xy in [-1, 1), z = 0.
    const GLuint noise = renderer().ssaoNoiseTexture();
    EXPECT_EQ(levelParameter(noise, GL_TEXTURE_WIDTH), 16);
    EXPECT_EQ(levelParameter(noise, GL_TEXTURE_HEIGHT), 16);
    EXPECT_EQ(levelParameter(noise, GL_TEXTURE_INTERNAL_FORMAT), GL_RGB16F);
    EXPECT_EQ(parameter(noise, GL_TEXTURE_WRAP_S), GL_REPEAT);
    EXPECT_EQ(parameter(noise, GL_TEXTURE_MIN_FILTER), GL_NEAREST);
    // 768 floats. A row takes 16 x 3 x 4 = 192 bytes, a multiple of 4, so the pack alignment makes
    // no difference here.
    std::vector<float> texels(16 * 16 * 3);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_FLOAT, texels.data());
    float spread = 0.0f;
    for (std::size_t i = 0; i < texels.size(); i += 3) {
        EXPECT_GE(texels[i], -1.0f);
        // The upper bound is inclusive, although the source values stay below 1, because a value
        // just under 1 can round up to 1.0 as a half float.
        EXPECT_LE(texels[i], 1.0f);
        EXPECT_EQ(texels[i + 2], 0.0f);
        // Half floats just below 1 are about 0.0005 apart, so rounding moves a value by about
        // 0.00025 at most, well inside the tolerance. Dividing i by 3 turns the float index into
        // the texel index.
        EXPECT_NEAR(texels[i], renderer().ssaoNoise()[i / 3].x, 1e-3f); // half-float rounding
        // Tracks the largest distance from the first texel. A texture of one constant value would
        // pass the range checks but leaves this at 0.
        spread = std::max(spread, std::abs(texels[i] - texels[0]));
    }
    EXPECT_GT(spread, 0.5f);

    // SMAA tables: sizes, formats, linear filtering, clamp to border.
    struct Table {
        GLuint name;
        GLint width;
        GLint height;
        GLint format;
    };
    for (const Table& t : {Table{renderer().smaaAreaTexture(), 160, 560, GL_RG8},
                           Table{renderer().smaaSearchTexture(), 64, 16, GL_R8}}) {
        SCOPED_TRACE(t.format);
        // Binding name 0 selects the default texture, and the queries below would then describe
        // that one.
        ASSERT_NE(t.name, 0u);
        EXPECT_EQ(levelParameter(t.name, GL_TEXTURE_WIDTH), t.width);
        EXPECT_EQ(levelParameter(t.name, GL_TEXTURE_HEIGHT), t.height);
        EXPECT_EQ(levelParameter(t.name, GL_TEXTURE_INTERNAL_FORMAT), t.format);
        EXPECT_EQ(parameter(t.name, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
        EXPECT_EQ(parameter(t.name, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_BORDER);
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(RendererTest, BRDFLookupTableHoldsTheSplitSumTerms) {
    Engine::Texture* lut = renderer().brdfLookupTexture();
    ASSERT_NE(lut, nullptr);
    // Registered with (and owned by) the resource manager.
    EXPECT_EQ(resources->findByName<Engine::Texture>(lut->name()), lut);
    EXPECT_EQ(levelParameter(lut->address(), GL_TEXTURE_WIDTH), 512);
    EXPECT_EQ(levelParameter(lut->address(), GL_TEXTURE_INTERNAL_FORMAT), GL_RG16F);
    EXPECT_EQ(parameter(lut->address(), GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);

    std::vector<float> texels(512 * 512 * 2);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RG, GL_FLOAT, texels.data());
    // Two floats per texel, row by row: at(511, 0) starts at float 1022 and at(0, 1) at float
    // 1024. The vector is captured by reference, so it is not copied.
    const auto at = [&texels](int x, int y) {
        const std::size_t i = (static_cast<std::size_t>(y) * 512 + static_cast<std::size_t>(x)) * 2;
        return std::pair<float, float>(texels[i], texels[i + 1]);
    };
    // x is NdotV, y is roughness. Smooth surface seen head-on: scale near 1, bias near 0.
    const auto [smoothA, smoothB] = at(511, 0);
    // The table is used as F0 * scale + bias. With scale 1 and bias 0 a smooth surface seen
    // head-on reflects exactly its F0. The tolerance allows for sampling and for the texel not
    // sitting exactly on the corner.
    EXPECT_NEAR(smoothA, 1.0f, 0.05f);
    EXPECT_NEAR(smoothB, 0.0f, 0.05f);
    // Every texel is a fraction of the incoming light, and grazing rough texels are dimmer.
    for (int y = 0; y < 512; y += 37)
        for (int x = 0; x < 512; x += 37) {
            const auto [a, b] = at(x, y);
            // Steps of 37 visit 0 to 481, 14 positions per axis, so 196 texels are checked. The
            // small negative margin absorbs rounding.
            EXPECT_GE(a, -0.001f);
            EXPECT_GE(b, -0.001f);
            EXPECT_LE(a + b, 1.05f) << x << ", " << y;
        }
    // The arguments are x then y: the first texel has low NdotV and high roughness, the second the
    // reverse.
    EXPECT_LT(at(10, 500).first, at(500, 10).first);
}

TEST_F(RendererTest, BuiltinMeshesHaveTheirShapes) {
    using Engine::epriv::BuiltinMesh;
    struct Case {
        BuiltinMesh mesh;
        const char* name;
        // Measured per axis, a cube reaching from -1 to 1 has radius 1, not the 1.732 of its
        // corner distance.
        float radius;
    };
    for (const Case& c : {Case{BuiltinMesh::Cube, "cube", 1.0f}, Case{BuiltinMesh::Icosphere, "icosphere", 1.0f},
                          Case{BuiltinMesh::Cylinder, "cylinder", 1.0f}, Case{BuiltinMesh::Cone, "cone", 1.0f},
                          Case{BuiltinMesh::FontPlane, "font plane", 0.5f}, Case{BuiltinMesh::Plane, "plane", 0.5f}}) {
        SCOPED_TRACE(c.name);
        Engine::Mesh* mesh = renderer().builtinMesh(c.mesh);
        ASSERT_NE(mesh, nullptr);
        EXPECT_TRUE(mesh->isLoaded());
        // The radius is the largest per-axis extent.
        EXPECT_NEAR(mesh->getRadius(), c.radius, 1e-3f);
    }
    // Both planes have radius 0.5, so the loop above would not notice if they were swapped. The
    // names tell them apart.
    EXPECT_EQ(renderer().builtinMesh(BuiltinMesh::Plane)->name(), "Plane");
    EXPECT_EQ(renderer().builtinMesh(BuiltinMesh::FontPlane)->name(), "FontPlane");
}

TEST_F(RendererTest, MaterialTexturesGetTheLargestAnisotropyWhenSupported) {
    const Engine::test::TempDirectory folder("quorvo_renderer_test_");
    ASSERT_FALSE(folder.path().empty());
    const std::string file = (folder / "anisotropy.png").string();
    sf::Image image;
    image.create(8, 8, sf::Color(10, 20, 30));
    ASSERT_TRUE(image.saveToFile(file));
    Engine::test::CaptureStdout quiet;
    const Engine::Handle handle = resources->addMaterial("Anisotropic", file);
    Engine::Material* material = resources->get<Engine::Material>(handle);
    ASSERT_NE(material, nullptr);
    const Engine::Texture* texture = material->getComponent(Engine::MaterialComponentType::Diffuse)->texture();
    // Zero is no valid maximum, so a failed query is caught by the last check of this test.
    GLfloat largest = 0.0f;
    glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY, &largest);
    GLfloat applied = 0.0f;
    glBindTexture(GL_TEXTURE_2D, texture->address());
    glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY, &applied);
    // Without the extension the expected value is 1, GL's own default, which means no anisotropic
    // filtering. This test leaves the anisotropy setting untouched and expects the context's
    // maximum.
    EXPECT_EQ(applied, renderer().supportsAnisotropicFiltering() ? largest : 1.0f);
    EXPECT_GT(largest, 1.0f); // llvmpipe filters anisotropically
}

TEST_F(RendererTest, MaterialTexturesTakeTheAnisotropySettingWithinTheContextsRange) {
    const Engine::test::TempDirectory folder("quorvo_renderer_test_");
    ASSERT_FALSE(folder.path().empty());
    GLfloat largest = 0.0f;
    glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY, &largest);
    struct Case {
        float setting;
        float applied;
    };
    int n = 0;
    // The first two settings are in range and pass through unchanged. 0.5 is raised to 1, the
    // lowest value GL accepts, and 1000 is lowered to the context's maximum.
    for (const Case c : {Case{2.0f, 2.0f}, Case{1.0f, 1.0f}, Case{0.5f, 1.0f}, Case{1000.0f, largest}}) {
        // The counter gives each case its own file, starting with anisotropy1.png. The path
        // doubles as the material name, so the names differ as well.
        const std::string file = (folder / ("anisotropy" + std::to_string(++n) + ".png")).string();
        sf::Image image;
        image.create(8, 8, sf::Color(10, 20, 30));
        ASSERT_TRUE(image.saveToFile(file));
        // The setting is static, shared by all materials, and has to be in place before
        // addMaterial creates the texture.
        Engine::Material::textureAnisotropy = c.setting;
        Engine::test::CaptureStdout quiet;
        Engine::Material* material = resources->get<Engine::Material>(resources->addMaterial(file, file));
        // Put back before the assertion below, because a fatal failure leaves the function and
        // would carry the setting into later tests.
        Engine::Material::textureAnisotropy = 0.0f;
        ASSERT_NE(material, nullptr);
        GLfloat applied = 0.0f;
        glBindTexture(GL_TEXTURE_2D, material->getComponent(Engine::MaterialComponentType::Diffuse)->texture()->address());
        glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY, &applied);
        EXPECT_EQ(applied, c.applied) << "setting " << c.setting;
    }
    // The direct glBindTexture calls went around the state cache, so what it remembers may no
    // longer match the context.
    manager->glState().invalidate();
}

TEST_F(RendererTest, MeshInstancesDefaultToTheDeferredProgram) {
    // Declared before the instance, so it is destroyed after the instance that points to it. The
    // mesh needs no data, since just the choice of program is tested.
    Engine::Mesh mesh;
    Engine::MeshInstance instance(Entity(), &mesh, nullptr);
    ASSERT_NE(instance.shaderProgram(), nullptr);
    EXPECT_EQ(instance.shaderProgram()->name(), "Deferred");
}

TEST_F(RendererTest, NewContextGetsTheStateBackAndANewGeometryBuffer) {
    // Behind the cache's back, as a freshly created context would be.
    glDisable(GL_DEPTH_TEST);
    // The cache still records these as enabled. If the calls that follow skipped values it
    // believes unchanged, the context would stay in this wrong state.
    glDisable(GL_DEPTH_CLAMP);
    glDepthFunc(GL_ALWAYS);
    // Width and height differ, so swapping them would show in the geometry buffer checks.
    manager->onContextCreated(32, 48);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_CLAMP));
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_EQ(integer(GL_DEPTH_FUNC), GL_LEQUAL);
    EXPECT_EQ(integer(GL_CULL_FACE_MODE), GL_BACK);
    ASSERT_NE(renderer().gbuffer(), nullptr);
    EXPECT_EQ(renderer().gbuffer()->width(), 32u);
    EXPECT_EQ(renderer().gbuffer()->height(), 48u);
    EXPECT_EQ(static_cast<GLuint>(integer(GL_VERTEX_ARRAY_BINDING)), renderer().vertexArray());
    // The renderer is shared by the suite, so the original size is restored for tests that run
    // later.
    manager->onContextCreated(WINDOW_WIDTH, WINDOW_HEIGHT);
}

// Builds a fresh renderer for each test, because the test here destroys it, which the shared suite
// above could not survive.
class RendererTeardownTest : public Engine::test::RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        if (HasFatalFailure()) return;
        events = std::make_unique<Engine::epriv::EventManager>();
        resources = std::make_unique<Engine::ResourceManager>();
        Engine::test::CaptureStdout quiet;
        manager->renderer().init();
    }
    // The test may already have destroyed the manager, and resetting an empty pointer does
    // nothing. The renderer goes first, then the resources, the events and finally the base
    // fixture.
    void TearDown() override {
        {
            Engine::test::CaptureStdout quiet;
            manager.reset();
            resources.reset();
        }
        events.reset();
        RenderTest::TearDown();
    }
    Renderer& renderer() { return manager->renderer(); }

    std::unique_ptr<Engine::epriv::EventManager> events;
    std::unique_ptr<Engine::ResourceManager> resources;
};

TEST_F(RendererTeardownTest, ResizeFollowsTheWindowAndTeardownReleasesEverything) {
    manager->resize(100, 50);
    EXPECT_EQ(renderer().gbuffer()->width(), 100u);
    // Left, right, bottom and top follow the new size of 100 by 50. Exact comparison works because
    // both sides come from the same arguments.
    EXPECT_EQ(renderer().overlayProjection(), glm::ortho(0.0f, 100.0f, 0.0f, 50.0f, 0.005f, 3000.0f));

    // The GL names are copied now because renderer() goes through manager, which is null after the
    // reset below.
    const GLuint area = renderer().smaaAreaTexture();
    const GLuint search = renderer().smaaSearchTexture();
    const GLuint white = renderer().whiteTexture()->address();
    const GLuint deferred = renderer().deferredProgram()->program();
    {
        Engine::test::CaptureStdout out;
        manager.reset();
        EXPECT_NE(out.text().find("(Shader Program) : Deferred - unloaded."), std::string::npos);
    }
    // The static pointer must be cleared with the buffer it pointed to, or later code would use a
    // dangling address.
    EXPECT_EQ(Engine::UniformBufferObject::UBO_CAMERA, nullptr);
    // The context outlives the renderer, so the driver can still be asked whether these names
    // exist.
    EXPECT_FALSE(glIsTexture(area));
    EXPECT_FALSE(glIsTexture(search));
    EXPECT_FALSE(glIsTexture(white));
    // A program deleted while it is current lives on until another replaces it, so this also needs
    // teardown to leave it unbound.
    EXPECT_FALSE(glIsProgram(deferred));
}

} // namespace

namespace {

// Below GLSL 140 the camera members are plain uniforms of each program: no buffer is made.
TEST(RendererOldGLSL, NoCameraBufferBelowVersion140) {
    // There is no fixture here, so the test has to obtain the context itself.
    ASSERT_TRUE(Engine::test::ensureGLContext());
    const int saved = Engine::epriv::glslVersion;
    // Lowered before the managers exist, so all of their set-up sees version 130. It is a global,
    // hence the saved copy.
    Engine::epriv::glslVersion = 130;
    {
        // Locals are destroyed in reverse order: the render manager first, then the resources,
        // then the events, as in the fixtures above.
        Engine::epriv::EventManager events;
        Engine::ResourceManager resources;
        Engine::epriv::RenderManager manager(64, 64);
        manager.onContextCreated(64, 64);
        Engine::test::CaptureStdout quiet;
        manager.renderer().init();
        EXPECT_EQ(manager.renderer().cameraBuffer(), nullptr);
        EXPECT_EQ(Engine::UniformBufferObject::UBO_CAMERA, nullptr);
        // The 26 listed programs are still created at the old version. Deferred and Forward are
        // not part of this list.
        EXPECT_EQ(manager.renderer().programs().size(), 26u);
        // Called explicitly while output is still captured. The manager's destructor then runs on
        // a renderer that was already torn down, so teardown has to tolerate that.
        manager.renderer().teardown();
    }
    // Restored after the scope has closed, so the destructors still run under the version the
    // objects were built with.
    Engine::epriv::glslVersion = saved;
    // Errors left over from this set-up are dropped, so that they are not counted against the next
    // test.
    while (glGetError() != GL_NO_ERROR) {}
}

} // namespace
