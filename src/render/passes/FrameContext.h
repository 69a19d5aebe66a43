#pragma once
// FrameContext: what every pass of one frame is given: the state cache, the geometry buffer, the
// renderer (its programs, built-in resources and settings), the scene and camera being drawn, the
// frame's size, its target and the target's size, and which G-buffer targets hold the frame's images. Built by
// `Renderer::render` for one frame and handed to each pass's `draw`. Main thread only.

#include "render/GBuffer.h"
#include "render/passes/PassDeclaration.h"

#include <glm/vec3.hpp>

#include <cstdint>

class Camera;

namespace Engine {
class Scene;
} // namespace Engine

namespace Engine::epriv {

class GLStateCache;
class GpuPassProfiler;
class Renderer;

/// Which targets hold the frame's images (see FrameImage). Without depth of field the tone
/// mapping runs inside the final pass and the image under anti-aliasing is `Misc`; depth of
/// field writes its image into `Lighting`, which then is current.
struct FrameImages {
    GBufferType current = GBufferType::Misc;
    GBufferType spare = GBufferType::Lighting;
    GBufferType toneMapped = GBufferType::Misc;

    [[nodiscard]] constexpr GBufferType of(FrameImage image) const {
        switch (image) {
        case FrameImage::Current: return current;
        case FrameImage::Spare: return spare;
        case FrameImage::ToneMapped: return toneMapped;
        }
        return current;
    }
    /// The images of a frame that tone-maps inside the final pass (`composed`) or not, with or
    /// without depth of field.
    [[nodiscard]] static constexpr FrameImages choose(bool composed, bool depthOfField) {
        FrameImages images;
        images.current = composed ? GBufferType::Misc : GBufferType::Lighting;
        images.spare = composed ? GBufferType::Lighting : GBufferType::Misc;
        if (depthOfField) {
            const GBufferType swap = images.current;
            images.current = images.spare;
            images.spare = swap;
            images.toneMapped = GBufferType::Lighting;
        }
        return images;
    }
};

struct FrameContext {
    Renderer& renderer;
    GLStateCache& cache;
    GBuffer& gbuffer;
    GpuPassProfiler& profiler;
    Scene& scene;
    Camera& camera;
    unsigned width;
    unsigned height;
    /// The window's frame (image-based light, anti-aliasing, physics lines, overlay).
    bool mainRender;
    /// The frame's own target: framebuffer and renderbuffer names (0 and 0 for the window).
    std::uint32_t outputFramebuffer;
    std::uint32_t outputRenderbuffer;
    FrameImages images;
    /// The camera body's position, which the frame's light and instance data are relative to.
    glm::vec3 cameraPosition;
    /// The size of the frame's target: larger than the frame's under a render scale below 1,
    /// when the passes that draw into the target (PassViewport::Output) upscale the frame.
    unsigned outputWidth;
    unsigned outputHeight;
};

} // namespace Engine::epriv
