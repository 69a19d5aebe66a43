#pragma once
// The handles of the game's meshes, materials and sounds, filled by Game::initResources and read by the
// scene objects. A handle stays null when its asset could not be made (a missing model file);
// the objects that would use it are then built without it.

#include "resources/Handle.h"

namespace Game {

struct GameResources {
    Engine::Handle shipMesh;    ///< first mesh of "data/Models/dreadnaught.objcc"
    Engine::Handle tunnelMesh;  ///< "data/Models/quorvoTunnel.objcc"
    Engine::Handle ribbon1Mesh; ///< "data/Models/ribbon1.objcc"
    Engine::Handle ribbon2Mesh; ///< "data/Models/ribbon2.objcc"

    Engine::Handle dreadnaught;    ///< the ship: diffuse, normal and glow maps
    Engine::Handle crosshair;      ///< HUD material; nothing draws it
    Engine::Handle crosshairArrow; ///< HUD material; nothing draws it
    Engine::Handle sunFlare;       ///< the stars, shadeless
    Engine::Handle quorvoA;        ///< outer tunnel, shadeless
    Engine::Handle quorvoB;        ///< inner tunnel, shadeless
    Engine::Handle quorvoC;        ///< both ribbons, shadeless, glow 0.2
    Engine::Handle quorvoD;        ///< both tunnel ends, shadeless

    Engine::Handle engineHum; ///< "data/Sounds/engine_hum.wav", looped at the ship
    Engine::Handle whoosh;    ///< "data/Sounds/whoosh.flac", looped at a passing star
    Engine::Handle ambient;   ///< "data/Sounds/ambient.ogg", streamed music
};

/// The game's handles, for the whole run.
inline GameResources resources;

} // namespace Game
