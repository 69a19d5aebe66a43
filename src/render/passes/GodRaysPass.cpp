/*
 * Smears light rays from one source across the half-size target, with a strength that fades as the
 * source leaves the middle of the view. `draw` clears, lets `drawRays` decide whether there is
 * anything to show, then clears the alphas; the two angle functions supply the fade.
 */
#include "render/passes/GodRaysPass.h"

#include "render/passes/GodRays.h"

#include "ecs/Camera.h"
#include "ecs/ComponentBody.h"
#include "ecs/ComponentCamera.h"
#include "ecs/EntityWrapper.h"
#include "render/Renderer.h"
#include "render/passes/FrameContext.h"
#include "render/passes/ScreenPass.h"

#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

#include <algorithm>
#include <cmath>

namespace Engine::epriv {

float angleFromViewAxisDegrees(const glm::vec3& viewAxis, const glm::vec3& toSource) {
    // Both directions normalised, so the cosine stays within [-1, 1] up to rounding, which the
    // clamp removes.
    const float cosine = glm::dot(glm::normalize(viewAxis), glm::normalize(toSource));
    // Even a cosine just above 1 would make `acos` return NaN. A NaN cosine passes through the
    // clamp, so a zero vector still gives NaN.
    return glm::degrees(std::acos(std::clamp(cosine, -1.0f, 1.0f)));
}

float godRaysAlpha(float angleDegrees, float fovDegrees, float falloff) {
    // An angle of 35 in a cone of 70 with falloff 2 gives k = 0.25, hence an alpha of 0.75.
    float k = std::pow(angleDegrees / fovDegrees, falloff);
    // The finite test has to come before the clamp: an infinite power, as from 0 to a negative
    // falloff, would otherwise clamp to 0.99 and leave the rays at their faintest.
    k = std::isfinite(k) ? std::clamp(k, 0.01f, 0.99f) : 0.01f;
    return 1.0f - k;
}

namespace {

void drawRays(FrameContext& frame) {
    const GodRaysSettings& godRays = frame.renderer.godRays;
    if (!godRays.enabled || godRays.object == nullptr) return;
    const ComponentBody* sourceBody = godRays.object->getComponent<ComponentBody>();
    const ComponentBody* cameraBody = frame.camera.getComponent<ComponentBody>();
    const ComponentCamera* lens = frame.camera.getComponent<ComponentCamera>();
    if (sourceBody == nullptr || cameraBody == nullptr || lens == nullptr) return;

    // The viewing axis is minus the third row of the view matrix.
    const glm::mat4& view = lens->viewMatrix;
    const glm::vec3 viewAxis = -glm::vec3(view[0][2], view[1][2], view[2][2]);
    const glm::vec3 source = sourceBody->position();
    const glm::vec3 toSource = source - cameraBody->position();
    // Written so that a source at the camera's own position (a NaN direction) draws nothing.
    if (!(glm::dot(glm::normalize(toSource), viewAxis) >= std::cos(glm::radians(godRays.fovDegrees)))) return;

    const glm::vec4 clip = lens->projectionMatrix * view * glm::vec4(source, 1.0f);
    // The perspective divide gives -1 to 1 across the screen, which is mapped to 0 to 1: 0.5
    // becomes 0.75. A source outside the view but inside the cone lands beyond that range.
    const glm::vec2 onScreen = glm::vec2(clip) / clip.w * 0.5f + 0.5f;
    const float alpha = godRaysAlpha(angleFromViewAxisDegrees(viewAxis, toSource), godRays.fovDegrees,
                                     godRays.alphaFalloff);

    ScreenPass(frame, GodRaysPass::declaration, *frame.renderer.program(RendererProgram::DeferredGodsRays))
        .uniform("RaysInfo", glm::vec4(godRays.exposure, godRays.decay, godRays.density, godRays.weight))
        .uniform("lightPositionOnScreen", onScreen)
        .uniform("samples", godRays.samples)
        .uniform("alpha", alpha)
        .draw();
}

} // namespace

void GodRaysPass::draw(FrameContext& frame) {
    // Clears the target even when `drawRays` returns early, so rays of an earlier frame do not
    // linger.
    beginPass(frame, declaration);
    drawRays(frame);
    // Comes last and writes only alpha, so the rays just drawn in rgb survive.
    beginPass(frame, clearAlphas);
}

} // namespace Engine::epriv
