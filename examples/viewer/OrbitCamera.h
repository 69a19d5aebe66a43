#pragma once
// OrbitCamera: the viewer's camera. It circles a point at a distance, always looking at it:
// dragging with the left mouse button turns it around the point (yaw about the vertical, pitch
// over and under), the wheel moves it closer or farther. Framing a sphere puts the camera where
// the whole sphere fits the view. Its behaviour runs once per frame through the ComponentLogic2
// every Camera has, after the camera system and before culling.
//
// Main thread only.

#include "ecs/Camera.h"

#include <glm/vec3.hpp>

class ComponentLogic2;

namespace Viewer {

class OrbitCamera : public Camera {
public:
    static constexpr float FIELD_OF_VIEW_DEGREES = 60.0f;
    /// The view a framing starts from: turned this far about the vertical and raised this far.
    static constexpr float START_YAW = 0.6f;
    static constexpr float START_PITCH = 0.35f;
    /// Each unit of the wheel's delta, integrated over the frame times, scales the distance by
    /// e^-WHEEL_ZOOM_RATE. The engine counts 10 units a notch and lets them fade over the next
    /// frames (a third of a second's worth in all), so a notch brings the camera about 15% closer.
    static constexpr double WHEEL_ZOOM_RATE = 0.05;
    /// Radians turned per pixel of mouse movement.
    static constexpr float TURN_PER_PIXEL = 0.01f;
    /// The pitch stays this far from straight up or down.
    static constexpr float PITCH_LIMIT = 1.5f;
    /// The zoom never goes beyond these multiples of the framing distance.
    static constexpr float CLOSEST = 0.1f;
    static constexpr float FARTHEST = 10.0f;

    OrbitCamera(float aspectRatio, Engine::Scene& scene);

    /**
     * @brief Looks at `centre`; the framing distance becomes the one at which a sphere of
     * `radius` around it fills the view, and the near and far planes fit that sphere at every
     * zoom. The angles and the zoom (distance over framing distance) stay as they are, so a new
     * camera looks from the starting angles at the framing distance.
     */
    void frame(const glm::vec3& centre, float radius);
    /// The starting angles at the framing distance.
    void reset();
    /// Makes (`yaw`, `pitch`) the starting angles, and goes there (reset).
    void startFrom(float yaw, float pitch);

    /**
     * @brief One frame: the left button's drag turns, the wheel zooms (WHEEL_ZOOM_RATE), then
     * the body goes to the eye and the view looks at the centre.
     */
    void update(double dt);

    /// Places the body at the eye and aims the view; `update` ends with it.
    void apply();

    [[nodiscard]] glm::vec3 eye() const;
    /// Unit vectors of the view: to the right of the screen and up the screen.
    [[nodiscard]] glm::vec3 rightVector() const;
    [[nodiscard]] glm::vec3 upVector() const;
    [[nodiscard]] const glm::vec3& centre() const { return m_Centre; }
    [[nodiscard]] float distance() const { return m_Distance; }
    [[nodiscard]] float framingDistance() const { return m_FramingDistance; }
    [[nodiscard]] float yaw() const { return m_Yaw; }
    [[nodiscard]] float pitch() const { return m_Pitch; }

    /// Turns by the given angles (radians), keeping the pitch within the limit.
    void turn(float yawChange, float pitchChange);
    /// Multiplies the distance, kept between CLOSEST and FARTHEST framing distances.
    void zoom(float factor);

private:
    glm::vec3 m_Centre{0.0f};
    float m_FramingDistance = 1.0f;
    float m_Distance = 1.0f;
    float m_Yaw = START_YAW;
    float m_Pitch = START_PITCH;
    float m_StartYaw = START_YAW;
    float m_StartPitch = START_PITCH;
};

/// The OrbitCamera's per-frame logic; the component's user pointer is the camera.
struct OrbitCameraLogicFunctor {
    void operator()(ComponentLogic2& logic, const float& dt) const;
};

} // namespace Viewer
