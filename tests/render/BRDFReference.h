#pragma once
// A CPU evaluation of the split-sum BRDF integral (scale and bias of F0 for one NdotV and
// roughness) with the same Hammersley points and GGX importance sampling as the shaders, in
// double precision: what the lookup table must hold.

#include <algorithm>
#include <array>
#include <cmath>

namespace Engine::test::brdf {

struct V3 {
    double x, y, z;
};
inline V3 operator*(V3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
inline V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline double dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline V3 cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline V3 normalize(V3 a) { return a * (1.0 / std::sqrt(dot(a, a))); }

inline double radicalInverse(int n) {
    double result = 0.0;
    double f = 0.5;
    while (n > 0) {
        result += (n % 2) * f;
        n /= 2;
        f *= 0.5;
    }
    return result;
}

inline V3 importanceSampleGGX(double u, double v, V3 n, double a2) {
    const double phi = 2.0 * 3.1415926535898 * u;
    const double cosTheta = std::sqrt((1.0 - v) / (1.0 + (a2 - 1.0) * v));
    const double sinTheta = std::sqrt(1.0 - cosTheta * cosTheta);
    const V3 h{std::cos(phi) * sinTheta, std::sin(phi) * sinTheta, cosTheta};
    const V3 up = std::abs(n.z) < 0.999 ? V3{0, 0, 1} : V3{1, 0, 0};
    const V3 tangent = normalize(cross(up, n));
    const V3 bitangent = cross(n, tangent);
    return normalize(tangent * h.x + bitangent * h.y + n * h.z);
}

/// (scale, bias) of the split sum for a view at `nDotV` over a surface of `roughness`.
inline std::array<double, 2> integrate(double nDotV, double roughness, int samples) {
    const V3 view{std::sqrt(std::max(0.0, 1.0 - nDotV * nDotV)), 0.0, nDotV};
    const double a = roughness * roughness;
    const auto g1 = [a](double x) { return x / (x * (1.0 - a / 2.0) + a / 2.0); };
    double A = 0.0, B = 0.0;
    for (int i = 0; i < samples; ++i) {
        const V3 h = importanceSampleGGX(double(i) / samples, radicalInverse(i), {0, 0, 1}, a * a);
        const V3 l = normalize(h * (2.0 * dot(view, h)) - view);
        const double nDotL = std::max(l.z, 0.0);
        const double nDotH = std::max(h.z, 0.0);
        const double vDotH = std::max(dot(view, h), 0.0);
        if (nDotL > 0.0) {
            const double gVis = g1(nDotV) * g1(nDotL) * vDotH / std::max(nDotH * nDotV, 0.00001);
            const double fc = std::pow(1.0 - vDotH, 5.0);
            A += (1.0 - fc) * gVis;
            B += fc * gVis;
        }
    }
    return {A / samples, B / samples};
}

} // namespace Engine::test::brdf
