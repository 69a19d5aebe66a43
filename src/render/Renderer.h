#pragma once
// Renderer: the deferred renderer. It holds the render settings the game may change between
// frames, and owns what set-up (`init`) creates once the window and its context exist: the
// extension flags, the camera uniform buffer, the program table (RendererPrograms), the built-in
// meshes and textures (BuiltinResources), the screen quad and triangle, and the geometry buffer.
//
// `render` is the frame, read top to bottom: the table of its passes, each run when its condition
// holds. A pass is a unit in render/passes/: its declaration (PassDeclaration: inputs with their
// units and samplers, target, viewport, PassState, clears) and one `draw` given the frame's
// context (FrameContext).
//
// Main thread only; the GL context must be current for `init`, the window hooks, `render` and
// destruction (the RenderManager destroys the renderer before the window closes).

#include "gl/GLExtensions.h"
#include "render/BuiltinResources.h"
#include "render/ColorPipeline.h"
#include "render/DynamicResolution.h"
#include "render/FogSettings.h"
#include "render/InstanceBuffer.h"
#include "render/GpuPassProfiler.h"
#include "render/ImageBasedLightSettings.h"
#include "render/PostProcessSettings.h"
#include "render/RenderQuality.h"
#include "render/RendererPrograms.h"
#include "render/SMAASettings.h"
#include "render/passes/OverlayPass.h"

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Camera;
class SunLight;
class PointLight;

namespace Engine {
class Font;
class Scene;
class Shader;
class ShaderP;
class Material;
class Mesh;
class Texture;
class UniformBufferObject;
} // namespace Engine

namespace Engine::epriv {

class RenderManager;
class GBuffer;
class FullscreenQuad;
class FullscreenTriangle;
class SkyboxCube;
class TiledLightingPass;
class AmbientOcclusionPass;
class BloomChainPass;
struct FrameContext;
struct PassSize;
enum class GBufferType : unsigned;

/// `AntiAliasingAlgorithm`: 0 none, 1 FXAA, 2 SMAA.
enum class AntiAliasingAlgorithm : int { None = 0, FXAA = 1, SMAA = 2 };

/// How point, spot and rod lights are shaded: one volume draw per light, limited to the lit
/// pixels by the stencil; or all of them in one full-screen draw over screen tiles, each pixel
/// shading only its tile's lights (needs GLSL 140; volumes otherwise).
enum class LightShading { Volumes, Tiled };

class Renderer final {
public:
    /// Sets the defaults, reserves the text scratch and builds the overlay projection.
    Renderer(RenderManager& manager, unsigned width, unsigned height);
    /// Releases what set-up created, in the engine's teardown order (see `teardown`).
    ~Renderer();
    Renderer(const Renderer&) = delete; // owns GL objects
    Renderer& operator=(const Renderer&) = delete;

    /**
     * @brief Set-up, once the window's context is current: extension flags, vertex array,
     * camera buffer, the 38 stages and 28 programs (each printing its load line), built-in
     * meshes and textures, screen quad and triangle, SSAO noise, depth state, SMAA textures, the
     * (empty) BRDF lookup texture and the geometry buffer. A second call does nothing. The BRDF
     * table is rendered by the first frame that adds image-based light, or the first call of
     * `brdfLookupTexture`: about half a second on a software rasteriser, which a scene without
     * a sky's maps never needs.
     */
    void init();
    [[nodiscard]] bool initialized() const { return m_Initialized; }

    /**
     * @brief A context was created for the window (`first` on the window's first creation).
     * First creation: face culling on, back faces culled. A re-creation (after set-up) re-applies
     * the fixed depth, culling, clamp, alignment and clear state to the new context and replaces
     * the geometry buffer by one of the new size.
     */
    void onContextCreated(unsigned width, unsigned height);

    /// Releases set-up's objects in the engine's teardown order; idempotent.
    void teardown();

    /**
     * @brief The main loop's frame: `scene` (may be null) through its active camera into the
     * window rectangle (x, y, width, height); the window is cleared to black when there is
     * nothing to draw. The 3D frame is drawn at `renderScale` of the window (the geometry buffer
     * follows the scale) and upscaled by the pass that writes the window; the overlay is drawn
     * at the window's size. With `targetFps` set, the scale is first adjusted for the time the
     * previous frame took (DynamicResolution).
     */
    void render(Scene* scene, int x, int y, unsigned width, unsigned height);

    /**
     * @brief One frame of the camera's scene into `gbuffer`, finished into the target.
     * @param drawOverlay draw the queued 2D items (they are dropped either way)
     * @param mainRender the window's frame: uploads the camera block, adds image-based light,
     *        anti-aliasing, physics debug lines and the overlay. Otherwise the final image goes
     *        straight into (targetFramebuffer, targetRenderbuffer).
     */
    void render(GBuffer& gbuffer, Camera& camera, unsigned width, unsigned height, bool drawOverlay, bool mainRender,
                std::uint32_t targetFramebuffer, std::uint32_t targetRenderbuffer);
    /**
     * @brief The same frame drawn at `frame` (the size of `gbuffer`'s targets) and finished at
     * `output` into the target: the passes that write the target (anti-aliasing, or the final
     * pass without it) draw at the target's size and read the frame's image through texture
     * coordinates, and so upscale it. With `frame` equal to `output` this is the frame above.
     */
    void render(GBuffer& gbuffer, Camera& camera, PassSize frame, PassSize output, bool drawOverlay, bool mainRender,
                std::uint32_t targetFramebuffer, std::uint32_t targetRenderbuffer);

    /**
     * @brief The geometry pass alone (GeometryPass) of `scene` through `camera` into `gbuffer`,
     * as the frame draws it; for looking at the geometry buffer.
     */
    void geometryPass(GBuffer& gbuffer, Scene& scene, Camera& camera);
    /// Fills the camera block (view, projection, their inverses, planes and position) from
    /// `camera`, as the main frame does before its geometry pass; the geometry pass alone leaves
    /// the block as it was.
    void uploadCameraBlock(Camera& camera);
    /// Overlay projection and geometry buffer follow the new window size.
    void resize(unsigned width, unsigned height);

    // Set-up products ------------------------------------------------------------------------
    [[nodiscard]] std::uint32_t extensionFlags() const { return m_ExtensionFlags; }
    [[nodiscard]] bool supports(GLExtension extension) const { return hasExtension(m_ExtensionFlags, extension); }
    [[nodiscard]] bool supportsAnisotropicFiltering() const { return hasAnisotropicFiltering(m_ExtensionFlags); }
    /// GL_MAX_UNIFORM_BUFFER_BINDINGS as queried at set-up.
    [[nodiscard]] int maxUniformBufferBindings() const { return m_MaxUniformBufferBindings; }
    /// The renderer's own vertex array, bound at set-up.
    [[nodiscard]] std::uint32_t vertexArray() const { return m_VertexArray; }
    [[nodiscard]] UniformBufferObject* cameraBuffer() const { return m_CameraBuffer.get(); }
    /// The camera block's std140 staging bytes (uploaded to the camera buffer).
    [[nodiscard]] std::array<std::uint8_t, 432>& cameraBlockStaging() { return m_CameraStaging; }

    /// "Deferred", the default program of every mesh instance; null before set-up.
    [[nodiscard]] ShaderP* deferredProgram() const { return m_Programs.deferred(); }
    /// "Forward"; null before set-up.
    [[nodiscard]] ShaderP* forwardProgram() const { return m_Programs.forward(); }
    /// An entry of the program list; null before set-up.
    [[nodiscard]] ShaderP* program(RendererProgram which) const { return m_Programs.program(which); }
    [[nodiscard]] const std::vector<std::unique_ptr<ShaderP>>& programs() const { return m_Programs.programs(); }
    /// The program the lighting pass shades lights with (see RendererPrograms::lightProgram).
    [[nodiscard]] ShaderP* lightProgram() { return m_Programs.lightProgram(); }
    /// The inputs the geometry program reads (bit i for MaterialComponentType i, and
    /// GeometryProgramInputs::SKINNING for bones).
    [[nodiscard]] std::uint32_t geometryInputs() const { return m_Programs.geometryInputs(); }
    /// What the geometry pass does first: relinks "Deferred" for what `scene` draws with it when
    /// that changed (see RendererPrograms::updateGeometryInputs); true when it did.
    bool updateGeometryInputs(const Scene& scene) { return m_Programs.updateGeometryInputs(scene); }
    [[nodiscard]] std::vector<Shader>& shaders() { return m_Programs.shaders(); }
    /// Built-in stages are taken from files of their name in `directory` where it has one; before `init`.
    void setShaderDirectory(const std::string& directory) { m_Programs.setSourceOverrides(ShaderSourceOverrides(directory)); }
    /// Rebuilds the programs whose stage file in the shader directory changed (see RendererPrograms).
    std::size_t reloadChangedShaders() { return m_Programs.reloadChangedSources(); }

    [[nodiscard]] Mesh* builtinMesh(BuiltinMesh which) const { return m_Builtins.mesh(which); }
    [[nodiscard]] Texture* whiteTexture() const { return m_Builtins.whiteTexture(); }
    [[nodiscard]] Texture* blackTexture() const { return m_Builtins.blackTexture(); }
    /**
     * @brief The BRDF lookup texture (registered with, and owned by, the resource manager),
     * rendered first if no frame has needed it yet. That draws into a framebuffer of its own:
     * call it between frames, not from inside a pass.
     */
    [[nodiscard]] Texture* brdfLookupTexture();
    /// Whether the BRDF table has been rendered since set-up.
    [[nodiscard]] bool brdfLookupTableGenerated() const { return m_Builtins.brdfLookupTableGenerated(); }
    [[nodiscard]] std::uint32_t smaaAreaTexture() const { return m_Builtins.smaaAreaTexture(); }
    [[nodiscard]] std::uint32_t smaaSearchTexture() const { return m_Builtins.smaaSearchTexture(); }
    [[nodiscard]] std::uint32_t ssaoNoiseTexture() const { return m_Builtins.ssaoNoiseTexture(); }
    /// The SSAO noise as uploaded: 16 x 16 texels of (x, y, 0), row by row.
    [[nodiscard]] const std::vector<glm::vec3>& ssaoNoise() const { return m_Builtins.ssaoNoise(); }
    [[nodiscard]] GBuffer* gbuffer() const { return m_GBuffer.get(); }
    [[nodiscard]] FullscreenQuad* screenQuad() const { return m_ScreenQuad.get(); }
    [[nodiscard]] FullscreenTriangle* screenTriangle() const { return m_ScreenTriangle.get(); }
    [[nodiscard]] const glm::mat4& overlayProjection() const { return m_OverlayProjection; }
    /// The skybox cube the sky pass draws; null before set-up.
    [[nodiscard]] SkyboxCube* skyboxCube() const { return m_SkyboxCube.get(); }
    /// The buffer of the geometry pass's instanced draws.
    [[nodiscard]] InstanceBuffer& instanceBuffer() { return m_Instances; }
    /// The tiled light pass, made on first use.
    [[nodiscard]] TiledLightingPass& tiledLighting();
    /// The reduced-resolution ambient occlusion, made on first use.
    [[nodiscard]] AmbientOcclusionPass& ambientOcclusion();
    /// The bloom stage ("bloom.frag") from the shader folder, when the folder replaces it: the
    /// chain then takes its first level from it as it is; null otherwise.
    [[nodiscard]] ShaderP* replacedBloomProgram() const {
        return m_Programs.stageReplaced(shaders::BuiltinShader::BloomFragment) ? program(RendererProgram::DeferredBloom)
                                                                                : nullptr;
    }
    /// The bloom chain, made on first use.
    [[nodiscard]] BloomChainPass& bloomChain();
    /// Where the lighting passes read this frame's occlusion (alpha): `Misc` once the occlusion
    /// pass wrote it, else `Bloom`, whose alpha the frame cleared.
    [[nodiscard]] GBufferType occlusionTarget() const { return m_OcclusionTarget; }
    void setOcclusionTarget(GBufferType target) { m_OcclusionTarget = target; }
    /// The bloom the final pass adds this frame (the chain's first level, RGBA16F at a quarter of
    /// the window's size); 0 when the frame has none.
    [[nodiscard]] std::uint32_t bloomTexture() const { return m_BloomTexture; }
    void setBloomTexture(std::uint32_t texture) { m_BloomTexture = texture; }
    /// The HDR and final passes in one program (RendererProgram's composed final); null when it
    /// was not built.
    [[nodiscard]] ShaderP* composedFinalProgram() const { return m_Programs.composedFinal(); }
    /// The composed final program compiled for this frame's settings (tone mapping, god rays,
    /// bloom, fog, output encoding); null when `composedFinalProgram()` is.
    [[nodiscard]] ShaderP* composedFinalProgramForFrame();
    /// Whether a shader folder replaces the light stages (the lighting pass then shades with the
    /// light volumes, which use them).
    [[nodiscard]] bool lightStagesReplaced() const { return m_Programs.lightStagesReplaced(); }
    /// The camera position last put into the camera block (CameraInfo3), which the shaders
    /// subtract from every model matrix.
    [[nodiscard]] glm::vec3 cameraBlockPosition() const;
    /// Whether the frame of `scene` adds the image-based ambient term: lighting on, the window's
    /// frame, and a sky with irradiance and prefiltered maps.
    [[nodiscard]] bool addsImageBasedLight(const Scene& scene, bool mainRender) const;

    // Settings (plain values; a change takes effect at the next frame) ---------------------------
    SSAOSettings ssao;
    HDRSettings hdr;
    GodRaysSettings godRays;
    BloomSettings bloom;
    DepthOfFieldSettings depthOfField;
    FXAASettings fxaa;
    FogSettings fog;
    SMAASettings smaa;
    ImageBasedLightSettings imageBasedLight;
    bool lightingEnabled = true;
    LightShading lightShading = LightShading::Tiled;
    float gamma = 2.2f;
    /// Designed (the game's look) or Linear (linear light, encoded to sRGB once at the end).
    ColorPipeline colorPipeline = ColorPipeline::Designed;
    std::array<float, 4> clearColor{0.0f, 0.0f, 0.0f, 0.0f};
    AntiAliasingAlgorithm antiAliasingAlgorithm = AntiAliasingAlgorithm::FXAA;
    bool drawPhysicsDebug = false;
    /// Draws the geometry stages' plain instances of one mesh in instanced calls; off: one draw
    /// per instance.
    bool instancing = true;
    /// The share of the window's width and height the 3D frame is drawn at, 0.5 to 1 (values
    /// outside are clamped); the frame is upscaled to the window before the overlay. Written
    /// by the dynamic resolution while `targetFps` is set.
    float renderScale = 1.0f;
    /// The frame rate the render scale is adjusted to hold (DynamicResolution); 0: off, the
    /// scale stays as set.
    double targetFps = 0.0;

    /// Writes the settings of a quality preset (RenderQuality.h); `High` is the defaults.
    void applyQuality(RenderQuality quality);
    /// `side` times the clamped `scale`, rounded, at least 1: a side of the scaled 3D frame.
    [[nodiscard]] static unsigned scaledSide(unsigned side, float scale);
    /// The size the 3D frame is drawn at for a window of `width` x `height`.
    [[nodiscard]] PassSize frameSize(unsigned width, unsigned height) const;
    /// The controller that sets `renderScale` while `targetFps` is set.
    [[nodiscard]] const DynamicResolution& dynamicResolution() const { return m_DynamicResolution; }

    /// Queues a text for this frame's overlay (a font's render request lands here).
    void queueText(Font& font, const std::string& text, const glm::vec2& position, const glm::vec4& color,
                   const glm::vec2& scale, float angle, float depth) {
        m_Overlay.queueText(font, text, position, color, scale, angle, depth);
    }
    /// Queues a rectangle for this frame's overlay: `texture` at its pixel size times `scale`, or
    /// a plain rectangle of `scale` pixels when it is null.
    void queueTexture(Texture* texture, const glm::vec2& position, const glm::vec4& color, const glm::vec2& scale,
                      float angle, float depth) {
        m_Overlay.queueTexture(texture, position, color, scale, angle, depth);
    }
    [[nodiscard]] OverlayPass& overlay() { return m_Overlay; }
    /// GPU time per pass of the frame; off until switched on.
    [[nodiscard]] GpuPassProfiler& profiler() { return m_Profiler; }
    [[nodiscard]] const GpuPassProfiler& profiler() const { return m_Profiler; }

private:
    /// What every frame does before its passes: the BRDF table when the frame needs it first,
    /// fresh texture units, the clear colour, the camera block (the window's frame), the
    /// profiler's frame; returns the frame's context.
    [[nodiscard]] FrameContext beginFrame(GBuffer& gbuffer, Scene& scene, Camera& camera, unsigned width,
                                          unsigned height, bool mainRender, std::uint32_t outputFramebuffer,
                                          std::uint32_t outputRenderbuffer);
    /// The frame's context without the frame's set-up.
    [[nodiscard]] FrameContext frameContext(GBuffer& gbuffer, Scene& scene, Camera& camera, unsigned width,
                                            unsigned height, bool mainRender, std::uint32_t outputFramebuffer,
                                            std::uint32_t outputRenderbuffer);
    /// Leaves the state the frame's last pass, the overlay, draws with (whether it ran or not):
    /// what code between frames finds. Ends the profiler's frame.
    void endFrame(FrameContext& frame);
    /// Runs `draw` timed as `pass` while the profiler is on.
    void run(FrameContext& frame, GpuPass pass, void (*draw)(FrameContext&));
    void clearTextureUnits();
    /// Renders the BRDF table into its texture unless that was done since set-up.
    void generateBRDFLookupTableOnce();

    RenderManager& manager;
    unsigned width;
    unsigned height;
    OverlayPass m_Overlay;
    GpuPassProfiler m_Profiler;
    bool m_Initialized = false;

    std::uint32_t m_ExtensionFlags = 0;
    int m_MaxUniformBufferBindings = 0;
    std::uint32_t m_VertexArray = 0;
    std::unique_ptr<UniformBufferObject> m_CameraBuffer;
    std::array<std::uint8_t, 432> m_CameraStaging{};

    RendererPrograms m_Programs;
    BuiltinResources m_Builtins;
    std::unique_ptr<TiledLightingPass> m_TiledLighting;
    std::unique_ptr<AmbientOcclusionPass> m_AmbientOcclusion;
    std::unique_ptr<BloomChainPass> m_BloomChain;
    GBufferType m_OcclusionTarget = GBufferType::Bloom;
    std::uint32_t m_BloomTexture = 0;
    InstanceBuffer m_Instances;

    std::unique_ptr<FullscreenQuad> m_ScreenQuad;
    std::unique_ptr<FullscreenTriangle> m_ScreenTriangle;
    std::unique_ptr<SkyboxCube> m_SkyboxCube;
    std::unique_ptr<GBuffer> m_GBuffer;

    glm::mat4 m_OverlayProjection{1.0f};

    DynamicResolution m_DynamicResolution;
    // The start of the previous main frame, for the time the dynamic resolution is fed.
    std::chrono::steady_clock::time_point m_LastFrameStart{};
    /// Feeds the controller the time since the previous main frame and takes its scale.
    void updateDynamicResolution();
};

} // namespace Engine::epriv
