#include "Game.h"

namespace Game {

// The game's assets, scene, hotkeys and overlay are added here as they are built.
void initResources() {}
void initLogic() {}
void update(const double&) {}
void render() {}

Engine::GameHooks hooks() { return Engine::GameHooks{initResources, initLogic, update, render}; }

} // namespace Game
