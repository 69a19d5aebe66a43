#pragma once
// How strongly a scene's skybox lights it (image-based light), with the defaults. The game may
// change them between frames (main thread only).

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Engine {

struct ImageBasedLightSettings {
    /// Weight of the irradiance (diffuse) term, in [0, 1].
    float diffuse = 1.0f;
    /// Weight of the prefiltered (specular) term, in [0, 1].
    float specular = 1.0f;
    /// Weight of the whole ambient light, in [0, 1].
    float global = 1.0f;

    /// The three weights as the image-based light shader unpacks them from one float: 8 bits
    /// each, diffuse in the top byte of the fraction (the shader reads fract(v), fract(256 v),
    /// fract(65536 v)). All three at 1 give 0.99999994.
    [[nodiscard]] float packed() const {
        const auto byte = [](float weight) {
            return static_cast<std::uint32_t>(std::lround(std::clamp(weight, 0.0f, 1.0f) * 255.0f));
        };
        const std::uint32_t bits = (byte(diffuse) << 16) | (byte(specular) << 8) | byte(global);
        return static_cast<float>(static_cast<double>(bits) / 16777216.0);
    }
};

} // namespace Engine
