#pragma once
// A small software rasteriser for looking at the assets without a GPU: perspective-correct,
// depth-buffered triangles with mipmapped textures, tangent-space normal maps, one point-light
// model and the engine's alpha blending (source alpha over, depth written even where clear).
// The preview tool and the icon of the data set draw with it.

#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "Image.h"
#include "MeshPreparation.h"

namespace Engine::tools {

/// A texture with its mipmap levels, level 0 first.
struct MipImage {
    std::vector<Image> levels;
    [[nodiscard]] bool empty() const { return levels.empty(); }
    /// Builds the chain by box filtering.
    static MipImage fromImage(const Image& image);
    /// Trilinear-free lookup: bilinear in the level chosen by lod (wrapping).
    [[nodiscard]] glm::vec4 sample(glm::vec2 uv, float lod) const;
};

struct PointLight {
    glm::vec3 position{0.0f};
    glm::vec3 colour{1.0f};
    glm::vec3 attenuation{1.0f, 0.14f, 0.07f}; ///< constant, linear, quadratic
};

struct DrawItem {
    const PreparedMesh* mesh = nullptr;
    glm::mat4 model{1.0f};
    const MipImage* diffuse = nullptr;
    const MipImage* normal = nullptr; ///< two-channel compressed layout
    const MipImage* glow = nullptr;
    glm::vec4 objectColour{1.0f};
    bool shadeless = false;
    float glowAmount = 0.0f;
    bool depthTest = true;
    bool depthWrite = true;
};

class SoftwareRenderer {
public:
    SoftwareRenderer(int width, int height);

    void clear(const glm::vec4& colour);
    /// Clears depth and starts from a copy of background (of the renderer's size).
    void clear(const Image& background);
    void setCamera(const glm::mat4& view, const glm::mat4& projection);
    void setLights(std::vector<PointLight> lights, glm::vec3 ambient);
    /// Draws the mesh: back faces (clockwise on screen) are culled, as the engine does.
    void draw(const DrawItem& item);

    /// The colour buffer, alpha forced to 1.
    [[nodiscard]] Image image() const;

private:
    struct ClipVertex {
        glm::vec4 clip;
        glm::vec3 world;
        glm::vec2 uv;
        glm::vec3 normal, tangent, binormal;
    };
    void rasterise(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c, const DrawItem& item);
    [[nodiscard]] glm::vec4 shade(const DrawItem& item, const glm::vec3& world, const glm::vec2& uv, float lod,
                                  const glm::vec3& n, const glm::vec3& t, const glm::vec3& b) const;

    int width, height;
    std::vector<glm::vec4> colour;
    std::vector<float> depth;
    glm::mat4 view{1.0f}, projection{1.0f};
    std::vector<PointLight> lights;
    glm::vec3 ambient{0.05f};
};

} // namespace Engine::tools
