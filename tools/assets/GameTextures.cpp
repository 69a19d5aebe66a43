/*
 * Paints the game's textures by evaluating formulas at each texel's centre. For the ship,
 * shipTexel finds the atlas region and returns colour, height and glow; makeShipMaps stores colour
 * and glow at once and turns the heights into normals in a second pass, because a slope needs its
 * neighbours. The crosshair, arrow and flare are shapes held mainly in alpha, built from distances
 * to points, lines and circles. The tunnel images combine noise with the lanes of streakAt. The
 * ship's painting depends on the texture coordinates assigned in GameModels.cpp, so the two have
 * to change together.
 */
#include "GameTextures.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/vec3.hpp>

#include "GameModels.h"
#include "Noise.h"

namespace Engine::tools {

namespace {

constexpr float PI = 3.14159265358979f;

// Rises from 0 at e0 to 1 at e1 with flat ends; callers write 1 - smoothstep for a falling edge.
// e0 and e1 must differ, as their difference is the divisor.
float smoothstep(float e0, float e1, float x) {
    const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

/// What one texel of the ship atlas holds before the maps are derived.
struct ShipTexel {
    glm::vec3 albedo{0.5f};
    // Relative relief, from -0.6 in a seam to 1 on an engine rib. makeShipMaps uses just the
    // differences between nearby texels, so a constant offset has no effect.
    float height = 0.0f;
    float glow = 0.0f;
};

// The upper bounds are excluded, so a point on a border shared by two regions belongs to one of
// them.
bool inside(const UVRect& r, float u, float v) { return u >= r.u0 && u < r.u1 && v >= r.v0 && v < r.v1; }

// Hull plating shared by several regions; x, y in texels of the region.
ShipTexel plating(float x, float y, float cellW, float cellH, glm::vec3 base, std::uint32_t seed) {
    ShipTexel t;
    // One sample drives the whole pattern: its id picks the panel's look, so the texels of a panel
    // agree, while u, v and edge place details within it.
    const PanelSample p = panelAt(x, y, cellW, cellH, seed);
    const float pick = static_cast<float>(p.id % 1000u) / 1000.0f;
    // Panel brightness varies from 0.9 to just under 1.04 of the base. An id divisible by 9
    // replaces this colour, and the warm tint for 23 comes after, so an id such as 207 gets both.
    glm::vec3 colour = base * (0.9f + 0.14f * pick);
    if (p.id % 9u == 0) colour = base * 0.72f;                            // darker armour plates
    if (p.id % 23u == 0) colour = colour * glm::vec3(1.08f, 0.98f, 0.86f); // weathered, warmer
    const float grime = fractalNoise(x / 64.0f, y / 64.0f, 0, 0, 4, seed + 5);
    colour *= 0.92f + 0.14f * grime;
    t.height = 0.25f;
    // Greebles: a raised block in some panels.
    if (p.id % 5u == 1 && p.u > 0.25f && p.u < 0.6f && p.v > 0.3f && p.v < 0.55f) {
        t.height = 0.9f;
        colour *= 0.85f;
    }
    // Tested after the raised block so that a seam overrides its height.
    if (p.edge < 1.6f) { // recessed seam
        t.height = -0.6f;
        colour *= 0.6f;
    } else if (p.edge < 2.6f) {
        colour *= 1.04f; // bevel catches the light
    }
    t.albedo = colour;
    return t;
}

// A row of windows: texels inside a window become lit (or dark) glass.
void windows(ShipTexel& t, float x, float y, float rowY, float pitch, float w, float h, std::uint32_t seed,
             float litShare) {
    // Texels outside the row, or in the gap between two windows, keep their plating.
    if (y < rowY || y >= rowY + h) return;
    const float cell = std::floor(x / pitch);
    // The glass fills the first w units of each pitch. With pitch 12 and w 6, x = 29 is 5 units
    // into cell 2 and is glass, while x = 30 is wall.
    if (x - cell * pitch >= w) return;
    // The hash takes the cell and row, not the texel, so a window is lit or dark as a whole.
    const bool lit = hashUnit(static_cast<int>(cell), static_cast<int>(rowY), 3, seed) < litShare;
    t.height = -0.4f;
    if (lit) {
        // The 4 in place of 3 draws a separate number, so tint does not follow from the lit test.
        // Larger values shift the colour towards blue and raise the glow.
        const float warm = hashUnit(static_cast<int>(cell), static_cast<int>(rowY), 4, seed);
        t.albedo = glm::mix(glm::vec3(1.0f, 0.86f, 0.55f), glm::vec3(0.75f, 0.9f, 1.0f), warm * 0.5f);
        t.glow = 0.85f + 0.15f * warm;
    } else {
        t.albedo = glm::vec3(0.05f, 0.06f, 0.08f);
    }
}

// Tries the regions in turn and returns from the first that contains the point; whatever is left
// is painted as DETAIL. Coordinates divided by s are in units of a 1024 atlas, so the layout holds
// at other sizes: at size 512, s is 0.5 and texel 100 becomes 200.
ShipTexel shipTexel(float u, float v, int size) {
    using namespace ShipAtlas;
    const float n = static_cast<float>(size);
    auto local = [&](const UVRect& r, float& lx, float& ly, float& w, float& h) {
        lx = (u - r.u0) * n;
        ly = (v - r.v0) * n;
        w = (r.u1 - r.u0) * n;
        h = (r.v1 - r.v0) * n;
    };
    float x = 0, y = 0, w = 1, h = 1;
    const glm::vec3 hullGrey(0.60f, 0.62f, 0.66f);
    if (inside(HULL, u, v)) {
        local(HULL, x, y, w, h);
        const float s = n / 1024.0f; // patterns are laid out for a 1024 atlas
        ShipTexel t = plating(x / s, y / s, 88.0f, 40.0f, hullGrey, 11);
        // addHull starts its rings at the bottom, so lv 0 and 1 both lie on the belly and 0.5 on
        // top. Markings for both flanks therefore come in pairs around 0.5, such as 0.355 and
        // 0.645.
        const float lu = x / w, lv = y / h; // lu along the length, lv around from the bottom
        // Belly: darker and bluer.
        const float belly = 1.0f - smoothstep(0.08f, 0.2f, std::min(lv, 1.0f - lv));
        // The smaller of lv and 1 - lv is the distance from the bottom line on either flank: the
        // tint is full up to 0.08 and gone from 0.2.
        t.albedo = glm::mix(t.albedo, t.albedo * glm::vec3(0.55f, 0.6f, 0.72f), belly);
        // Red hull bands along the upper flanks.
        for (float band : {0.355f, 0.645f})
            if (std::fabs(lv - band) < 0.012f && lu > 0.08f && lu < 0.62f && t.height > -0.5f)
                t.albedo = glm::vec3(0.62f, 0.1f, 0.07f) * (0.9f + 0.1f * t.albedo.x);
        // Window rows along both flanks.
        if (lu > 0.14f && lu < 0.86f)
            for (float row : {0.28f, 0.31f, 0.685f, 0.715f})
                windows(t, x / s, y / s, std::floor(row * 512.0f), 12.0f, 6.0f, 4.0f, 21, 0.75f);
        // Running lights near the bow.
        if (lu < 0.1f && std::fabs(lv - 0.5f) < 0.004f && std::fmod(x / s, 16.0f) < 3.0f) {
            // The first 3 of every 16 units light up along the top line: x / s = 33 leaves 1 and
            // is lit, 40 leaves 8 and is not.
            t.albedo = glm::vec3(1.0f, 0.3f, 0.2f);
            t.glow = 1.0f;
        }
        return t;
    }
    if (inside(WING, u, v)) {
        local(WING, x, y, w, h);
        const float s = n / 1024.0f;
        ShipTexel t = plating(x / s, y / s, 64.0f, 32.0f, glm::vec3(0.52f, 0.55f, 0.62f), 12);
        const float lu = x / w, lv = y / h; // lu span, lv chord
        // lv is the chord fraction from addWingAndNacelle, 0 at the leading edge. Upper and lower
        // side share these texels, so markings appear on both.
        if (lv < 0.07f) t.albedo = glm::vec3(0.3f, 0.31f, 0.34f); // leading edge
        if (lv > 0.3f && lv < 0.37f && lu > 0.2f && lu < 0.95f) t.albedo = glm::vec3(0.6f, 0.1f, 0.07f);
        if (lv > 0.4f && lv < 0.43f && lu > 0.2f && lu < 0.95f) t.albedo = glm::vec3(0.85f, 0.82f, 0.75f);
        // Only the height changes, so the line shows through the normal map and not in the colour.
        if (std::fabs(lv - 0.85f) < 0.006f) t.height = -0.6f; // flap line
        if (lu > 0.96f && lv > 0.45f && lv < 0.55f) {       // wing-tip light
            t.albedo = glm::vec3(1.0f, 0.95f, 0.8f);
            t.glow = 1.0f;
        }
        return t;
    }
    if (inside(BRIDGE, u, v)) {
        local(BRIDGE, x, y, w, h);
        const float s = n / 1024.0f;
        ShipTexel t = plating(x / s, y / s, 48.0f, 24.0f, glm::vec3(0.5f, 0.52f, 0.57f), 13);
        const float lv = y / h;
        // Darkened before the windows are drawn, because they overwrite the colour and would
        // otherwise be dimmed too. The rows start at 153, 168 and 184 of 256 and are 8 high, which
        // keeps them inside the band.
        if (lv > 0.56f && lv < 0.8f) t.albedo *= 0.55f; // dark window band
        for (float row : {0.6f, 0.66f, 0.72f})
            windows(t, x / s, y / s, std::floor(row * 256.0f), 9.0f, 5.0f, 8.0f, 23, 0.9f);
        return t;
    }
    if (inside(ENGINE_WALL, u, v)) {
        local(ENGINE_WALL, x, y, w, h);
        const float lv = y / h;
        ShipTexel t;
        // Twelve ribs along the nozzle's length, with rib running from 0 to 1 and serving as both
        // shade and height.
        const float rib = 0.5f + 0.5f * std::sin(lv * 2 * PI * 12.0f);
        t.albedo = glm::vec3(0.2f, 0.21f, 0.24f) * (0.8f + 0.4f * rib);
        t.height = rib;
        // Heat starts at 0.7 and peaks at lv = 1, which addNozzle maps to the nozzle's mouth.
        const float heat = smoothstep(0.7f, 1.0f, lv);
        t.albedo = glm::mix(t.albedo, glm::vec3(0.35f, 0.6f, 1.0f), heat * 0.5f);
        t.glow = heat * 0.35f;
        return t;
    }
    if (inside(ENGINE_CORE, u, v)) {
        local(ENGINE_CORE, x, y, w, h);
        const float dx = x / w - 0.5f, dy = y / h - 0.5f;
        // Dividing by 0.48, the scale addNozzle uses for the cap, makes r = 1 the edge of the
        // disc. Corners go beyond 1, where the smoothsteps stay at their end value.
        const float r = std::sqrt(dx * dx + dy * dy) / 0.48f;
        ShipTexel t;
        const glm::vec3 white(0.9f, 0.97f, 1.0f), blue(0.25f, 0.55f, 1.0f), rim(0.08f, 0.1f, 0.16f);
        // Both blends are blue at r = 0.6, so the colour does not jump where the formula changes.
        t.albedo = r < 0.6f ? glm::mix(white, blue, smoothstep(0.0f, 0.6f, r)) : glm::mix(blue, rim, smoothstep(0.6f, 0.95f, r));
        t.glow = 1.0f - smoothstep(0.55f, 0.95f, r);
        // The last factor is 0 up to r = 0.5, which leaves the bright centre flat and confines the
        // rings to the outer part.
        t.height = 0.3f * std::sin(r * 2 * PI * 3.0f) * smoothstep(0.5f, 0.8f, r);
        return t;
    }
    local(DETAIL, x, y, w, h);
    const float s = n / 1024.0f;
    ShipTexel t = plating(x / s, y / s, 32.0f, 20.0f, glm::vec3(0.26f, 0.27f, 0.3f), 14);
    // Cells of 24 units, of which a share set by the hash gets one round light of radius 2 at its
    // centre. For x / s = 61 the cell is 2 and lx is 13 - 12 = 1.
    const int cx = static_cast<int>(x / s / 24.0f), cy = static_cast<int>(y / s / 24.0f);
    if (hashUnit(cx, cy, 9, 14) < 0.12f) {
        const float lx = std::fmod(x / s, 24.0f) - 12.0f, ly = std::fmod(y / s, 24.0f) - 12.0f;
        if (lx * lx + ly * ly < 4.0f) {
            t.albedo = glm::vec3(1.0f, 0.75f, 0.4f);
            t.glow = 0.9f;
        }
    }
    return t;
}

} // namespace

// Maps components from -1..1 to 0..1, so a flat surface becomes 0.5, 0.5. The third component is
// not stored; a reader has to rebuild it from the unit length.
glm::vec4 encodeTwoChannelNormal(float alongTangent, float alongBinormal) {
    // The geometry shader reads the pair swapped (texture.yx), so red carries the binormal part.
    return {alongBinormal * 0.5f + 0.5f, alongTangent * 0.5f + 0.5f, 0.0f, 1.0f};
}

ShipMaps makeShipMaps(int size) {
    ShipMaps maps{Image(size, size), Image(size, size), Image(size, size)};
    // Heights are kept as floats for the whole image, since the second pass reads texels on both
    // sides of the current one.
    std::vector<float> height(static_cast<std::size_t>(size) * static_cast<std::size_t>(size));
    const float n = static_cast<float>(size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const ShipTexel t = shipTexel((static_cast<float>(x) + 0.5f) / n, (static_cast<float>(y) + 0.5f) / n, size);
            maps.diffuse.at(x, y) = glm::vec4(t.albedo, 1.0f);
            maps.glow.at(x, y) = glm::vec4(glm::vec3(t.glow), 1.0f);
            height[static_cast<std::size_t>(y) * size + x] = t.height;
        }
    // Clamping repeats the border texel, so the slope at the image's edge comes from a one-texel
    // difference.
    auto h = [&](int x, int y) {
        x = std::clamp(x, 0, size - 1);
        y = std::clamp(y, 0, size - 1);
        return height[static_cast<std::size_t>(y) * size + x];
    };
    // At a higher resolution the same slope spreads over more texels and the differences shrink,
    // so strength grows with the size: 0.9 at 1024, 1.8 at 2048.
    const float strength = 0.9f * n / 1024.0f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Rows grow downwards in the image while the binormal points up it.
            const float right = -(h(x + 1, y) - h(x - 1, y)) * strength;
            const float up = (h(x, y + 1) - h(x, y - 1)) * strength;
            // The normal leans towards lower ground. Going right from 0.25 to -0.6 at size 1024
            // gives right = 0.85 * 0.9 = 0.765, which normalises to about 0.61 and is stored in
            // green as 0.80.
            const glm::vec3 nrm = glm::normalize(glm::vec3(right, up, 1.0f));
            maps.normal.at(x, y) = encodeTwoChannelNormal(nrm.x, nrm.y);
        }
    return maps;
}

Image makeCrosshair(int size) {
    Image img(size, size);
    const float px = 1.0f / static_cast<float>(size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float dx = (static_cast<float>(x) + 0.5f) * px - 0.5f, dy = (static_cast<float>(y) + 0.5f) * px - 0.5f;
            const float r = std::sqrt(dx * dx + dy * dy);
            const float angle = std::atan2(dy, dx);
            // The sine of the doubled angle vanishes on both axes, so one factor cuts four gaps
            // into the ring.
            const float gap = std::fabs(std::sin(2.0f * angle)); // 0 on the axes
            // A ring of radius 0.3, in units of the image's width. The fade spans 2 * px, so edges
            // stay two texels soft at any size.
            float a = (1.0f - smoothstep(0.006f, 0.006f + 2 * px, std::fabs(r - 0.3f))) * smoothstep(0.12f, 0.2f, gap);
            const float ax = std::fabs(dx), ay = std::fabs(dy);
            const float tickH = (1.0f - smoothstep(0.005f, 0.005f + 2 * px, ay)) * (ax > 0.34f && ax < 0.46f ? 1.0f : 0.0f);
            const float tickV = (1.0f - smoothstep(0.005f, 0.005f + 2 * px, ax)) * (ay > 0.34f && ay < 0.46f ? 1.0f : 0.0f);
            // Parts are joined with max rather than added, so overlaps do not grow brighter.
            a = std::max({a, tickH, tickV, 1.0f - smoothstep(0.012f, 0.012f + 2 * px, r)});
            a = std::max(a, 0.35f * (1.0f - smoothstep(0.0f, 0.04f, std::fabs(r - 0.3f))) * smoothstep(0.12f, 0.2f, gap));
            img.at(x, y) = glm::vec4(0.65f, 1.0f, 0.82f, a);
        }
    return img;
}

Image makeCrosshairArrow(int size) {
    Image img(size, size);
    const float px = 1.0f / static_cast<float>(size);
    // A chevron pointing up: two arms from the tip at (0, -0.35) to (+-0.3, 0.2), and a notch.
    auto segDist = [](glm::vec2 p, glm::vec2 a, glm::vec2 b) {
        const glm::vec2 ab = b - a;
        // Clamping t keeps the nearest point on the segment instead of its endless line. a and b
        // must differ, or the divisor is 0.
        const float t = std::clamp(glm::dot(p - a, ab) / glm::dot(ab, ab), 0.0f, 1.0f);
        return glm::length(p - (a + ab * t));
    };
    // y grows downwards, so the tip's negative y puts it near the top of the image.
    const glm::vec2 tip(0.0f, -0.35f), left(-0.3f, 0.2f), right(0.3f, 0.2f), notch(0.0f, 0.02f);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const glm::vec2 p((static_cast<float>(x) + 0.5f) * px - 0.5f, (static_cast<float>(y) + 0.5f) * px - 0.5f);
            const float d = std::min({segDist(p, tip, left), segDist(p, tip, right), segDist(p, left, notch),
                                      segDist(p, right, notch)});
            float a = 1.0f - smoothstep(0.012f, 0.012f + 2 * px, d);
            // Fill between the outer arms and the notch, half transparent.
            auto side = [](glm::vec2 p0, glm::vec2 a0, glm::vec2 b0) {
                // The sign of this cross product tells on which side of the line a0 to b0 the
                // point lies.
                return (b0.x - a0.x) * (p0.y - a0.y) - (b0.y - a0.y) * (p0.x - a0.x);
            };
            // The four edges are walked in one direction, tip, right, notch, left, so a filled
            // point has to be non-negative for each. (0, -0.1) passes; (0, 0.1), below the notch,
            // fails.
            const bool inOuter = side(p, tip, right) >= 0 && side(p, right, notch) >= 0 &&
                                 side(p, notch, left) >= 0 && side(p, left, tip) >= 0;
            if (inOuter) a = std::max(a, 0.4f);
            img.at(x, y) = glm::vec4(0.65f, 1.0f, 0.82f, a);
        }
    return img;
}

Image makeStarFlare(int size) {
    Image img(size, size);
    const float px = 1.0f / static_cast<float>(size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float dx = (static_cast<float>(x) + 0.5f) * px - 0.5f, dy = (static_cast<float>(y) + 0.5f) * px - 0.5f;
            const float r = std::sqrt(dx * dx + dy * dy);
            const float ax = std::fabs(dx), ay = std::fabs(dy);
            const float core = std::exp(-r * r / 0.006f);
            const float halo = 0.6f * std::exp(-r / 0.11f);
            // Each spike multiplies a steep falloff across its axis by a slow one along it: on the
            // horizontal axis at ax = 0.22 the first term is still 0.37.
            const float spikes = std::exp(-ay / 0.008f) * std::exp(-ax / 0.22f) + std::exp(-ax / 0.008f) * std::exp(-ay / 0.22f);
            // The offsets rotated by 45 degrees; 0.7071 keeps lengths unchanged, so the diagonal
            // rays reuse the spike formula.
            const float u = (dx + dy) * 0.7071f, w = (dx - dy) * 0.7071f;
            const float diagonal = 0.4f * (std::exp(-std::fabs(u) / 0.005f) * std::exp(-std::fabs(w) / 0.08f) +
                                           std::exp(-std::fabs(w) / 0.005f) * std::exp(-std::fabs(u) / 0.08f));
            float a = std::min(1.0f, core + halo + 0.8f * spikes + diagonal);
            // max(ax, ay) measures the distance to the square border, so the fade reaches the four
            // sides evenly.
            a *= 1.0f - smoothstep(0.42f, 0.5f, std::max(ax, ay)); // nothing reaches the border
            const glm::vec3 colour = glm::mix(glm::vec3(1.0f, 0.9f, 0.75f), glm::vec3(1.0f), core);
            img.at(x, y) = glm::vec4(colour, a);
        }
    return img;
}

namespace {

// Streak lanes along v: lanes across u, each with its own brightness, colour and dash pattern.
struct Streak {
    float intensity;
    float hue;
};
Streak streakAt(float u, float v, int lanes, float sharpness, float sparsity, int dashes, std::uint32_t seed) {
    const float lane = u * static_cast<float>(lanes);
    // The modulo wraps u = 1 back to lane 0. u must not be negative, as the remainder would be
    // too.
    const int index = static_cast<int>(std::floor(lane)) % lanes;
    const float offset = lane - std::floor(lane) - 0.5f;
    // A power above 1 pushes middling lanes towards black: a hash of 0.5 becomes 0.125 with
    // sparsity 3 and 0.03 with 5, leaving few bright ones.
    const float level = std::pow(hashUnit(index, 0, 1, seed), sparsity);
    const float width = 0.12f + 0.25f * hashUnit(index, 0, 2, seed);
    const float profile = std::exp(-(offset * offset) / (width * width * sharpness));
    // Shifts each lane's dashes by its own amount, so that they do not line up across lanes.
    const float start = hashUnit(index, 0, 3, seed) * static_cast<float>(dashes);
    const float dash = smoothstep(0.35f, 0.85f, valueNoise(v * static_cast<float>(dashes) + start, static_cast<float>(index),
                                                          dashes, 0, seed + 9));
    return {level * profile * dash, hashUnit(index, 0, 4, seed)};
}

} // namespace

// Values of which other than 'a', 'b' and 'c' give the end plate. buildTunnel and buildRibbon run
// v through many repeats, so patterns for them have to meet at the image's edges.
Image makeQuorvoEffect(char which, int size) {
    Image img(size, size);
    const float n = static_cast<float>(size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float u = (static_cast<float>(x) + 0.5f) / n, v = (static_cast<float>(y) + 0.5f) / n;
            glm::vec4 out(0.0f);
            switch (which) {
            case 'a': { // outer tube: opaque indigo with teal aurora and fine streaks of light
                // The pair after the coordinates equals their scales, here 6 and 3; change them
                // together. The other fractalNoise calls in this function follow the same rule.
                const float aurora = fractalNoise(u * 6.0f, v * 3.0f, 6, 3, 4, 31);
                const float bands = fractalNoise(u * 16.0f, v * 1.0f, 16, 1, 3, 32);
                glm::vec3 c = glm::mix(glm::vec3(0.03f, 0.02f, 0.12f), glm::vec3(0.04f, 0.22f, 0.38f), smoothstep(0.35f, 0.8f, aurora));
                c += glm::vec3(0.18f, 0.05f, 0.3f) * smoothstep(0.5f, 0.9f, bands);
                const Streak s = streakAt(u, v, 96, 1.0f, 3.0f, 6, 33);
                const glm::vec3 tint = glm::mix(glm::vec3(0.45f, 0.8f, 1.0f), glm::vec3(0.95f, 0.45f, 1.0f), s.hue);
                c += tint * s.intensity * 1.2f;
                // The added bands and streaks can exceed 1, so the sum is capped before it is
                // stored.
                out = glm::vec4(glm::min(c, glm::vec3(1.0f)), 1.0f);
                break;
            }
            case 'b': { // inner tube: sparse bright streaks over a faint haze, mostly clear
                const Streak s = streakAt(u, v, 48, 0.8f, 5.0f, 3, 41);
                const float haze = 0.1f * fractalNoise(u * 8.0f, v * 2.0f, 8, 2, 3, 42);
                const glm::vec3 tint = glm::mix(glm::vec3(1.0f, 0.92f, 0.75f), glm::vec3(0.55f, 0.9f, 1.0f), s.hue);
                // Streaks and haze go into alpha while the colour is just the lane's tint, so dim
                // places turn clear instead of dark.
                out = glm::vec4(tint, std::clamp(s.intensity * 1.6f + haze, 0.0f, 1.0f));
                break;
            }
            case 'c': { // ribbons: a glowing band, soft across its width, with pulses flowing along
                // 0 at both long edges of the ribbon and 1 in the middle, as buildRibbon passes s
                // as u.
                const float across = std::sin(PI * u);
                // Four whole cycles along v, so the pulses join from one repeat to the next. The
                // inner sine bends their fronts by up to 0.12 of a cycle.
                const float pulse = 0.5f + 0.5f * std::sin(2 * PI * (v * 4.0f + 0.12f * std::sin(2 * PI * u * 2.0f)));
                const float flow = fractalNoise(u * 4.0f, v * 8.0f, 4, 8, 3, 51);
                const float core = std::exp(-std::pow((u - 0.5f) / 0.08f, 2.0f));
                const glm::vec3 c = glm::mix(glm::vec3(1.0f, 0.35f, 0.75f), glm::vec3(1.0f, 0.85f, 0.45f), across * across);
                const float a = std::pow(across, 1.5f) * (0.15f + 0.8f * pulse * flow + 0.2f * flow) + 0.45f * core * (0.6f + 0.4f * pulse);
                out = glm::vec4(glm::mix(c, glm::vec3(1.0f, 0.97f, 0.9f), core), std::clamp(a, 0.0f, 1.0f));
                break;
            }
            default: { // 'd', end plates: a light at the end of the tunnel with rays, clear corners
                const float dx = u - 0.5f, dy = v - 0.5f;
                const float r = std::sqrt(dx * dx + dy * dy);
                const float angle = std::atan2(dy, dx);
                const float core = std::exp(-r * r / 0.004f);
                const float halo = std::exp(-r / 0.09f);
                // High powers narrow the cosine peaks to 12 strong and 18 weaker rays. The angle
                // has whole-number factors, so there is no seam where atan2 jumps from PI to -PI.
                const float rays = std::pow(std::fabs(std::cos(angle * 6.0f)), 24.0f) * std::exp(-r / 0.2f) +
                                   0.5f * std::pow(std::fabs(std::cos(angle * 9.0f + 0.4f)), 40.0f) * std::exp(-r / 0.3f);
                float a = std::clamp(core + 0.85f * halo + 0.6f * rays, 0.0f, 1.0f);
                a *= 1.0f - smoothstep(0.4f, 0.5f, r);
                const glm::vec3 c = glm::mix(glm::vec3(0.7f, 0.85f, 1.0f), glm::vec3(1.0f), std::min(1.0f, core + 0.5f * halo));
                out = glm::vec4(c, a);
                break;
            }
            }
            img.at(x, y) = out;
        }
    return img;
}

} // namespace Engine::tools
