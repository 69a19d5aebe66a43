#pragma once
// QuorvoTunnel: one textured tube of the tunnel. It streams past the ship along +z and spins
// about its axis; the scene moves, spins and recycles it (QuorvoSpace::update).

#include "ecs/EntityWrapper.h"
#include "resources/Handle.h"

class QuorvoSpace;

class QuorvoTunnel : public EntityWrapper {
public:
    /**
     * @brief A tube of the tunnel mesh with `material`, at the origin, scaled by `size` on every
     * axis. Without the tunnel mesh it has no model. The scene takes ownership.
     */
    QuorvoTunnel(QuorvoSpace& scene, Engine::Handle material, float size);
    ~QuorvoTunnel() override;

    /// The length unit of its streaming and recycling.
    float size;
};
