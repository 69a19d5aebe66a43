#include "render/lights/LightReach.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Engine {

float lightReach(float constant, float linear, float exponent, float brightest) {
    const double c = constant, l = linear, e = exponent;
    const double target = static_cast<double>(brightest) * 51.2;
    if (std::isnan(c) || std::isnan(l) || std::isnan(e) || std::isnan(target)) return 0.0f;
    // Negated comparison: also true when the attenuation at the light is already too large.
    if (!(target > c)) return 0.0f;
    const double gap = target - c; // > 0: solve e d^2 + l d = gap
    double reach = std::numeric_limits<double>::infinity();
    if (e == 0.0) {
        if (l > 0.0) reach = gap / l;
    } else {
        const double discriminant = l * l + 4.0 * e * gap;
        if (discriminant >= 0.0) {
            const double root = std::sqrt(discriminant);
            // The smallest positive root; the form without cancellation for e > 0.
            const double a = e > 0.0 ? 2.0 * gap / (root + l) : (-l + root) / (2.0 * e);
            const double b = (-l - root) / (2.0 * e);
            for (const double d : {a, b})
                if (d > 0.0 && std::isfinite(d)) reach = std::min(reach, d);
        }
    }
    return static_cast<float>(std::min(reach, static_cast<double>(MAX_LIGHT_REACH)));
}

} // namespace Engine
