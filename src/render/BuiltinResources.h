#pragma once
// BuiltinResources: what the renderer makes for itself at set-up besides programs and targets:
// the built-in meshes, the white and black placeholder textures, the BRDF lookup table, the SSAO
// noise and the SMAA lookup textures. Main thread only; the GL context must be current for
// `create`, `generateBRDFLookupTable`, `release` and destruction.

#include <glm/vec3.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace Engine {
class Mesh;
class ShaderP;
class Texture;
} // namespace Engine

namespace Engine::epriv {

class GLStateCache;
class FullscreenTriangle;

/// The built-in meshes, in the order set-up creates them.
enum class BuiltinMesh : std::uint32_t { Cube = 0, Icosphere, Cylinder, Cone, FontPlane, Plane };
inline constexpr std::uint32_t BUILTIN_MESH_COUNT = 6;

class BuiltinResources final {
public:
    static constexpr unsigned BRDF_LUT_SIZE = 512;
    static constexpr int BRDF_LUT_SAMPLES = 256; ///< at most shaders::BRDF_MAX_SAMPLES
    static constexpr unsigned SSAO_NOISE_SIZE = 16;

    BuiltinResources();
    ~BuiltinResources();
    BuiltinResources(const BuiltinResources&) = delete; // owns GL objects
    BuiltinResources& operator=(const BuiltinResources&) = delete;

    /// Makes the meshes, the placeholder textures, the (empty) BRDF texture (registered with the
    /// resource manager when there is one), the SSAO noise and the SMAA textures.
    void create(GLStateCache& cache);
    /**
     * @brief Renders the split-sum BRDF table (scale and bias per (NdotV, roughness)) into the
     * lookup texture with `program` ("BRDF_Precompute_CookTorrance") over `triangle`.
     */
    void generateBRDFLookupTable(GLStateCache& cache, ShaderP& program, FullscreenTriangle& triangle);
    /// Whether `generateBRDFLookupTable` has filled the lookup texture since `create`.
    [[nodiscard]] bool brdfLookupTableGenerated() const { return m_BRDFGenerated; }
    /// Deletes everything it made but the registered BRDF texture, which its owner deletes.
    void release();

    [[nodiscard]] Mesh* mesh(BuiltinMesh which) const;
    [[nodiscard]] Texture* whiteTexture() const { return m_WhiteTexture.get(); }
    [[nodiscard]] Texture* blackTexture() const { return m_BlackTexture.get(); }
    /// The BRDF lookup texture (registered with, and owned by, the resource manager).
    [[nodiscard]] Texture* brdfLookupTexture() const { return m_BRDFLookupTexture; }
    [[nodiscard]] std::uint32_t smaaAreaTexture() const { return m_SMAAAreaTexture; }
    [[nodiscard]] std::uint32_t smaaSearchTexture() const { return m_SMAASearchTexture; }
    [[nodiscard]] std::uint32_t ssaoNoiseTexture() const { return m_SSAONoiseTexture; }
    /// The SSAO noise as uploaded: 16 x 16 texels of (x, y, 0), row by row.
    [[nodiscard]] const std::vector<glm::vec3>& ssaoNoise() const { return m_SSAONoise; }

private:
    void createMeshes();
    void createTextures();
    void createSSAONoise(GLStateCache& cache);
    void createSMAATextures(GLStateCache& cache);

    GLStateCache* m_Cache = nullptr;
    std::array<std::unique_ptr<Mesh>, BUILTIN_MESH_COUNT> m_Meshes;
    std::unique_ptr<Texture> m_WhiteTexture;
    std::unique_ptr<Texture> m_BlackTexture;
    Texture* m_BRDFLookupTexture = nullptr;
    // Owns the lookup texture only when no resource manager exists to take it.
    std::unique_ptr<Texture> m_UnregisteredBRDFTexture;
    bool m_BRDFGenerated = false;
    std::vector<glm::vec3> m_SSAONoise;
    std::uint32_t m_SSAONoiseTexture = 0;
    std::uint32_t m_SMAAAreaTexture = 0;
    std::uint32_t m_SMAASearchTexture = 0;
};

} // namespace Engine::epriv
