// Materials on llvmpipe: slot flags and uniforms read back from the bound program, sampler units,
// clamping, materialList packing and ids, shared textures and their use counts, compressed normal
// maps, the current-material shortcut and registration through the resource manager.

#include "MaterialTestSupport.h"

#include "core/EngineGlobals.h"
#include "render/Renderer.h"
#include "resources/Material.h"
#include "resources/Texture.h"

#include <array>

using Engine::Material;
using Engine::MaterialComponentType;
using Engine::Texture;

namespace {

// Gives these tests a suite name of their own; the program, the resource manager, the image
// directory and the uniform readers come from the shared base fixture.
class MaterialTest : public Engine::test::MaterialGLTest {};

// Binds a material with one file and reads everything back from the program, so both the values
// written and the samplers left untouched are checked.
TEST_F(MaterialTest, DiffuseOnlyMaterialSetsItsFlagsValuesAndOneSampler) {
    const std::string diffuse = writeImage("diffuse_only.png");
    // Every other sampler starts on a unit the material must leave alone.
    for (const char* sampler : {"NormalTexture", "GlowTexture", "SpecularTexture", "AOTexture", "MetalnessTexture",
                                "SmoothnessTexture", "ReflectionTexture", "RefractionTexture", "HeightmapTexture"})
        glUniform1i(glGetUniformLocation(id(), sampler), 15);
    // A sampler uniform is 0 after linking, so without this 15 the later check for unit 0 would
    // pass even if bind never wrote it.
    glUniform1i(glGetUniformLocation(id(), "DiffuseTexture"), 15);

    // Capture has to start before the constructor, because constructing the material already loads
    // it and logs the line.
    Engine::test::CaptureStdout out;
    Material material("Hull", diffuse);
    material.bind();

    EXPECT_NE(out.text().find("(Material) : Hull - loaded.\n"), std::string::npos) << out.text();
    // The four components are the flags of the diffuse, normal, glow and specular slots, in that
    // order.
    EXPECT_EQ(vec4Uniform("FirstConditionals"), glm::vec4(1, 0, 0, 0));
    EXPECT_EQ(vec4Uniform("SecondConditionals"), glm::vec4(0));
    EXPECT_EQ(vec4Uniform("ThirdConditionals"), glm::vec4(0));
    EXPECT_EQ(vec4Uniform("MaterialDataA"), glm::vec4(0));
    EXPECT_EQ(intUniform("Shadeless"), 0);
    // The first three components are the default F0 of 0.04 and the fourth is the material's id as
    // a float, the same number that indexes materialList.
    EXPECT_EQ(vec4Uniform("Material_F0AndID"), glm::vec4(0.04f, 0.04f, 0.04f, static_cast<float>(material.id())));
    // 0.999 and 0.001 are the ends of the range to which the factor setters clamp.
    EXPECT_EQ(vec4Uniform("MaterialBasePropertiesOne"), glm::vec4(0.0f, 0.999f, 0.001f, 0.9f));

    EXPECT_EQ(intUniform("DiffuseTexture"), 0);
    for (const char* sampler : {"NormalTexture", "GlowTexture", "SpecularTexture", "AOTexture", "MetalnessTexture",
                                "SmoothnessTexture", "ReflectionTexture", "RefractionTexture", "HeightmapTexture"}) {
        SCOPED_TRACE(sampler);
        EXPECT_EQ(intUniform(sampler), 15);
    }
    Texture* texture = material.getComponent(MaterialComponentType::Diffuse)->texture();
    ASSERT_NE(texture, nullptr);
    // GL_TEXTURE_BINDING_2D reports the binding of the active unit only, so the unit must be
    // selected before the query.
    glActiveTexture(GL_TEXTURE0);
    EXPECT_EQ(static_cast<GLuint>(integer(GL_TEXTURE_BINDING_2D)), texture->address());
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    material.unbind();
}

// For the first four slots the texture unit equals the value of the MaterialComponentType, which
// is why the loop can cast one number to both.
TEST_F(MaterialTest, FourFilesFillTheFirstFourSlotsOnTheirUnits) {
    Material material("Four", writeImage("four_d.png"), writeImage("four_n.png"), writeImage("four_g.png"),
                      writeImage("four_s.png"));
    material.bind();
    EXPECT_EQ(vec4Uniform("FirstConditionals"), glm::vec4(1, 1, 1, 1));
    EXPECT_EQ(vec4Uniform("SecondConditionals"), glm::vec4(0));
    const std::array<const char*, 4> samplers = {"DiffuseTexture", "NormalTexture", "GlowTexture", "SpecularTexture"};
    for (GLint unit = 0; unit < 4; ++unit) {
        SCOPED_TRACE(samplers[static_cast<std::size_t>(unit)]);
        EXPECT_EQ(intUniform(samplers[static_cast<std::size_t>(unit)]), unit);
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
        const Texture* texture = material.getComponent(static_cast<MaterialComponentType>(unit))->texture();
        EXPECT_EQ(static_cast<GLuint>(integer(GL_TEXTURE_BINDING_2D)), texture->address());
    }
    // The diffuse texture is the only mipmapped, sRGB one.
    EXPECT_TRUE(material.getComponent(MaterialComponentType::Diffuse)->texture()->isToBeMipmapped());
    EXPECT_FALSE(material.getComponent(MaterialComponentType::Normal)->texture()->isToBeMipmapped());
    material.unbind();
}

// Adds a plain 2D texture to a slot by hand and checks that its sampler uniform and its binding
// agree on the unit.
TEST_F(MaterialTest, ReflectionAndRefractionSamplersKeepUnitsOfTheirOwn) {
    // The cube samplers stay on their own units (7, 9), apart from the 2D maps (8, 10).
    struct Case {
        MaterialComponentType slot;
        const char* sampler;
        GLint unit;
    };
    const std::array<Case, 2> cases = {{{MaterialComponentType::Reflection, "ReflectionTexture", 7},
                                        {MaterialComponentType::Refraction, "RefractionTexture", 9}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sampler);
        // An empty file name gives a material without a diffuse texture, so the component added
        // below is the only one.
        Material material(std::string("Mirror") + c.sampler, "");
        auto* texture = new Texture(writeImage(std::string(c.sampler) + ".png"), false, GL_RGBA8);
        // Registered with the manager before the material uses it; the test itself never deletes
        // the texture.
        resources->addTexture(texture);
        material.addMaterialComponent(texture, c.slot);
        material.bind();
        EXPECT_EQ(intUniform(c.sampler), c.unit);
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(c.unit));
        EXPECT_EQ(static_cast<GLuint>(integer(GL_TEXTURE_BINDING_2D)), texture->address());
        // Clears the current material before this one goes out of scope, so the next turn starts
        // with none bound.
        material.unbind();
    }
}

// Factors are held between 0.001 and 0.999: 7 is stored as 0.999 and -3 as 0.001, while 0.5 passes
// unchanged. Each setter must also refresh the material's entry in materialList, or the list would
// keep the old value.
TEST_F(MaterialTest, FactorsAreClampedAndRewriteTheListEntry) {
    struct Case {
        float in;
        float stored;
    };
    const std::array<Case, 5> cases = {{{0.0f, 0.001f}, {1.0f, 0.999f}, {0.5f, 0.5f}, {-3.0f, 0.001f}, {7.0f, 0.999f}}};
    Material material("Clamp", "");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        material.setSmoothness(c.in);
        material.setAO(c.in);
        material.setMetalness(c.in);
        // Exact comparison works because the setter stores the bound itself or the input
        // unchanged, with no arithmetic in between.
        EXPECT_EQ(material.smoothness(), c.stored);
        EXPECT_EQ(material.ao(), c.stored);
        EXPECT_EQ(material.metalness(), c.stored);
        EXPECT_EQ(Material::materialList.at(material.id()).y, c.stored);
    }
}

// An id is the position of the material's entry in materialList, so a new material gets the list's
// size before it was added.
TEST_F(MaterialTest, IdsFollowCreationOrderAndEntriesPackF0) {
    const std::size_t before = Material::materialList.size();
    Material first("First", "");
    Material second("Second", "");
    EXPECT_EQ(first.id(), before);
    EXPECT_EQ(second.id(), before + 1);
    ASSERT_EQ(Material::materialList.size(), before + 2);

    const glm::vec4 entry = Material::materialList[first.id()];
    // F0 is packed as three bytes in one float. 0.04 * 255 = 10.2 is cut to 10, and 10 * 65536 +
    // 10 * 256 + 10 = 657930, which is divided by 2^24 to lie below 1.
    EXPECT_FLOAT_EQ(entry.x, 657930.0f / 16777216.0f);
    EXPECT_NEAR(entry.x, 0.0392157f, 1e-6f);
    EXPECT_FLOAT_EQ(entry.y, 0.9f);
    EXPECT_EQ(entry.z, 3.0f); // specular model
    EXPECT_EQ(entry.w, 1.0f); // diffuse model

    // 0.5 * 255 = 127.5 is cut to 127 and not rounded to 128, so the packed sum is 16711680 +
    // 32512 = 16744192.
    second.setF0(1.0f, 0.5f, 0.0f);
    // 255, 127, 0
    EXPECT_FLOAT_EQ(Material::materialList[second.id()].x, (255.0f * 65536.0f + 127.0f * 256.0f) / 16777216.0f);
    second.setShadeless(true);
    second.bind();
    EXPECT_EQ(intUniform("Shadeless"), 1);
    // The uniform carries F0 as it was set, with 0.5 intact; only the list entry is reduced to
    // bytes.
    EXPECT_EQ(vec4Uniform("Material_F0AndID"), glm::vec4(1.0f, 0.5f, 0.0f, static_cast<float>(second.id())));
    second.unbind();
}

// Textures are looked up by file name, so two materials with the same file share one object, and
// its use count says how many loaded materials hold it.
TEST_F(MaterialTest, SharedTextureIsCountedAndOutlivesOneMaterialsUnload) {
    const std::string file = writeImage("shared.png");
    Material a("SharedA", file);
    Material b("SharedB", file);
    Texture* texture = a.getComponent(MaterialComponentType::Diffuse)->texture();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture, b.getComponent(MaterialComponentType::Diffuse)->texture());
    EXPECT_EQ(texture, resources->getTexture(file));
    EXPECT_EQ(texture->useCount(), 2u);

    Engine::test::CaptureStdout out;
    a.unload();
    EXPECT_FALSE(a.isLoaded());
    EXPECT_TRUE(texture->isLoaded());
    // The first unload only gives back one use; the texture is unloaded when the count reaches 0
    // with the second. The object stays registered, so the pointer remains usable afterwards.
    EXPECT_EQ(texture->useCount(), 1u);
    b.unload();
    EXPECT_FALSE(texture->isLoaded());
    EXPECT_EQ(texture->useCount(), 0u);
    EXPECT_NE(out.text().find("(Material) : SharedA - unloaded.\n"), std::string::npos);

    // Loading again brings the texture back.
    a.load();
    EXPECT_TRUE(texture->isLoaded());
    // Only the first material was loaded again, so the count is 1 and not 2.
    EXPECT_EQ(texture->useCount(), 1u);
}

// A use count above zero turns unload into a no-op; once the count is back at 0 the same call goes
// through.
TEST_F(MaterialTest, MaterialInUseIsNotUnloaded) {
    Material material("InUse", writeImage("in_use.png"));
    material.incrementUseCount();
    material.unload();
    EXPECT_TRUE(material.isLoaded());
    material.decrementUseCount();
    {
        Engine::test::CaptureStdout quiet;
        material.unload();
    }
    EXPECT_FALSE(material.isLoaded());
}

// The flag of the normal slot tells the shader how the map is stored: 1 for a plain image, 0.5 for
// a compressed one and 0 for no normal map.
TEST_F(MaterialTest, CompressedNormalMapGivesHalfFlag) {
    const std::string compressed = copyFile(std::string(QUORVO_SOURCE_DIR) + "/fuzz/corpus/dds/ati2_64_mips", "normal_bc5.dds");
    struct Case {
        const char* name;
        std::string normal;
        float flag;
    };
    const std::array<Case, 2> cases = {{{"compressed", compressed, 0.5f}, {"plain", writeImage("normal_plain.png"), 1.0f}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Material material(std::string("Normal_") + c.name, writeImage("normal_diffuse.png"), c.normal);
        const Texture* normal = material.getComponent(MaterialComponentType::Normal)->texture();
        ASSERT_NE(normal, nullptr);
        // A texture without a GL name would have its slot skipped and its flag left at 0, so this
        // separates a failed load from a wrong flag.
        ASSERT_NE(normal->address(), 0u);
        material.bind();
        EXPECT_EQ(vec4Uniform("FirstConditionals"), glm::vec4(1.0f, c.flag, 0.0f, 0.0f));
        material.unbind();
    }
}

// Loading an unreadable file does not fail the material: the texture object exists, is registered
// under its path and counts as loaded.
TEST_F(MaterialTest, UnreadableFileGivesARegisteredTextureWithoutGLNameAndNoFlag) {
    const std::string missing = (directory / "does_not_exist.png").string();
    Engine::test::CaptureStdout out;
    Material material("Missing", missing);
    Texture* texture = material.getComponent(MaterialComponentType::Diffuse)->texture();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(resources->getTexture(missing), texture);

    // A file that could not be read gives no GL texture, and the slot is skipped: flag off.
    ASSERT_TRUE(texture->isLoaded());
    // Since isLoaded is true even here, the GL name of 0 is what shows that there is no image.
    EXPECT_EQ(texture->address(), 0u);
    material.bind();
    EXPECT_EQ(vec4Uniform("FirstConditionals"), glm::vec4(0, 0, 0, 0));
    material.unbind();
}

// bind returns early when the material is already the current one, so uniforms are written only on
// a change of material.
TEST_F(MaterialTest, BindingTheCurrentMaterialAgainDoesNothing) {
    Material material("Twice", writeImage("twice.png"));
    material.bind();
    ASSERT_EQ(Material::current(), &material);
    // A value changed behind the material's back survives a second bind of the same material.
    glUniform4f(glGetUniformLocation(id(), "FirstConditionals"), 9, 9, 9, 9);
    material.bind();
    EXPECT_EQ(vec4Uniform("FirstConditionals"), glm::vec4(9));
    // Resets the current material, so the next bind writes the uniforms again and replaces the 9s.
    material.unbind();
    EXPECT_EQ(Material::current(), nullptr);
    material.bind();
    EXPECT_EQ(vec4Uniform("FirstConditionals"), glm::vec4(1, 0, 0, 0));
    material.unbind();
}

TEST_F(MaterialTest, ProgramWithoutTheUniformsIsLeftAlone) {
    // With no program in use any glUniform call raises GL_INVALID_OPERATION, so the error check
    // below shows whether bind still tried to write.
    program->unbind();
    Material material("NoProgram", writeImage("no_program.png"));
    material.bind();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    material.unbind();
}

// The manager builds and loads the material itself and returns a handle; the same object must be
// reachable through that handle and by name.
TEST_F(MaterialTest, AddMaterialRegistersUnderTypeThree) {
    Engine::test::CaptureStdout quiet;
    const Engine::Handle handle = resources->addMaterial("Registered", writeImage("registered.png"));
    EXPECT_EQ(handle.type(), 3u);
    Material* material = resources->get<Material>(handle);
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->name(), "Registered");
    EXPECT_TRUE(material->isLoaded());
    EXPECT_EQ(resources->findByName<Material>("Registered"), material);
}

} // namespace
