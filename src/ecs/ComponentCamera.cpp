/*
 * Builds a camera's view and projection matrices and derives from their product the frustum planes
 * used for sphere tests. lookAt and setProjection write the matrices, and updatePlanes, run by the
 * system for each camera in the pool, turns them into planes. Planes therefore lag behind a
 * changed matrix until the next update.
 */
#include "ecs/ComponentCamera.h"

#include "core/EngineGlobals.h"
#include "ecs/ECS.h"
#include "ecs/ParallelUpdate.h"

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
#include <vector>

namespace {
constexpr float DEGREES_TO_RADIANS = 0.017453292f;
}

// `type` is 0 here, so the angle is a field of view and is converted to radians. The eye is at the
// origin, so both view matrices are equal. Until the first update the planes are all zero, and
// sphereIntersectTest answers 1 for any positive radius.
ComponentCamera::ComponentCamera(const Entity& owner, float angleDegrees, float aspectRatio_, float nearPlane_,
                                 float farPlane_)
    : ComponentBaseClass(owner),
      nearPlane(nearPlane_),
      farPlane(farPlane_),
      angle(angleDegrees * DEGREES_TO_RADIANS),
      aspectRatio(aspectRatio_) {
    setProjection();
    viewMatrix = glm::lookAt(glm::vec3(0.0f), glm::vec3(0.0f, 0.0f, -1.0f), glm::vec3(0.0f, 1.0f, 0.0f));
    viewMatrixNoTranslation = viewMatrix;
}

void ComponentCamera::lookAt(const glm::vec3& eye_, const glm::vec3& target, const glm::vec3& up_) {
    eye = eye_;
    up = up_;
    viewMatrix = glm::lookAt(eye_, target, up_);
    // Looking from the origin along the same direction gives the same rotation without the eye's
    // offset. The target must differ from the eye and `up_` must not be parallel to the view
    // direction, or glm normalises a zero vector.
    viewMatrixNoTranslation = glm::lookAt(glm::vec3(0.0f), target - eye_, up_);
}

void ComponentCamera::setProjection() {
    if (type == 0) {
        // At 90 degrees t is 1, so an aspect ratio of 2 gives x factor 0.5 and y factor 1. With
        // near 1 and far 3, z = -1 ends at depth -1 and z = -3 at depth 1. Near and far must
        // differ.
        const float t = std::tan(angle / 2.0f);
        projectionMatrix = glm::mat4(0.0f);
        projectionMatrix[0][0] = 1.0f / (aspectRatio * t);
        projectionMatrix[1][1] = 1.0f / t;
        projectionMatrix[2][2] = -(farPlane + nearPlane) / (farPlane - nearPlane);
        projectionMatrix[2][3] = -1.0f;
        projectionMatrix[3][2] = -(2.0f * farPlane * nearPlane) / (farPlane - nearPlane);
        return;
    }
    // Here `angle` and `aspectRatio` hold the left and right edges. With l = -2 and r = 6 the
    // factor is 0.25 and the offset -0.5, so x = -2 goes to -1 and x = 6 to 1.
    const float l = angle, r = aspectRatio, b = bottom, t = top, n = nearPlane, f = farPlane;
    projectionMatrix = glm::mat4(1.0f);
    projectionMatrix[0][0] = 2.0f / (r - l);
    projectionMatrix[1][1] = 2.0f / (t - b);
    projectionMatrix[2][2] = -2.0f / (f - n);
    projectionMatrix[3][0] = -(r + l) / (r - l);
    projectionMatrix[3][1] = -(t + b) / (t - b);
    projectionMatrix[3][2] = -(f + n) / (f - n);
}

void ComponentCamera::updatePlanes() {
    const glm::mat4 m = projectionMatrix * viewMatrix;
    const auto row = [&m](int i) { return glm::vec4(m[0][i], m[1][i], m[2][i], m[3][i]); };
    const glm::vec4 row3 = row(3);
    for (int i = 0; i < 3; ++i) {
        // A point is inside when -w <= x <= w in clip space, and likewise for y and z. Negating
        // the sums makes outside positive: for an identity product the left plane is (-1, 0, 0,
        // -1), which gives 2 at x = -3.
        planes[static_cast<std::size_t>(2 * i)] = -(row3 + row(i));
        planes[static_cast<std::size_t>(2 * i + 1)] = -(row3 - row(i));
    }
    // Unit normals, so that a plane's value at a point is the distance to it whatever the aspect
    // ratio and field of view: the sphere tests compare it with radii.
    for (glm::vec4& plane : planes) {
        const float length = glm::length(glm::vec3(plane));
        // Dividing all four components keeps the plane where it is; a zero normal is left alone to
        // avoid dividing by zero.
        if (length > 0.0f) plane /= length;
    }
}

namespace Engine::epriv {

void resizeCameras(ECSComponentPool<Entity, ComponentCamera>& cameras, unsigned width, unsigned height) {
    for (ComponentCamera& camera : cameras) {
        // An orthographic camera is passed over because its aspectRatio is the right edge.
        if (camera.type == 0 && height != 0)
            camera.aspectRatio = static_cast<float>(width) / static_cast<float>(height);
        camera.setProjection();
    }
}

void ComponentCamera_UpdateFunction::operator()(void* pool, const double&, Scene&) const {
    auto cameras = poolCast<ComponentCamera>(pool).dense();
    const auto planesOfChunk = [](IndexRange indices, std::span<ComponentCamera> all) {
        for (const std::uint32_t i : indices) all[i].updatePlanes();
    };
    if (worthUpdatingInParallel(Core::threadManager, cameras.size())) {
        updateInParallel(*Core::threadManager, cameras, planesOfChunk);
    } else {
        for (ComponentCamera& camera : cameras) camera.updatePlanes();
    }
}

ComponentCamera_System::ComponentCamera_System() {
    setUpdateFunction(ComponentCamera_UpdateFunction());
    setOnComponentAddedToEntityFunction(ComponentCamera_ComponentAddedToEntityFunction());
    setOnEntityAddedToSceneFunction(ComponentCamera_EntityAddedToSceneFunction());
    setOnSceneEnteredFunction(ComponentCamera_SceneEnteredFunction());
    setOnSceneLeftFunction(ComponentCamera_SceneLeftFunction());
}

} // namespace Engine::epriv
