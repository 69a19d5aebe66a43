/*
 * Draws meshes into a colour buffer and a depth buffer on the CPU. draw transforms the vertices,
 * clips each triangle at the near plane and hands the pieces to rasterise, which finds the covered
 * pixels, interpolates the attributes and asks shade for each colour before blending it in. The
 * camera and lights are kept between draws, so they must be set before the draws that depend on
 * them, and clear must come first. Depth holds the distance along the view direction, smaller
 * being nearer, rather than a value in a fixed range.
 */
#include "SoftwareRenderer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>
#include <glm/matrix.hpp>

namespace Engine::tools {

MipImage MipImage::fromImage(const Image& image) {
    MipImage m;
    m.levels.push_back(image);
    while (m.levels.back().width > 1 || m.levels.back().height > 1) m.levels.push_back(m.levels.back().downsampled());
    return m;
}

// lod is rounded to the nearest level and clamped to the chain: 1.4 reads level 1, 1.5 level 2,
// and a negative value level 0. An empty chain gives white, which leaves a multiplied colour
// unchanged.
glm::vec4 MipImage::sample(glm::vec2 uv, float lod) const {
    if (levels.empty()) return glm::vec4(1.0f);
    const int level = std::clamp(static_cast<int>(std::floor(lod + 0.5f)), 0, static_cast<int>(levels.size()) - 1);
    return levels[static_cast<std::size_t>(level)].sample(uv.x, uv.y);
}

// Depth starts at zero here, nearer than anything drawn, so depth-tested draws show nothing until
// clear sets it to infinity.
SoftwareRenderer::SoftwareRenderer(int w, int h)
    : width(w), height(h), colour(static_cast<std::size_t>(w * h)), depth(static_cast<std::size_t>(w * h)) {}

void SoftwareRenderer::clear(const glm::vec4& c) {
    std::fill(colour.begin(), colour.end(), c);
    std::fill(depth.begin(), depth.end(), std::numeric_limits<float>::infinity());
}

void SoftwareRenderer::clear(const Image& background) {
    clear(glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
    if (background.width == width && background.height == height) colour = background.pixels;
}

void SoftwareRenderer::setCamera(const glm::mat4& v, const glm::mat4& p) {
    view = v;
    projection = p;
}

void SoftwareRenderer::setLights(std::vector<PointLight> l, glm::vec3 a) {
    lights = std::move(l);
    ambient = a;
}

Image SoftwareRenderer::image() const {
    Image out(width, height);
    for (std::size_t i = 0; i < colour.size(); ++i) out.pixels[i] = glm::vec4(glm::vec3(colour[i]), 1.0f);
    return out;
}

namespace {
glm::vec3 toLinear(glm::vec3 c) { return glm::pow(glm::max(c, glm::vec3(0.0f)), glm::vec3(2.2f)); }
glm::vec3 toDisplay(glm::vec3 c) { return glm::pow(glm::max(c, glm::vec3(0.0f)), glm::vec3(1.0f / 2.2f)); }
} // namespace

void SoftwareRenderer::draw(const DrawItem& item) {
    if (!item.mesh) return;
    const PreparedMesh& m = *item.mesh;
    const glm::mat4 vp = projection * view;
    // The inverse transpose keeps normals perpendicular to the surface under uneven scaling; a
    // model matrix with a zero scale has no inverse.
    const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(item.model)));
    std::vector<ClipVertex> verts(m.positions.size());
    for (std::size_t i = 0; i < verts.size(); ++i) {
        const glm::vec4 world = item.model * glm::vec4(m.positions[i], 1.0f);
        verts[i] = {vp * world, glm::vec3(world), m.uvs[i], normalMatrix * m.normals[i],
                    normalMatrix * m.tangents[i], normalMatrix * m.binormals[i]};
    }
    auto lerp = [](const ClipVertex& a, const ClipVertex& b, float t) {
        return ClipVertex{a.clip + (b.clip - a.clip) * t, a.world + (b.world - a.world) * t, a.uv + (b.uv - a.uv) * t,
                          a.normal + (b.normal - a.normal) * t, a.tangent + (b.tangent - a.tangent) * t,
                          a.binormal + (b.binormal - a.binormal) * t};
    };
    for (std::size_t i = 0; i + 2 < m.indices.size(); i += 3) {
        // Clip against the near plane (z > -w) so triangles passing the camera stay finite.
        std::vector<ClipVertex> poly = {verts[m.indices[i]], verts[m.indices[i + 1]], verts[m.indices[i + 2]]};
        std::vector<ClipVertex> clipped;
        for (std::size_t k = 0; k < poly.size(); ++k) {
            const ClipVertex& a = poly[k];
            const ClipVertex& b = poly[(k + 1) % poly.size()];
            // Signed distances to the near plane. With da = 1 and db = -3 the edge crosses at t =
            // 1 / 4, where the interpolated z + w is 0.
            const float da = a.clip.z + a.clip.w, db = b.clip.z + b.clip.w;
            if (da >= 0) clipped.push_back(a);
            if ((da >= 0) != (db >= 0)) clipped.push_back(lerp(a, b, da / (da - db)));
        }
        // Clipping leaves 0, 3 or 4 corners in their original order, so this fan yields up to two
        // triangles with the same winding.
        for (std::size_t k = 1; k + 1 < clipped.size(); ++k) rasterise(clipped[0], clipped[k], clipped[k + 1], item);
    }
}

void SoftwareRenderer::rasterise(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c, const DrawItem& item) {
    // Edge functions in double: the tunnel's long triangles reach far outside the screen.
    const ClipVertex* v[3] = {&a, &b, &c};
    glm::dvec2 s[3];
    double invW[3];
    for (int k = 0; k < 3; ++k) {
        const double w = std::max(static_cast<double>(v[k]->clip.w), 1e-9);
        invW[k] = 1.0 / w;
        s[k] = {(v[k]->clip.x * invW[k] * 0.5 + 0.5) * width, (0.5 - v[k]->clip.y * invW[k] * 0.5) * height};
    }
    // Screen y points down, so a counter-clockwise (front) triangle has a negative area here.
    const double area = (s[1].x - s[0].x) * (s[2].y - s[0].y) - (s[2].x - s[0].x) * (s[1].y - s[0].y);
    // A NaN area compares false with 0, so it needs the isfinite test to be rejected.
    if (area >= 0.0 || !std::isfinite(area)) return;
    // The box is clamped to the screen while still in double, since converting a far-off
    // coordinate straight to int could overflow.
    const double minX = std::max(0.0, std::floor(std::min({s[0].x, s[1].x, s[2].x})));
    const double maxX = std::min(width - 1.0, std::ceil(std::max({s[0].x, s[1].x, s[2].x})));
    const double minY = std::max(0.0, std::floor(std::min({s[0].y, s[1].y, s[2].y})));
    const double maxY = std::min(height - 1.0, std::ceil(std::max({s[0].y, s[1].y, s[2].y})));
    if (minX > maxX || minY > maxY) return;
    const int x0 = static_cast<int>(minX), x1 = static_cast<int>(maxX);
    const int y0 = static_cast<int>(minY), y1 = static_cast<int>(maxY);
    // Each weight is the area of the triangle formed by the point and the other two corners over
    // the whole area. Both are negative inside, so inside means all three weights are at least 0.
    auto bary = [&](double px, double py, double& l0, double& l1, double& l2) {
        l0 = ((s[1].x - px) * (s[2].y - py) - (s[2].x - px) * (s[1].y - py)) / area;
        l1 = ((s[2].x - px) * (s[0].y - py) - (s[0].x - px) * (s[2].y - py)) / area;
        l2 = 1.0 - l0 - l1;
    };
    // 1/w is linear on screen, attributes are not, so weights are scaled by 1/w and renormalised.
    // Halfway between depths 1 and 3 the terms are 1/2 and 1/6, giving weights 0.75 and 0.25 and a
    // depth of 1.5.
    auto perspective = [&](double l0, double l1, double l2, float& w0, float& w1, float& w2) {
        const double q0 = l0 * invW[0], q1 = l1 * invW[1], q2 = l2 * invW[2];
        const double sum = q0 + q1 + q2;
        w0 = static_cast<float>(q0 / sum);
        w1 = static_cast<float>(q1 / sum);
        w2 = static_cast<float>(q2 / sum);
        return static_cast<float>(1.0 / sum); // view depth
    };
    // The diffuse size sets the level of detail for the normal and glow maps as well; 256 is used
    // when there is no diffuse texture.
    const float texW = item.diffuse && !item.diffuse->empty() ? static_cast<float>(item.diffuse->levels[0].width) : 256.0f;
    const float texH = item.diffuse && !item.diffuse->empty() ? static_cast<float>(item.diffuse->levels[0].height) : 256.0f;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const double px = x + 0.5, py = y + 0.5;
            double l0, l1, l2;
            bary(px, py, l0, l1, l2);
            if (l0 < 0 || l1 < 0 || l2 < 0) continue;
            float w0, w1, w2;
            const float z = perspective(l0, l1, l2, w0, w1, w2);
            const std::size_t idx = static_cast<std::size_t>(y) * width + x;
            if (item.depthTest && z > depth[idx]) continue;
            const glm::vec2 uv = a.uv * w0 + b.uv * w1 + c.uv * w2;
            // Level of detail from the uv change over one pixel in x and y.
            float m0, m1, m2, n0, n1, n2;
            bary(px + 1.0, py, l0, l1, l2);
            perspective(l0, l1, l2, m0, m1, m2);
            bary(px, py + 1.0, l0, l1, l2);
            perspective(l0, l1, l2, n0, n1, n2);
            const glm::vec2 du = a.uv * m0 + b.uv * m1 + c.uv * m2 - uv;
            const glm::vec2 dv = a.uv * n0 + b.uv * n1 + c.uv * n2 - uv;
            const float rho = std::max(glm::length(du * glm::vec2(texW, texH)), glm::length(dv * glm::vec2(texW, texH)));
            // rho is in texels per pixel: 4 gives level 2. Zero change would make log2 minus
            // infinity, hence the limit.
            const float lod = rho > 1e-8f ? std::log2(rho) : 0.0f;
            const glm::vec3 world = a.world * w0 + b.world * w1 + c.world * w2;
            const glm::vec3 n = a.normal * w0 + b.normal * w1 + c.normal * w2;
            const glm::vec3 t = a.tangent * w0 + b.tangent * w1 + c.tangent * w2;
            const glm::vec3 bn = a.binormal * w0 + b.binormal * w1 + c.binormal * w2;
            const glm::vec4 src = shade(item, world, uv, lod, n, t, bn);
            glm::vec4& dst = colour[idx];
            dst = glm::vec4(glm::vec3(src) * src.a + glm::vec3(dst) * (1.0f - src.a), 1.0f);
            if (item.depthWrite) depth[idx] = z;
        }
}

glm::vec4 SoftwareRenderer::shade(const DrawItem& item, const glm::vec3& world, const glm::vec2& uv, float lod,
                                  const glm::vec3& n, const glm::vec3& t, const glm::vec3& b) const {
    glm::vec4 base = item.objectColour;
    if (item.diffuse) base *= item.diffuse->sample(uv, lod);
    float glow = item.glowAmount;
    if (item.glow) glow += item.glow->sample(uv, lod).r;
    if (item.shadeless) return glm::vec4(glm::min(glm::vec3(base) * (1.0f + glow), glm::vec3(1.0f)), base.a);

    glm::vec3 normal = glm::normalize(n);
    if (item.normal) {
        const glm::vec4 tex = item.normal->sample(uv, lod);
        const float tx = tex.g * 2.0f - 1.0f, ty = tex.r * 2.0f - 1.0f; // texture.yx, as the shader reads it
        // Only x and y are stored, so z follows from unit length: r = g = 0.5 gives (0, 0, 1) and
        // leaves the normal unchanged.
        const float tz = std::sqrt(std::max(0.0f, 1.0f - tx * tx - ty * ty));
        const glm::vec3 bumped = glm::normalize(t) * tx + glm::normalize(b) * ty + normal * tz;
        // A zero-length tangent or binormal normalises to NaN; the interpolated normal is kept
        // then.
        if (std::isfinite(bumped.x)) normal = glm::normalize(bumped);
    }
    const glm::vec3 albedo = toLinear(glm::vec3(base));
    glm::vec3 light = ambient;
    const glm::vec3 eye = glm::vec3(glm::inverse(view)[3]);
    for (const PointLight& l : lights) {
        const glm::vec3 d = l.position - world;
        const float dist = glm::length(d);
        const glm::vec3 L = d / dist;
        // The factor is never above 1. With the default attenuation a light at distance 10 gives 1
        // / (1 + 1.4 + 7), about 0.11.
        const float att = 1.0f / std::max(1.0f, l.attenuation.x + l.attenuation.y * dist + l.attenuation.z * dist * dist);
        const float diffuse = std::max(0.0f, glm::dot(normal, L));
        const glm::vec3 H = glm::normalize(L + glm::normalize(eye - world));
        const float spec = diffuse > 0 ? std::pow(std::max(0.0f, glm::dot(normal, H)), 48.0f) * 0.35f : 0.0f;
        light += l.colour * att * (diffuse + spec);
    }
    // Glow is added apart from the light sum, so it shows in unlit places too, tinted by albedo.
    const glm::vec3 lit = albedo * light + albedo * glow * 1.5f;
    return glm::vec4(glm::min(toDisplay(lit), glm::vec3(1.0f)), base.a);
}

} // namespace Engine::tools
