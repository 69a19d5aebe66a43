#pragma once
// The physics world's debug lines, drawn over the finished image with additive blending and no
// depth test, so every wireframe shows whatever lies in front of it. Reads the physics manager's
// collected lines; writes the frame's target; sets "Model" and "VP".

#include "render/passes/PassDeclaration.h"

namespace Engine::epriv {

struct FrameContext;

struct PhysicsDebugPass {
    static constexpr PassDeclaration declaration{"Physics lines",
                                                 {},
                                                 PassTarget::bound(),
                                                 PassViewport::Target,
                                                 screenState(CHANNELS_RGBA, BlendState::additive()),
                                                 ClearNothing};

    static void draw(FrameContext& frame);
};

} // namespace Engine::epriv
