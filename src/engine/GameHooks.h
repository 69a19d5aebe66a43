#pragma once
// The places where a game plugs into the engine. Any hook may be left empty.

#include "engine/OptionTable.h"

#include <functional>
#include <string>
#include <vector>

namespace Engine {

struct GameHooks {
    /// Start-up: queue the asset loads. Runs before the worker pool is drained.
    std::function<void()> initResources;
    /// Start-up: window options, the game's scenes; runs once every queued asset has loaded.
    std::function<void()> initLogic;
    /// Start of every logic update, with the frame's dt in seconds: the global hotkeys.
    std::function<void(const double& dt)> update;
    /// Every frame before the scene is rendered: queue the 2D overlay.
    std::function<void()> render;
    /// First step of shutdown, before the workers stop and while the renderer, resources and
    /// scenes still exist: delete what the game made outside them (its overlay).
    std::function<void()> shutdown;
    /// The window's title; empty: the program's name (from Engine::main's first argument).
    std::string windowTitle;
    /// The program's own command-line options, beside the engine's: any other "--option" ends
    /// start-up with a usage error, and --help lists both.
    std::vector<OptionSpec> options;
};

} // namespace Engine
