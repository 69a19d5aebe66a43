#pragma once
// TiledLightingPass: every point, spot and rod light of a scene added into the `Lighting`
// target in one full-screen draw. Each frame the drawn lights (the same the volume pass would
// draw) are binned on the CPU into screen tiles of TiledLightCulling::TILE_SIZE pixels; their
// data and the tiles' lists go to the GPU in two buffer textures, and the tiled light fragment
// shades each pixel with its tile's lights only, reading the G-buffer once. The program is
// compiled for what the frame allows: the materials' one pair of reflectance models, only
// point lights, one attenuation model (a CPU rasteriser runs every branch). It replaces one
// draw per light volume, which costs a CPU rasteriser a full-screen pass for every volume that
// holds the camera.
//
// Before binning, a small pass writes each tile's nearest and farthest depth (one fragment per
// tile) and the CPU reads them back, so that a tile lists only the lights whose sphere reaches
// the depths it shows. On a software rasteriser every listed light costs each pixel of the tile
// its full shading (masked lanes still run), so this depth culling decides the pass's cost.
//
// Needs GLSL 140 (buffer textures, texelFetch); `available` says whether it can draw. Owns its
// programs, buffers and textures; main thread only, the GL context current for `draw`,
// `reset` and destruction.

#include "render/TiledLightCulling.h"
#include "render/passes/LightingPass.h"
#include "render/passes/PassDeclaration.h"
#include "render/shaders/ShaderLibrary.h"

#include <glm/vec3.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class Camera;
class ComponentCamera;

namespace Engine {
class Scene;
class Shader;
class ShaderP;
} // namespace Engine

namespace Engine::epriv {

class GLStateCache;
class Renderer;
struct FrameContext;

class TiledLightingPass final {
public:
    /// Texture units of the light texels and the tile lists (after the G-buffer's 0 to 4).
    static constexpr std::uint32_t LIGHT_TEXELS_UNIT = 5;
    static constexpr std::uint32_t TILE_LISTS_UNIT = 6;

    /// The tile depth ranges: the G-buffer's depth on unit 3 into the pass's own one-texel-per-
    /// tile target (bound by the pass), opaque, at the tile grid's size.
    static constexpr PassDeclaration tileDepths{"Tile depth ranges",
                                                {PassInput::of(3, GBufferType::Depth, "gDepthMap")},
                                                PassTarget::bound(),
                                                PassViewport::Target,
                                                screenState(CHANNELS_RGBA),
                                                ClearNothing};
    /// The lights: the G-buffer as every light shader reads it, the light texels and the tile
    /// lists (buffer textures the pass fills and binds), added like every light.
    static constexpr PassDeclaration declaration{
        "Tiled lights",
        LIGHT_INPUTS.with(PassInput::owned(LIGHT_TEXELS_UNIT, "LightTexels"))
            .with(PassInput::owned(TILE_LISTS_UNIT, "TileLists")),
        LightingPass::declaration.target,
        PassViewport::Full,
        LIGHT_STATE,
        ClearNothing};

    TiledLightingPass();
    ~TiledLightingPass();
    TiledLightingPass(const TiledLightingPass&) = delete; // owns GL objects
    TiledLightingPass& operator=(const TiledLightingPass&) = delete;

    /// Whether the context's GLSL version runs the tiled fragment.
    [[nodiscard]] static bool available(int glslVersion) { return glslVersion >= 140; }

    /**
     * @brief Adds the point, spot and rod lights of the frame's scene seen by its camera into
     * the `Lighting` target as `declaration` says; leaves that target bound with the light
     * state. Uses the renderer's full-screen vertex stage (`shaders()[0]`), screen triangle and
     * gamma; light positions are taken relative to the frame's camera position.
     * @return false when the tiled program could not be built: nothing was drawn.
     */
    bool draw(FrameContext& frame);

    /// Releases the GL objects (they are made again on the next draw).
    void reset();

    /// The window's context was made again: the framebuffer, which contexts do not share, is
    /// given back as the geometry buffer's are, and a new one is made on the next draw.
    void onContextCreated();

    /// The binning of the last draw (for tests).
    [[nodiscard]] const TiledLightCulling& culling() const { return m_Culling; }

private:
    /// The program for `variant`, built the first time it is asked for; the general program
    /// when the variant does not link; null when neither does.
    ShaderP* program(Renderer& renderer, const shaders::TiledLightVariant& variant);
    /// Each tile's view depth range into the binning; false when the range pass is unavailable.
    bool measureTileDepths(FrameContext& frame, const ComponentCamera& lens);
    void upload(GLStateCache& cache);

    /// A program of the tiled fragment with what its key fixes compiled in.
    struct Variant {
        shaders::TiledLightVariant key;
        std::unique_ptr<Shader> fragment;
        std::unique_ptr<ShaderP> program;
    };

    TiledLightCulling m_Culling;
    std::vector<Variant> m_Variants; // the general program first
    bool m_PointLightsOnly = true;   // of the lights binned this frame
    int m_AttenuationModel = -2;     // of the lights binned this frame: -2 none yet, -1 several
    std::uint32_t m_LightBuffer = 0;
    std::uint32_t m_LightTexture = 0;
    std::uint32_t m_ListBuffer = 0;
    std::uint32_t m_ListTexture = 0;
    std::size_t m_LightBytes = 0; ///< bytes of storage of m_LightBuffer
    std::size_t m_ListBytes = 0;  ///< bytes of storage of m_ListBuffer

    std::unique_ptr<Shader> m_DepthFragment;
    std::unique_ptr<ShaderP> m_DepthProgram;
    std::uint32_t m_DepthTexture = 0;     ///< RG32F, one texel per tile
    std::uint32_t m_DepthFramebuffer = 0;
    unsigned m_DepthWidth = 0;
    unsigned m_DepthHeight = 0;
    std::vector<float> m_DepthTexels;      ///< read back: (nearest, farthest) window depth per tile
    std::vector<glm::vec2> m_TileDepths;   ///< the same as view depths
};

} // namespace Engine::epriv
