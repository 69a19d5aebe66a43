#pragma once
// The fog the final pass lays over the scene, with its defaults. The game may change it between
// frames (main thread only).

#include <array>

namespace Engine {

struct FogSettings {
    bool enabled = false;
    /// Distance from the camera where the fog starts.
    float nullDistance = 5.0f;
    /// Distance over which it grows from nothing to its colour's alpha.
    float blendDistance = 65.0f;
    std::array<float, 4> color{1.0f, 1.0f, 1.0f, 0.95f};
};

} // namespace Engine
