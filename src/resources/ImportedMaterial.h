#pragma once
// ImportedMaterial: a model file's own material as the engine's Material can show it, read from
// Assimp's material properties on any thread, then made into textures and values on the main
// thread (applyTo).
//
// What is read: the base colour factor and texture (glTF's base colour, else the diffuse colour
// and texture of OBJ's Kd/map_Kd, FBX, Collada, ...), baked into one sRGB texture; metallic and
// roughness factors and glTF's metallic-roughness texture (blue = metal, green = roughness),
// or a shininess exponent (OBJ's Ns) turned into smoothness; the normal map with its scale
// (OBJ's map_bump counts when its pixels are a normal map rather than a height map); occlusion
// (red); emissive factor and texture as glow; the specular texture; glTF's alpha mode and cut-off
// (drawn as cut-out); double-sided materials (Assimp's two-sided flag); the base colour
// texture's KHR_texture_transform.
// Textures come from beside the model file or from the file itself (embedded images), decoded
// through the checked image reader. One that cannot be found or read leaves its slot empty and
// adds one line to `problems` naming it.

#include <glm/mat3x3.hpp>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct aiMaterial;
struct aiScene;

namespace Engine {
class Material;
class ResourceManager;
} // namespace Engine

namespace Engine::epriv {

/// Decoded RGBA pixels, rows top first; empty when there is none.
struct ImportedImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;
    [[nodiscard]] bool empty() const { return rgba.empty(); }
};

struct ImportedMaterial {
    std::string name;
    /// Base colour times the file's base colour factor (sRGB); a 2 x 2 image of the factor
    /// when the file names no texture.
    ImportedImage diffuse;
    ImportedImage normal;     ///< tangent-space normals with the file's scale baked in (linear)
    ImportedImage metalnessMap;  ///< metalness in red (linear), multiplied by `metalness`
    ImportedImage smoothnessMap; ///< smoothness in red (linear), multiplied by `smoothness`
    ImportedImage occlusion;  ///< ambient occlusion in red (linear)
    ImportedImage glow;       ///< emission's brightness in red (linear)
    ImportedImage specular;   ///< specular intensity in red (linear)
    float metalness = 0.0f;
    float smoothness = 0.5f;
    float glowValue = 0.0f;      ///< emission's brightness without an emissive texture
    float alphaCutoff = 0.0f;    ///< above 0: the file asks for cut-out at that alpha
    bool doubleSided = false;    ///< the file asks for both sides to be drawn
    /// The base colour texture's transform (glTF's KHR_texture_transform) in the engine's
    /// texture coordinates, for all of the material's textures; the identity when none.
    glm::mat3 uvTransform{1.0f};
    std::vector<std::string> problems; ///< one line per texture that could not be used

    /// Decoded texture files, by resolved path or embedded name, shared by one file's materials.
    using ImageCache = std::map<std::string, ImportedImage>;

    /**
     * @brief Reads `material` of `scene`, imported from `modelFile` (textures are looked for
     * beside it).
     */
    [[nodiscard]] static ImportedMaterial read(const aiScene& scene, const aiMaterial& material,
                                               const std::string& modelFile, ImageCache& cache);

    /**
     * @brief Gives `material` the textures (registered in `resources`, named after
     * `textureName` and the slot) and values read. Main thread, GL current.
     */
    void applyTo(Material& material, ResourceManager& resources, const std::string& textureName) const;
};

} // namespace Engine::epriv
