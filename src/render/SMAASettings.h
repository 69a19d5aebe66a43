#pragma once
// The settings of SMAA's three passes, with their defaults. The game may change them between
// frames; the anti-aliasing pass reads them while it draws (main thread only).

#include <glm/vec2.hpp>

namespace Engine {

struct SMAASettings {
    float threshold = 0.05f;
    int maxSearchSteps = 32;
    int maxSearchStepsDiagonal = 16;
    int cornerRounding = 25;
    float localContrastAdaptationFactor = 2.0f;
    float depthThreshold = 0.005f;
    bool predication = false;
    float predicationThreshold = 0.01f;
    float predicationScale = 2.0f;
    float predicationStrength = 0.4f;
    int areaTexMaxDistance = 16;
    int areaTexMaxDistanceDiagonal = 20;
    glm::vec2 areaTexPixelSize{1.0f / 160.0f, 1.0f / 560.0f};
    float areaTexSubtexSize = 1.0f / 7.0f;
};

} // namespace Engine
