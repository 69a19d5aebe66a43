/*
 * Turns texture files and shading values into what the geometry and lighting shaders read.
 * Construction finds or creates the textures, fills the slots, claims an entry in the shared
 * `materialList` and loads, so a GL context must already be current. Binding goes through the
 * static current-material pointer to the bind functor, which binds each usable slot's texture and
 * uploads flags and values to the program in use. Setters change only the stored values and the
 * list entry, so uniforms follow at the next bind that really runs. Texture units come from a
 * table built at compile time from the sampler names.
 */
#include "resources/Material.h"

#include "core/EngineGlobals.h"
#include "gl/GLExtensions.h"
#include "gl/GLProgram.h"
#include "gl/GLStateCache.h"
#include "resources/GeometrySamplers.h"
#include "resources/ResourceManager.h"
#include "resources/Texture.h"

#include <GL/glew.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <iostream>

namespace Engine {

namespace {

// Indexed by the numeric value of MaterialComponentType, so the order here must match the enum;
// the unit table below is derived from these names too.
constexpr std::array<const char*, MATERIAL_COMPONENT_COUNT> SAMPLER_NAMES = {
    "DiffuseTexture",    "NormalTexture",     "GlowTexture",       "SpecularTexture", "AOTexture",
    "MetalnessTexture",  "SmoothnessTexture", "ReflectionTexture", "RefractionTexture", "HeightmapTexture",
};

// Keeps factors off the exact ends: 0 is stored as 0.001 and 1 as 0.999.
float clampFactor(float value) { return std::clamp(value, Material::MIN_FACTOR, Material::MAX_FACTOR); }

// Takes a zero-based unit. It goes through the state cache when there is one, so that the cache's
// record of the active unit stays true; only the direct GL call needs the GL_TEXTURE0 offset.
void setActiveUnit(std::uint32_t unit) {
    if (auto* cache = epriv::GLStateCache::current()) cache->setActiveTexture(unit);
    else glActiveTexture(GL_TEXTURE0 + unit);
}

// The location of `uniform` in the current program, -1 when the program lacks it.
GLint location(const char* uniform) { return getUniformLocation(uniform); }

// Whether the first level of the texture's first image holds block-compressed data.
bool firstLevelCompressed(const Texture& texture) {
    // Without image data to inspect, the texture's own compressed flag decides alone.
    const auto& images = texture.images();
    if (images.empty() || images.front().levels.empty()) return texture.compressed();
    return images.front().levels.front().compressedSize > 0 || texture.compressed();
}

// The texture registered as `file`, or a new one made from the file and registered.
Texture* textureFromFile(const std::string& file, bool diffuse) {
    ResourceManager* resources = epriv::Core::resourceManager;
    if (resources == nullptr) {
        std::cout << "(Material) : texture " << file << " skipped: no resource manager to own it." << std::endl;
        return nullptr;
    }
    // A registered texture is returned with the format it was created with; `diffuse` only matters
    // for a new one, where it selects mipmaps and sRGB storage.
    if (Texture* existing = resources->getTexture(file)) return existing;
    auto* texture = diffuse ? new Texture(file, true, GL_SRGB8_ALPHA8, GL_TEXTURE_2D)
                            : new Texture(file, false, GL_RGBA8, GL_TEXTURE_2D);
    if (resources->addTexture(texture).null()) {
        // The handle table is full: nobody would own the texture.
        std::cout << "(Material) : texture " << file << " could not be registered." << std::endl;
        // Registration failed, so ownership never passed on and the texture is freed here; the
        // caller gets null and the slot stays empty.
        delete texture;
        return nullptr;
    }
    return texture;
}

} // namespace

const char* materialSamplerName(MaterialComponentType slot) {
    // `at` throws std::out_of_range for a value beyond the ten slots instead of reading past the
    // table.
    return SAMPLER_NAMES.at(static_cast<std::size_t>(slot));
}

namespace {

// The units of each slot, from the geometry programs' sampler table: the slot's own sampler, and
// for reflection and refraction the 2D map that weights what they add.
constexpr std::array<MaterialTextureUnits, MATERIAL_COMPONENT_COUNT> SLOT_UNITS = [] {
    std::array<MaterialTextureUnits, MATERIAL_COMPONENT_COUNT> table{};
    for (std::size_t slot = 0; slot < table.size(); ++slot) {
        // For slots with one unit, `units[1]` stays 0 and means nothing; readers must respect
        // `count`.
        table[slot].units[0] = epriv::geometrySamplerUnit(SAMPLER_NAMES[slot]);
        table[slot].count = 1;
    }
    table[static_cast<std::size_t>(MaterialComponentType::Reflection)].units[1] =
        epriv::geometrySamplerUnit("ReflectionTextureMap");
    table[static_cast<std::size_t>(MaterialComponentType::Reflection)].count = 2;
    table[static_cast<std::size_t>(MaterialComponentType::Refraction)].units[1] =
        epriv::geometrySamplerUnit("RefractionTextureMap");
    table[static_cast<std::size_t>(MaterialComponentType::Refraction)].count = 2;
    return table;
}();

} // namespace

MaterialTextureUnits materialTextureUnits(MaterialComponentType slot) {
    return SLOT_UNITS.at(static_cast<std::size_t>(slot));
}

// -------------------------------------------------------------------------------------------------
// MaterialComponent
// -------------------------------------------------------------------------------------------------

MaterialComponent::MaterialComponent(Texture* texture, MaterialComponentType slot) : m_Texture(texture), m_Slot(slot) {}

// Needs a non-null texture, which the bind functor checks first. The unit is activated before the
// texture is bound because GL binds to whichever unit is active. The sampler uniform is set on
// each call since uniform values belong to a program, not to the context.
void MaterialComponent::bind(glm::vec4&) {
    const MaterialTextureUnits units = materialTextureUnits(m_Slot);
    // The slot's sampler reads the texture on its own unit.
    setActiveUnit(units.units[0]);
    m_Texture->bind();
    if (const GLint samplerLocation = location(materialSamplerName(m_Slot)); samplerLocation != -1)
        glUniform1i(samplerLocation, static_cast<GLint>(units.units[0]));
    if (units.size() < 2) return;
    // A material holds one picture per slot, so the map of a reflection or refraction is plain
    // white: the whole surface reflects (refracts).
    setActiveUnit(units.units[1]);
    // With no plain map set, the slot's own texture serves as the map.
    const Texture* map = Material::plainMap() ? Material::plainMap() : m_Texture;
    map->bind();
}

// -------------------------------------------------------------------------------------------------
// Material
// -------------------------------------------------------------------------------------------------

struct Material::impl {
    // Indexed by slot, null where empty. The components are owned here, the textures they point to
    // are not.
    std::array<std::unique_ptr<MaterialComponent>, MATERIAL_COMPONENT_COUNT> components;
    std::uint32_t diffuseModel = 1;
    std::uint32_t specularModel = 3;
    bool shadeless = false;
    glm::vec3 F0{0.04f, 0.04f, 0.04f};
    float glow = 0.0f;
    float ao = 1.0f;
    float metalness = 0.0f;
    float smoothness = 0.9f;
    float alphaCutoff = 0.0f;
    bool doubleSided = false;
    glm::mat3 uvTransform{1.0f};
    std::uint32_t id = 0;
};

Material::Material(const std::string& materialName, const std::string& diffuse, const std::string& normal,
                   const std::string& glowFile, const std::string& specular)
    : BindableResource(materialName), m_i(std::make_unique<impl>()) {
    // The order matters: index i is cast to the slot below, giving Diffuse, Normal, Glow,
    // Specular, and index 0 alone is loaded as sRGB.
    const std::array<const std::string*, 4> files = {&diffuse, &normal, &glowFile, &specular};
    std::array<Texture*, 4> textures{};
    for (std::size_t i = 0; i < files.size(); ++i)
        if (!files[i]->empty()) textures[i] = textureFromFile(*files[i], i == 0);
    for (std::size_t i = 0; i < textures.size(); ++i)
        addMaterialComponent(textures[i], static_cast<MaterialComponentType>(i));

    // These go straight to the members. A setter would call writeListEntry while `id` is still 0,
    // which in a non-empty list is another material's entry.
    m_i->specularModel = 3;
    m_i->diffuseModel = 1;
    m_i->shadeless = false;
    m_i->glow = 0.0f;
    // The id is the list size before the append: with three materials present, this one gets id 3
    // and the list grows to four. Entries are not removed, so the index stays valid.
    m_i->id = static_cast<std::uint32_t>(materialList.size());
    materialList.emplace_back(0.0f);

    setSmoothness(0.9f);
    setAO(1.0f);
    setMetalness(0.0f);
    m_i->F0 = glm::vec3(0.04f);
    // F0 was assigned without its setter, so the entry is written once more to include it.
    writeListEntry();

    // Runs after the slots are filled, because loading counts and loads only the textures already
    // in them.
    load();
    // Both functors keep a raw pointer to this material, so it must stay at this address while
    // they can run.
    setCustomBindFunctor(DefaultMaterialBindFunctor{this});
    setCustomUnbindFunctor(DefaultMaterialUnbindFunctor{this});
}

// Without this the pointer would dangle, and a new material allocated at the same address would
// look already bound. The list entry stays, as removing it would shift later ids.
Material::~Material() {
    if (s_Current == this) s_Current = nullptr;
}

void Material::load() {
    if (isLoaded()) return;
    for (const auto& component : m_i->components) {
        if (!component || component->texture() == nullptr) continue;
        Texture& texture = *component->texture();
        // Counted per slot: a texture filling two slots is raised twice here and lowered twice in
        // `unload`.
        texture.incrementUseCount();
        if (!texture.isLoaded() && texture.useCount() > 0) texture.load();
    }
    std::cout << "(Material) ";
    EngineResource::load();
}

void Material::unload() {
    if (!isLoaded() || useCount() != 0) return;
    for (const auto& component : m_i->components) {
        if (!component || component->texture() == nullptr) continue;
        Texture& texture = *component->texture();
        // Keeps the count from dropping below zero.
        if (texture.useCount() > 0) {
            texture.decrementUseCount();
            if (texture.useCount() == 0 && texture.isLoaded()) texture.unload();
        }
    }
    std::cout << "(Material) ";
    EngineResource::unload();
}

void Material::bind() {
    // A repeated bind uploads nothing, even if the shader program or a value changed in between;
    // `forgetCurrent` or `unbind` is needed first.
    if (s_Current == this) return;
    s_Current = this;
    BindableResource::bind();
}

void Material::unbind() {
    if (Material* current = s_Current) {
        // Acts on the current material, which need not be the one `unbind` was called on. The
        // qualified call reaches the base version and so avoids calling this override again.
        current->BindableResource::unbind();
        s_Current = nullptr;
    }
}

void Material::addMaterialComponent(Texture* texture, MaterialComponentType slot) {
    auto& component = m_i->components.at(static_cast<std::size_t>(slot));
    if (component || texture == nullptr) return;
    component = std::make_unique<MaterialComponent>(texture, slot);
    // glTexParameterf works on the texture bound to the target, so the bind has to come first.
    texture->bind();
    const epriv::GLContextFacts facts = epriv::currentGLContextFacts();
    if (texture->address() != 0 && epriv::hasAnisotropicFiltering(facts.extensions)) {
        const float largest = facts.maxAnisotropy;
        // With a largest value of 16, a setting of 0 gives 16, 4 gives 4, 32 gives 16 and 0.5
        // gives 1.
        const float wanted = textureAnisotropy > 0.0f ? textureAnisotropy : largest;
        glTexParameterf(texture->target(), GL_TEXTURE_MAX_ANISOTROPY, std::clamp(wanted, 1.0f, largest));
    }
}

MaterialComponent* Material::getComponent(MaterialComponentType slot) const {
    return m_i->components.at(static_cast<std::size_t>(slot)).get();
}

void Material::setSmoothness(float value) {
    m_i->smoothness = clampFactor(value);
    writeListEntry();
}
// Occlusion is not part of the list entry; it reaches shaders through MaterialBasePropertiesOne
// when the bind functor runs. The same holds for metalness and glow.
void Material::setAO(float value) {
    m_i->ao = clampFactor(value);
    writeListEntry();
}
void Material::setMetalness(float value) {
    m_i->metalness = clampFactor(value);
    writeListEntry();
}
void Material::setShadeless(bool value) {
    m_i->shadeless = value;
    writeListEntry();
}
// Not clamped, and `packF0` keeps only the low 8 bits, so channels belong in 0 to 1: 1.1 becomes
// 280, which wraps to 24.
void Material::setF0(float r, float g, float b) {
    m_i->F0 = glm::vec3(r, g, b);
    writeListEntry();
}
void Material::setGlow(float value) {
    m_i->glow = value;
    writeListEntry();
}
void Material::setSpecularModel(std::uint32_t model) {
    m_i->specularModel = model;
    writeListEntry();
}
void Material::setDiffuseModel(std::uint32_t model) {
    m_i->diffuseModel = model;
    writeListEntry();
}

float Material::smoothness() const { return m_i->smoothness; }
float Material::ao() const { return m_i->ao; }
float Material::metalness() const { return m_i->metalness; }
bool Material::shadeless() const { return m_i->shadeless; }
// Not in the list entry either, so nothing is rewritten; cut-off, sidedness and UV transform are
// uploaded by the bind functor alone.
void Material::setAlphaCutoff(float value) { m_i->alphaCutoff = std::clamp(value, 0.0f, 1.0f); }
void Material::setDoubleSided(bool value) { m_i->doubleSided = value; }
float Material::alphaCutoff() const { return m_i->alphaCutoff; }
bool Material::doubleSided() const { return m_i->doubleSided; }
void Material::setUVTransform(const glm::mat3& transform) { m_i->uvTransform = transform; }
const glm::mat3& Material::uvTransform() const { return m_i->uvTransform; }
const glm::vec3& Material::F0() const { return m_i->F0; }
float Material::glow() const { return m_i->glow; }
std::uint32_t Material::specularModel() const { return m_i->specularModel; }
std::uint32_t Material::diffuseModel() const { return m_i->diffuseModel; }
std::uint32_t Material::id() const { return m_i->id; }

float Material::packF0(const glm::vec3& f0) {
    // Each channel keeps 8 bits; the three bytes become the fraction of one float.
    const auto channel = [](float c) {
        // The signed step keeps negative input defined, since converting a negative float directly
        // to unsigned is not.
        return static_cast<std::uint32_t>(static_cast<std::int64_t>(c * 255.0f)) & 0xFFu;
    };
    // The default 0.04 gives 10.2, truncated to 10 per channel: 10 x 65536 + 10 x 256 + 10 =
    // 657930, which the division turns into about 0.0392.
    const std::uint32_t packed = (channel(f0.r) << 16) | (channel(f0.g) << 8) | channel(f0.b);
    // 24 bits fit a float's significand and the divisor is a power of two, so no bits are lost and
    // the result stays below 1.
    return static_cast<float>(static_cast<double>(packed) / 16777216.0);
}

void Material::writeListEntry() {
    // The entry exists from step 5 of construction on; earlier writes only set the members.
    if (m_i->id >= materialList.size()) return;
    materialList[m_i->id] = glm::vec4(packF0(m_i->F0), m_i->smoothness, static_cast<float>(m_i->specularModel),
                                      static_cast<float>(m_i->diffuseModel));
}

// -------------------------------------------------------------------------------------------------
// Bind functor
// -------------------------------------------------------------------------------------------------

void DefaultMaterialBindFunctor::operator()() const {
    // Flags start at 0, so an empty slot, or one whose texture has no address, is reported as
    // unusable.
    std::array<float, MATERIAL_COMPONENT_COUNT> flags{};
    glm::vec4 data(0.0f);
    for (std::uint32_t i = 0; i < MATERIAL_COMPONENT_COUNT; ++i) {
        MaterialComponent* component = material->getComponent(static_cast<MaterialComponentType>(i));
        if (component == nullptr) continue;
        Texture* texture = component->texture();
        if (texture == nullptr || texture->address() == 0) {
            component->unbind();
            continue;
        }
        flags[i] = 1.0f;
        // Replaces the 1 just set: 0.5 marks a normal map that is usable but block-compressed.
        if (i == static_cast<std::uint32_t>(MaterialComponentType::Normal) && firstLevelCompressed(*texture))
            flags[i] = 0.5f;
        component->bind(data);
    }

    if (const GLint l = location("MaterialDataA"); l != -1) glUniform4f(l, data.x, data.y, data.z, data.w);
    if (const GLint l = location("Shadeless"); l != -1) glUniform1i(l, material->shadeless() ? 1 : 0);
    if (const GLint l = location("MaterialUVTransformOffIdentity"); l != -1) {
        // Sent as the difference from the identity. GL starts uniforms at zero, so a program that
        // never received this one reads as having no transform.
        const glm::mat3 offIdentity = material->uvTransform() - glm::mat3(1.0f);
        glUniformMatrix3fv(l, 1, GL_FALSE, &offIdentity[0][0]);
    }
    if (const GLint l = location("MaterialSurface"); l != -1)
        glUniform2f(l, material->alphaCutoff(), material->doubleSided() ? 1.0f : 0.0f);
    // A double-sided material draws its back faces too; the next one-sided material, or the next
    // pass's state, culls them again.
    if (auto* cache = epriv::GLStateCache::current()) {
        // Example: a double-sided material turns culling off and sets the flag, the next one-sided
        // one turns it on and clears the flag, and further one-sided ones leave the state alone.
        // Without a state cache culling is not touched.
        if (material->doubleSided()) {
            cache->disable(epriv::GLCapability::CullFace);
            Material::s_CullingLifted = true;
        } else if (Material::s_CullingLifted) {
            cache->enable(epriv::GLCapability::CullFace);
            Material::s_CullingLifted = false;
        }
    }
    if (const GLint l = location("Material_F0AndID"); l != -1) {
        const glm::vec3& f0 = material->F0();
        glUniform4f(l, f0.r, f0.g, f0.b, static_cast<float>(material->id()));
    }
    if (const GLint l = location("MaterialBasePropertiesOne"); l != -1)
        glUniform4f(l, material->glow(), material->ao(), material->metalness(), material->smoothness());
    if (const GLint l = location("FirstConditionals"); l != -1) glUniform4f(l, flags[0], flags[1], flags[2], flags[3]);
    // Slot i sits in vector i / 4, component i % 4: Smoothness, slot 6, is the third component of
    // this one.
    if (const GLint l = location("SecondConditionals"); l != -1) glUniform4f(l, flags[4], flags[5], flags[6], flags[7]);
    if (const GLint l = location("ThirdConditionals"); l != -1) glUniform4f(l, flags[8], flags[9], 0.0f, 0.0f);
}

} // namespace Engine
