#pragma once
// Material: a named set of up to ten texture slots plus the physically based shading values of a
// surface. Binding a material puts its textures on fixed texture units and its values, with flags
// telling which slots hold a usable texture, into the current shader program's uniforms. Every
// material also owns one entry of `Material::materialList`, the array the lighting passes receive
// as "materials" and index with the material id written into the geometry buffer.
//
// Textures are shared between materials (looked up by file name in the resource manager) and
// counted: a material's load raises the use count of each of its textures and loads those not
// loaded; its unload lowers them and unloads a texture nobody uses any more.
//
// Main thread only; the GL context must be current when a material is created, loaded, unloaded
// or bound.

#include "resources/EngineResource.h"

#include <glm/mat3x3.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Engine {

class Texture;

/// The ten texture slots of a material.
enum class MaterialComponentType : std::uint32_t {
    Diffuse = 0,
    Normal = 1,
    Glow = 2,
    Specular = 3,
    AO = 4,
    Metalness = 5,
    Smoothness = 6,
    Reflection = 7,
    Refraction = 8,
    Heightmap = 9,
};
inline constexpr std::uint32_t MATERIAL_COMPONENT_COUNT = 10;

/// The sampler uniform of a slot ("DiffuseTexture", ...).
[[nodiscard]] const char* materialSamplerName(MaterialComponentType slot);
/// The texture units a slot binds, in order: its sampler's unit, and for reflection (7, 8) and
/// refraction (9, 10) the unit of the 2D map that weights them.
struct MaterialTextureUnits {
    std::array<std::uint32_t, 2> units{};
    std::size_t count = 0;
    [[nodiscard]] const std::uint32_t* begin() const { return units.data(); }
    [[nodiscard]] const std::uint32_t* end() const { return units.data() + count; }
    [[nodiscard]] std::size_t size() const { return count; }
};
[[nodiscard]] MaterialTextureUnits materialTextureUnits(MaterialComponentType slot);

/// One occupied slot: a texture (owned by the resource manager) and the slot it fills.
class MaterialComponent {
public:
    MaterialComponent(Texture* texture, MaterialComponentType slot);
    virtual ~MaterialComponent() = default;
    MaterialComponent(const MaterialComponent&) = delete; // owned by one material
    MaterialComponent& operator=(const MaterialComponent&) = delete;

    /**
     * @brief Binds the texture to the slot's unit (through the render manager's cache) and sets
     * the slot's sampler uniform, when the current program has it, to that unit. Reflection and
     * refraction also bind the renderer's white texture as their map on the second unit.
     * @param data the material's data vector; left unchanged.
     */
    virtual void bind(glm::vec4& data);
    /// Does nothing.
    virtual void unbind() {}

    [[nodiscard]] Texture* texture() const { return m_Texture; }
    [[nodiscard]] MaterialComponentType type() const { return m_Slot; }

private:
    Texture* m_Texture;
    MaterialComponentType m_Slot;
};

class Material final : public BindableResource {
public:
    /// Lowest and highest value of smoothness, ambient occlusion and metalness.
    static constexpr float MIN_FACTOR = 0.001f;
    static constexpr float MAX_FACTOR = 0.999f;

    /// The materials the lighting shaders address (the size of their "materials" array); a
    /// material created beyond them shades as one of them.
    static constexpr std::size_t MAX_MATERIALS = 255;

    /**
     * @brief One entry per material ever created, in creation order, never shrinking:
     * (packed F0, smoothness, specular model, diffuse model). The lighting shaders address at
     * most MAX_MATERIALS entries.
     * @note Main thread only.
     */
    static inline std::vector<glm::vec4> materialList;

    /// Anisotropic filtering given to material textures as they join a material: 0 for the
    /// largest the context offers, otherwise this many samples (at least 1, at most the largest).
    /// Software rasterisers pay for every extra sample in full. Main thread only.
    static inline float textureAnisotropy = 0.0f;

    /// The map bound beside a reflection or refraction picture: plain white, so that the whole
    /// surface reflects (refracts). The renderer sets its white placeholder here at set-up and
    /// clears it when it deletes it. Main thread only.
    static void setPlainMap(const Texture* texture) { s_PlainMap = texture; }
    [[nodiscard]] static const Texture* plainMap() { return s_PlainMap; }

    /// The material bound last through `bind` and not unbound since (null when none).
    [[nodiscard]] static Material* current() { return s_Current; }
    /// Forgets the current material, so that its next `bind` runs again: after its textures'
    /// units or the program's uniforms were changed behind it.
    static void forgetCurrent() { s_Current = nullptr; }

    /**
     * @brief Builds and loads a material from up to four texture files. Each non-empty name
     * takes the registered texture of that name or makes (and registers) one from the file: the
     * diffuse one mipmapped as GL_SRGB8_ALPHA8, the others without mipmaps as GL_RGBA8. Empty
     * names leave their slot empty.
     */
    Material(const std::string& name, const std::string& diffuse, const std::string& normal = "",
             const std::string& glow = "", const std::string& specular = "");
    /// Deletes the slot components (not their textures); prints nothing.
    ~Material() override;

    /// Raises each texture's use count, loads textures not loaded, prints "(Material) : <name> -
    /// loaded.". Nothing when already loaded.
    void load() override;
    /// Only when loaded and the material's own use count is 0: lowers each texture's use count,
    /// unloads textures that reach 0, prints "(Material) : <name> - unloaded.".
    void unload() override;
    /// Makes this the current material and runs the bind functor, unless it already is current
    /// (then nothing happens).
    void bind() override;
    /// Runs the current material's unbind functor and clears the current material.
    void unbind() override;

    /**
     * @brief Fills an empty slot with `texture` (null is ignored; an occupied slot keeps its
     * component). The texture is bound, and given `textureAnisotropy` when the context has
     * anisotropic filtering.
     */
    void addMaterialComponent(Texture* texture, MaterialComponentType slot);
    /// The component of a slot, or null.
    [[nodiscard]] MaterialComponent* getComponent(MaterialComponentType slot) const;

    /// Clamped to [0.001, 0.999]; each rewrites the material's materialList entry.
    void setSmoothness(float value);
    void setAO(float value);
    void setMetalness(float value);
    void setShadeless(bool value);
    void setF0(float r, float g, float b);
    void setGlow(float value);
    void setSpecularModel(std::uint32_t model);
    void setDiffuseModel(std::uint32_t model);
    /// Cut-out: pixels whose base colour alpha lies below `value` are not drawn (0, the default:
    /// every pixel is); clamped to [0, 1].
    void setAlphaCutoff(float value);
    /// Drawn from both sides, the back side with its normal turned towards the viewer (glTF's
    /// double-sided materials); by default back faces are culled.
    void setDoubleSided(bool value);
    /// The affine map of texture coordinates the material's textures are read through (glTF's
    /// texture transform, in the engine's coordinates); the identity by default.
    void setUVTransform(const glm::mat3& transform);

    [[nodiscard]] float smoothness() const;
    [[nodiscard]] float ao() const;
    [[nodiscard]] float metalness() const;
    [[nodiscard]] bool shadeless() const;
    [[nodiscard]] const glm::vec3& F0() const;
    [[nodiscard]] float glow() const;
    [[nodiscard]] std::uint32_t specularModel() const;
    [[nodiscard]] std::uint32_t diffuseModel() const;
    [[nodiscard]] float alphaCutoff() const;
    [[nodiscard]] bool doubleSided() const;
    [[nodiscard]] const glm::mat3& uvTransform() const;
    /// Index of this material's materialList entry.
    [[nodiscard]] std::uint32_t id() const;

    /// (R x 65536 + G x 256 + B) / 16777216 with each channel truncated to 8 bits of c x 255.
    [[nodiscard]] static float packF0(const glm::vec3& f0);

private:
    friend struct DefaultMaterialBindFunctor;
    static inline Material* s_Current = nullptr;
    // Whether a double-sided material turned culling off since a one-sided one was bound; only
    // then does a one-sided material turn it back on (a pass may draw with culling off).
    static inline bool s_CullingLifted = false;
    static inline const Texture* s_PlainMap = nullptr;
    void writeListEntry();

    struct impl;
    std::unique_ptr<impl> m_i;
};

/// Sets the slot flags, binds every usable component and uploads the material's uniforms.
struct DefaultMaterialBindFunctor {
    Material* material;
    void operator()() const;
};
/// Does nothing.
struct DefaultMaterialUnbindFunctor {
    Material* material;
    void operator()() const {}
};

} // namespace Engine
