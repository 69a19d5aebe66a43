#pragma once
// QuorvoRibbon: a glowing ribbon that streams through the tunnel. It is drawn without depth test
// and without depth writes (RibbonBindFunctor / RibbonUnbindFunctor on its mesh instance), so it
// covers what the geometry pass drew before it and is covered by what comes after.

#include "ecs/EntityWrapper.h"
#include "resources/Handle.h"

class QuorvoSpace;
namespace Engine {
class MeshInstance;
}

class QuorvoRibbon : public EntityWrapper {
public:
    /**
     * @brief A ribbon of `mesh` with material "Quorvo_C", at the origin, scaled by `size` on every
     * axis. Without its mesh it has no model. The scene takes ownership.
     */
    QuorvoRibbon(QuorvoSpace& scene, Engine::Handle mesh, float size);
    ~QuorvoRibbon() override;

    /// The length unit of its streaming and recycling.
    float size;
};

/// Binds a ribbon's instance: depth test and depth writes off, then the default instance bind.
struct RibbonBindFunctor {
    Engine::MeshInstance* instance;
    void operator()() const;
};

/// Unbinds a ribbon's instance: depth test and depth writes back on.
struct RibbonUnbindFunctor {
    Engine::MeshInstance* instance;
    void operator()() const;
};
