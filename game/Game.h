#pragma once
// Quorvo Space's hooks into the engine.

#include "engine/GameHooks.h"

namespace Game {

void initResources();
void initLogic();
void update(const double& dt);
void render();
/// Shutdown's first step: deletes the timing overlay.
void shutdown();

/// The hooks above, ready for the engine.
Engine::GameHooks hooks();

} // namespace Game
