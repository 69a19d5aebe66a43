#pragma once
// QuorvoEnd: a flat plate that closes the tunnel ahead of or behind the ship. The scene spins it
// slowly about the tunnel axis.

#include "ecs/EntityWrapper.h"

#include <glm/vec3.hpp>

class ComponentLogic;
class QuorvoSpace;

class QuorvoEnd : public EntityWrapper {
public:
    /**
     * @brief A plate of the built-in "Plane" mesh with material "Quorvo_D", tinted `colour`, at
     * `position`, scaled by `size` on every axis. Without a renderer (no built-in meshes) it has
     * no model. The scene takes ownership.
     */
    QuorvoEnd(QuorvoSpace& scene, const glm::vec3& position, const glm::vec3& colour, float size);
    ~QuorvoEnd() override;
};

/// The plate's per-frame logic: nothing; the scene moves the plates.
struct QuorvoEndLogicFunctor {
    void operator()(ComponentLogic& logic, const float& dt) const;
};
