/*
 * Builds the meshes of a ship, a tunnel tube and a twisting ribbon by handing functions of s and t
 * to a MeshBuilder. In the lofted parts s runs around a section and t along the length, with the
 * ship's sections read from station tables through interpolate. Texture coordinates come from the
 * same s and t, so shape and atlas position stay in step. Each public function fills its own
 * builder, moves the mesh out and runs calculateTangentSpace last, once geometry and texture
 * coordinates are complete.
 */
#include "GameModels.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <glm/geometric.hpp>

namespace Engine::tools {

namespace {

constexpr float PI = 3.14159265358979f;

/// A loft station: values interpolated along the length with Catmull-Rom splines.
struct Station {
    // Stations must be listed with rising, distinct keys: interpolate searches upwards and divides
    // by the difference between neighbouring keys.
    float key; ///< z (or height) of the station
    // Their meaning changes with the table: a is a half width in the hull, d a texture coordinate
    // in the bridge tower.
    float a, b, c, d;
};

// Keys outside the table return the end station unchanged, including its key. st must not be
// empty.
Station interpolate(const std::vector<Station>& st, float key) {
    if (key <= st.front().key) return st.front();
    if (key >= st.back().key) return st.back();
    // The bound i + 2 < size keeps p2 inside the table. In the bridge tower, key 0.46 stops at i =
    // 1, between 0.42 and 0.50, so t = 0.5.
    std::size_t i = 0;
    while (i + 2 < st.size() && st[i + 1].key < key) ++i;
    const Station& p1 = st[i];
    const Station& p2 = st[i + 1];
    const Station& p0 = i > 0 ? st[i - 1] : p1;
    const Station& p3 = i + 2 < st.size() ? st[i + 2] : p2;
    const float t = (key - p1.key) / (p2.key - p1.key);
    auto cr = [t](float v0, float v1, float v2, float v3) {
        const float t2 = t * t, t3 = t2 * t;
        // The curve passes through v1 and v2 but may swing outside them: tower half widths 0.27,
        // 0.16, 0.14, 0.34 give about 0.131 at t = 0.5.
        return 0.5f * (2 * v1 + (-v0 + v2) * t + (2 * v0 - 5 * v1 + 4 * v2 - v3) * t2 + (-v0 + 3 * v1 - 3 * v2 + v3) * t3);
    };
    return {key, cr(p0.a, p1.a, p2.a, p3.a), cr(p0.b, p1.b, p2.b, p3.b), cr(p0.c, p1.c, p2.c, p3.c),
            cr(p0.d, p1.d, p2.d, p3.d)};
}

/// Superellipse point for angle theta with exponent n.
glm::vec2 superellipse(float theta, float n) {
    const float c = std::cos(theta), s = std::sin(theta);
    // pow needs a non-negative base for a fractional exponent, so the sign is put back afterwards.
    // n = 2 gives a circle; at 45 degrees n = 3 moves each coordinate from 0.707 to 0.794, a
    // boxier section.
    auto f = [n](float v) { return std::copysign(std::pow(std::fabs(v), 2.0f / n), v); };
    return {f(c), f(s)};
}

/// An engine nozzle opening towards +z at the given centre: outer wall, rim, inner wall and core.
void addNozzle(MeshBuilder& mb, glm::vec3 centre, float radius, float length) {
    const int seg = 16;
    auto ringAt = [&](float r, float z) {
        return [=](float s) {
            const float a = 2 * PI * s;
            return glm::vec3(centre.x + r * std::cos(a), centre.y + r * std::sin(a), z);
        };
    };
    const float z0 = centre.z, z1 = centre.z + length;
    // The wall flares towards the mouth. Radius 0.17 and length 0.2 give 0.190 outside and 0.153
    // inside, with the core 0.16 deep.
    const float rOut = radius * 1.12f, rIn = radius * 0.9f;
    mb.addSurface([&](float s, float t) { return ringAt(radius + (rOut - radius) * t, z0 + length * t)(s); },
                  [](float s, float t) { return ShipAtlas::ENGINE_WALL.at(s, t); }, seg, 3, true);
    // Rim between outer and inner wall, facing backwards.
    mb.addSurface([&](float s, float t) { return ringAt(rOut + (rIn - rOut) * t, z1)(s); },
                  [](float s, float t) { return ShipAtlas::ENGINE_WALL.at(s, 0.9f + 0.1f * t); }, seg, 1, true,
                  Facing::Outward, glm::vec3(0, 0, 1));
    // v falls from 1 at the mouth to 0 inside, so the glow shipTexel paints near v = 1 sits at the
    // lip.
    mb.addSurface([&](float s, float t) { return ringAt(rIn, z1 - length * 0.8f * t)(s); },
                  [](float s, float t) { return ShipAtlas::ENGINE_WALL.at(s, 1.0f - t); }, seg, 3, true,
                  Facing::Inward);
    const UVRect core = ShipAtlas::ENGINE_CORE;
    mb.addCap(glm::vec3(centre.x, centre.y, z1 - length * 0.8f), ringAt(rIn, z1 - length * 0.8f), {0, 0, 1},
              [core](float s, float t) {
                  const float a = 2 * PI * s;
                  // 0.48 has to match the divisor in the ENGINE_CORE branch of shipTexel, which
                  // then gets t back as its radius.
                  return core.at(0.5f + 0.48f * t * std::cos(a), 0.5f + 0.48f * t * std::sin(a));
              },
              seg);
}

void addHull(MeshBuilder& mb) {
    // z, half width, top height, bottom height, centre height
    const std::vector<Station> hull = {
        {-2.60f, 0.03f, 0.02f, 0.02f, 0.00f}, {-2.35f, 0.17f, 0.08f, 0.07f, 0.00f},
        {-1.90f, 0.31f, 0.15f, 0.13f, 0.01f}, {-1.20f, 0.45f, 0.22f, 0.19f, 0.02f},
        {-0.40f, 0.55f, 0.27f, 0.23f, 0.03f}, {0.50f, 0.59f, 0.30f, 0.25f, 0.03f},
        {1.40f, 0.57f, 0.29f, 0.26f, 0.02f},  {2.10f, 0.51f, 0.27f, 0.25f, 0.02f},
        {2.35f, 0.47f, 0.25f, 0.23f, 0.02f},
    };
    const float z0 = hull.front().key, z1 = hull.back().key;
    auto section = [&](float s, float z) {
        const Station st = interpolate(hull, z);
        // Starting at -90 degrees puts s = 0 and s = 1 at the bottom and s = 0.5 on top, which the
        // HULL painting in shipTexel relies on.
        const float theta = -PI / 2 + 2 * PI * s;
        const glm::vec2 e = superellipse(theta, 3.0f);
        return glm::vec3(st.a * e.x, st.d + (e.y > 0 ? st.b : st.c) * e.y, z);
    };
    mb.addSurface([&](float s, float t) { return section(s, z0 + (z1 - z0) * t); },
                  [](float s, float t) { return ShipAtlas::HULL.at(t, s); }, 32, 28, true);
    // Flat stern plate around the engines.
    mb.addCap(glm::vec3(0, 0.02f, z1), [&](float s) { return section(s, z1); }, {0, 0, 1},
              [](float s, float t) { return ShipAtlas::DETAIL.at(0.5f + 0.45f * t * std::cos(2 * PI * s),
                                                                  0.5f + 0.45f * t * std::sin(2 * PI * s)); },
              32);

    // Dorsal spine: a low ridge along the top from the bow to the bridge.
    const std::vector<Station> spine = {
        {-2.0f, 0.02f, 0.00f, 0, 0}, {-1.6f, 0.09f, 0.05f, 0, 0}, {-0.6f, 0.15f, 0.08f, 0, 0},
        {0.6f, 0.16f, 0.09f, 0, 0},  {1.2f, 0.10f, 0.05f, 0, 0},
    };
    auto spineAt = [&](float s, float z) {
        const Station st = interpolate(spine, z);
        const Station h = interpolate(hull, z);
        const float theta = 2 * PI * s;
        const glm::vec2 e = superellipse(theta, 2.2f);
        // The base lies a little below the hull's top, so the ridge is sunk into it: at z = -0.4
        // it is 0.03 + 0.27 * 0.92 = 0.278 against a top of 0.30.
        const float base = h.d + h.b * 0.92f;
        return glm::vec3(st.a * e.x, base + std::max(0.0f, e.y) * st.b - 0.04f * std::max(0.0f, -e.y), z);
    };
    mb.addSurface([&](float s, float t) { return spineAt(s, -2.0f + 3.2f * t); },
                  [](float s, float t) { return ShipAtlas::HULL.at(0.1f + 0.7f * t, 0.45f + 0.1f * s); }, 12, 14,
                  true);
}

void addWingAndNacelle(MeshBuilder& mb) {
    // Taken before the first triangle, since mirrorX at the end has to cover the wing, nacelle,
    // nozzle and fin.
    const std::size_t mark = mb.mark();
    // Right wing: span t from the hull side to the nacelle, section around the chord.
    auto wing = [](float s, float t) {
        // The root starts inside the hull, and the tip at x = 1.82 ends inside the nacelle, whose
        // near side is at about 1.9 - 0.17 = 1.73.
        const float x = 0.40f + 1.42f * t;
        const float y = -0.04f - 0.12f * t;
        const float le = -0.35f + 1.45f * t, te = 1.95f - 0.1f * t;
        const float thickness = 0.10f - 0.06f * t;
        const float phi = 2 * PI * s;
        // c is the chord fraction: 0 at the leading edge, 1 at the trailing edge halfway round,
        // then back. The sign of sin(phi) separates upper from lower side. At the root, phi = 90
        // degrees gives c = 0.5 and an offset of 0.05 * 0.7 = 0.035.
        const float c = (1.0f - std::cos(phi)) * 0.5f;
        return glm::vec3(x, y + 0.5f * thickness * std::sin(phi) * (1.0f - 0.6f * c), le + (te - le) * c);
    };
    mb.addSurface(wing,
                  [&](float s, float t) {
                      const float c = (1.0f - std::cos(2 * PI * s)) * 0.5f;
                      return ShipAtlas::WING.at(t, c);
                  },
                  16, 10, true);

    // Nacelle at the tip, running along z.
    const glm::vec3 axis(1.9f, -0.17f, 0.0f);
    const std::vector<Station> profile = {
        {-0.15f, 0.015f, 0, 0, 0}, {0.15f, 0.11f, 0, 0, 0}, {0.5f, 0.165f, 0, 0, 0},
        {1.8f, 0.17f, 0, 0, 0},    {2.15f, 0.15f, 0, 0, 0}, {2.3f, 0.15f, 0, 0, 0},
    };
    auto nacelle = [&](float s, float t) {
        const float z = -0.15f + 2.45f * t;
        const float r = interpolate(profile, z).a;
        const float a = 2 * PI * s;
        return glm::vec3(axis.x + r * std::cos(a), axis.y + r * std::sin(a), z);
    };
    mb.addSurface(nacelle, [](float s, float t) { return ShipAtlas::HULL.at(0.05f + 0.5f * t, 0.2f + 0.3f * s); },
                  16, 14, true);
    addNozzle(mb, glm::vec3(axis.x, axis.y, 2.3f), 0.13f, 0.14f);
    // Fin on top of the nacelle.
    mb.addTriangle({1.9f, 0.0f, 1.2f}, {1.9f, 0.0f, 2.1f}, {1.9f, 0.38f, 2.0f}, ShipAtlas::WING.at(0.6f, 0.2f),
                   ShipAtlas::WING.at(0.6f, 0.9f), ShipAtlas::WING.at(0.95f, 0.85f));
    // The same triangle with two corners swapped, along with their texture coordinates, gives the
    // flat fin a face on its other side.
    mb.addTriangle({1.9f, 0.0f, 1.2f}, {1.9f, 0.38f, 2.0f}, {1.9f, 0.0f, 2.1f}, ShipAtlas::WING.at(0.6f, 0.2f),
                   ShipAtlas::WING.at(0.95f, 0.85f), ShipAtlas::WING.at(0.6f, 0.9f));
    mb.mirrorX(mark);
}

void addBridge(MeshBuilder& mb) {
    // height, half width, half depth, z centre, v in the bridge region
    const std::vector<Station> tower = {
        {0.20f, 0.27f, 0.52f, 1.05f, 0.00f}, {0.42f, 0.16f, 0.34f, 1.12f, 0.30f},
        {0.50f, 0.14f, 0.26f, 1.14f, 0.45f}, {0.56f, 0.34f, 0.25f, 1.12f, 0.55f},
        {0.66f, 0.37f, 0.26f, 1.12f, 0.80f}, {0.71f, 0.30f, 0.20f, 1.13f, 0.92f},
        {0.73f, 0.20f, 0.12f, 1.13f, 1.00f},
    };
    const float y0 = tower.front().key, y1 = tower.back().key;
    auto at = [&](float s, float y) {
        const Station st = interpolate(tower, y);
        const glm::vec2 e = superellipse(2 * PI * s, 3.5f);
        return glm::vec3(st.a * e.x, y, st.c + st.b * e.y);
    };
    mb.addSurface([&](float s, float t) { return at(s, y0 + (y1 - y0) * t); },
                  [&](float s, float t) {
                      // v comes from the table, not straight from the height, which places v 0.55
                      // to 0.80, the window band, on the flared part between y 0.56 and 0.66.
                      return ShipAtlas::BRIDGE.at(s, interpolate(tower, y0 + (y1 - y0) * t).d);
                  },
                  28, 12, true);
    mb.addCap(glm::vec3(0, y1, 1.13f), [&](float s) { return at(s, y1); }, {0, 1, 0},
              [](float s, float t) { return ShipAtlas::DETAIL.at(0.5f + 0.3f * t * std::cos(2 * PI * s),
                                                                  0.5f + 0.3f * t * std::sin(2 * PI * s)); },
              28);
    // Antenna mast and a sensor bar on the roof.
    mb.addBox({0.0f, 0.83f, 1.18f}, {0.012f, 0.11f, 0.012f}, ShipAtlas::DETAIL);
    mb.addBox({0.0f, 0.90f, 1.18f}, {0.12f, 0.008f, 0.012f}, ShipAtlas::DETAIL);
}

void addTurret(MeshBuilder& mb, float z, float y) {
    const UVRect d = ShipAtlas::DETAIL;
    mb.addBox({0.0f, y + 0.035f, z}, {0.09f, 0.035f, 0.11f}, d);
    for (float x : {-0.035f, 0.035f}) mb.addBox({x, y + 0.045f, z - 0.2f}, {0.012f, 0.012f, 0.14f}, d);
}

} // namespace

ImportedMeshData buildShip() {
    MeshBuilder mb;
    addHull(mb);
    addWingAndNacelle(mb);
    addBridge(mb);
    // y is matched by hand to the dorsal spine, whose top works out near 0.25 at z = -1.45 and
    // 0.33 at z = -0.75. Reshaping the hull or spine means choosing y again.
    addTurret(mb, -1.45f, 0.22f);
    addTurret(mb, -0.75f, 0.33f);
    // The nozzles start on the stern plate, the hull's last station. Their flared walls just clear
    // each other: centres are 0.328 apart and the outer radii add up to 0.190 + 0.134 = 0.325.
    addNozzle(mb, {0.0f, 0.04f, 2.35f}, 0.17f, 0.2f);
    addNozzle(mb, {-0.32f, -0.03f, 2.35f}, 0.12f, 0.16f);
    addNozzle(mb, {0.32f, -0.03f, 2.35f}, 0.12f, 0.16f);
    ImportedMeshData data = std::move(mb.imported());
    calculateTangentSpace(data);
    return data;
}

ImportedMeshData buildTunnel() {
    MeshBuilder mb;
    // Rings at whole repeats from about -85 to +18 units; u goes twice around, v once per repeat.
    const int first = -28, last = 6;
    const float zFirst = first * TUNNEL_REPEAT, zLast = last * TUNNEL_REPEAT;
    // 34 repeats of 3.028 units get one grid step each, so v is a whole number at each ring, from
    // 34 at the far -z end down to 0.
    mb.addSurface(
        [&](float s, float t) {
            const float a = 2 * PI * s;
            return glm::vec3(std::cos(a), std::sin(a), zFirst + (zLast - zFirst) * t);
        },
        [&](float s, float t) { return glm::vec2(2.0f * s, static_cast<float>(last - first) * (1.0f - t)); }, 48,
        last - first, true, Facing::Inward);
    ImportedMeshData data = std::move(mb.imported());
    calculateTangentSpace(data);
    return data;
}

ImportedMeshData buildRibbon(int which) {
    // A strip winding around the tube's axis while twisting about its own centre line.
    const bool second = which == 2;
    // Any value of which other than 2 gives the first ribbon.
    const float radius = second ? 0.27f : 0.19f;
    const float turn = second ? 4.0f : 5.0f;      // length of one turn around the axis
    // Over 20 units, 16 texture repeats, both ribbons make whole turns (4 or 5) and 8 half twists,
    // so their shape repeats too. Keep that when changing turn or twist.
    const float twist = second ? -2.5f : 2.5f;    // length of one half twist of the strip
    const float width = second ? 0.05f : 0.065f;
    const float phase = second ? PI : 0.0f;
    const float z0 = -44.0f, z1 = 6.0f;
    // 64 steps per turn: 640 for the first ribbon, 800 for the second.
    const int segments = static_cast<int>((z1 - z0) / turn * 64.0f);
    auto centre = [&](float z) {
        const float a = phase + 2 * PI * z / turn;
        return glm::vec3(radius * std::cos(a), radius * std::sin(a), z);
    };
    auto strip = [&](float s, float t) {
        const float z = z0 + (z1 - z0) * t;
        const glm::vec3 c = centre(z);
        const glm::vec3 radial = glm::normalize(glm::vec3(c.x, c.y, 0.0f));
        // The helix direction, as a central difference over 0.02 units. With radial it yields
        // side, and the strip's width rotates in the plane of radial and side.
        const glm::vec3 along = glm::normalize(centre(z + 0.01f) - centre(z - 0.01f));
        const glm::vec3 side = glm::normalize(glm::cross(along, radial));
        const float b = PI * z / twist;
        const glm::vec3 dir = radial * std::cos(b) + side * std::sin(b);
        return c + dir * (width * (s - 0.5f));
    };
    auto uv = [&](float s, float t) { return glm::vec2(s, (z1 - z0) * (1.0f - t) / RIBBON_REPEAT); };
    MeshBuilder mb;
    // Both sides, since the strip shows either face as it twists.
    mb.addSurface(strip, uv, 1, segments, false, Facing::Outward);
    // Fixed before the loop appends to the same arrays, so the copies are not copied again.
    const std::size_t frontEnd = mb.mark();
    ImportedMeshData& d = mb.imported();
    // Corners 0, 1, 2 become 0, 2, 1 with negated normals, which turns the copied triangle to face
    // the other way.
    for (std::size_t c = 0; c + 2 < frontEnd; c += 3)
        for (std::size_t k : {c, c + 2, c + 1}) {
            d.points.push_back(d.points[k]);
            d.uvs.push_back(d.uvs[k]);
            d.normals.push_back(-d.normals[k]);
        }
    ImportedMeshData data = std::move(mb.imported());
    calculateTangentSpace(data);
    return data;
}

} // namespace Engine::tools
