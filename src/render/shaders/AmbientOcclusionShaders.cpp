// Fragment sources of the ambient occlusion at reduced resolution: the view depth of each
// occlusion texel, the occlusion itself from a small kernel turned per pixel over a 4 x 4
// interleaved pattern, a depth-aware separable blur, and the depth-aware upsample to the
// window's pixels. Each pairs with the fullscreen vertex source and works on whole texels
// (texelFetch): every read hits a texel centre.

#include "render/shaders/ShaderSources.h"

#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>

namespace Engine::epriv::shaders {

namespace {

// The view depth (distance along the view axis) of a depth-buffer value. The logarithmic depth
// stores log2(1 + w) / log2(far + 1) (DepthDecode.x = log2(far + 1)); reversed-Z stores
// a / w + b (DepthDecode = (a, -b)).
constexpr std::string_view viewDepthDecoding = R"GLSL(
uniform vec2 DepthDecode;
float ViewDepthFromWindow(float d){
#ifdef REVERSED_Z
    return DepthDecode.x / max(d + DepthDecode.y, 1.0e-30);
#else
    return exp2(d * DepthDecode.x) - 1.0;
#endif
}
)GLSL";

// One view depth per occlusion texel: that of the window pixel at the centre of its block.
constexpr std::string_view occlusionDepthMain = R"GLSL(
uniform sampler2D gDepthMap;
uniform int Divisor;

void main(){
    ivec2 last = textureSize(gDepthMap, 0) - ivec2(1);
    ivec2 pixel = min(ivec2(gl_FragCoord.xy) * Divisor + ivec2(Divisor / 2), last);
    gl_FragData[0] = vec4(ViewDepthFromWindow(texelFetch(gDepthMap, pixel, 0).r), 0.0, 0.0, 1.0);
}
)GLSL";

// Occlusion of each texel by its neighbours in view space, the estimator of the full-size pass
// (bias, fall-off by distance, intensity) on SAMPLES depth reads. KERNEL spreads the reads over
// a disc (a spiral from a quarter of the radius outwards); the disc turns by a different angle
// in each pixel of a 4 x 4 block, so that the blur gathers 16 turns of the kernel. Writes the
// square of the occlusion (as the blended full-size pass left it) and the texel's view depth,
// which the blur and the upsample compare with.
constexpr std::string_view occlusionMain = R"GLSL(
uniform sampler2D gNormalMap;
uniform sampler2D ViewDepth;
uniform mat4 View;
uniform vec4 RayOrigin;
uniform vec4 RaySlope;
uniform vec4 SSAOInfo;
uniform vec2 Radius;
uniform vec2 WindowSize;
uniform int Divisor;

vec3 ViewPositionOf(ivec2 texel, float w){
    vec2 pixel = vec2(texel * Divisor + ivec2(Divisor / 2)) + 0.5;
    vec2 ndc = pixel / WindowSize * 2.0 - 1.0;
    return vec3(RayOrigin.xy + RayOrigin.zw * ndc + (RaySlope.xy + RaySlope.zw * ndc) * w, -w);
}

void main(){
    ivec2 texel = ivec2(gl_FragCoord.xy);
    ivec2 last = textureSize(ViewDepth, 0) - ivec2(1);
    float w = texelFetch(ViewDepth, texel, 0).r;
    vec3 position = ViewPositionOf(texel, w);
    ivec2 pixel = min(texel * Divisor + ivec2(Divisor / 2), textureSize(gNormalMap, 0) - ivec2(1));
    vec3 normal = (View * vec4(DecodeOctahedron(texelFetch(gNormalMap, pixel, 0).rg), 0.0)).xyz;

    // The 4 x 4 ordered-dither index of the texel turns the kernel by a sixteenth of a turn each.
    int x = texel.x & 3;
    int y = texel.y & 3;
    int bayer = ((x ^ y) & 1) * 8 + (y & 1) * 4 + (((x ^ y) >> 1) & 1) * 2 + ((y >> 1) & 1);
    float angle = float(bayer) * (2.0 * KPI / 16.0);
    mat2 turn = mat2(cos(angle), sin(angle), -sin(angle), cos(angle));

    float occlusion = 0.0;
    for(int i = 0; i < SAMPLES; ++i){
        vec2 offset = (turn * KERNEL[i]) * Radius;
        ivec2 other = clamp(texel + ivec2(floor(offset + 0.5)), ivec2(0), last);
        vec3 difference = ViewPositionOf(other, texelFetch(ViewDepth, other, 0).r) - position;
        float len = length(difference);
        vec3 direction = difference / max(len, 0.000001);
        occlusion += max(0.0, dot(normal, direction) - SSAOInfo.z) * (1.0 / (1.0 + len * SSAOInfo.w));
    }
    occlusion = clamp(occlusion * SSAOInfo.y / float(SAMPLES), 0.0, 1.0);
    gl_FragData[0] = vec4(occlusion * occlusion, w, 0.0, 1.0);
}
)GLSL";

// Five taps (1 4 6 4 1) along Direction, each weighed down by its difference in view depth from
// the centre, so that occlusion does not bleed across silhouettes.
constexpr std::string_view occlusionBlurMain = R"GLSL(
uniform sampler2D Source;
uniform ivec2 Direction;

const float WEIGHTS[3] = float[](0.375, 0.25, 0.0625);

void main(){
    ivec2 texel = ivec2(gl_FragCoord.xy);
    ivec2 last = textureSize(Source, 0) - ivec2(1);
    vec2 centre = texelFetch(Source, texel, 0).rg;
    float sharpness = 10.0 / max(centre.g, 1.0e-6);
    float sum = centre.r * WEIGHTS[0];
    float total = WEIGHTS[0];
    for(int i = 1; i < 3; ++i){
        vec2 a = texelFetch(Source, clamp(texel + Direction * i, ivec2(0), last), 0).rg;
        vec2 b = texelFetch(Source, clamp(texel - Direction * i, ivec2(0), last), 0).rg;
        float wa = WEIGHTS[i] * max(0.0, 1.0 - abs(a.g - centre.g) * sharpness);
        float wb = WEIGHTS[i] * max(0.0, 1.0 - abs(b.g - centre.g) * sharpness);
        sum += a.r * wa + b.r * wb;
        total += wa + wb;
    }
    gl_FragData[0] = vec4(sum / total, centre.g, 0.0, 1.0);
}
)GLSL";

// The occlusion of a window pixel from the four occlusion texels around it: bilinear weights,
// each scaled down by the texel's difference in view depth from the pixel's, so that an edge
// takes its occlusion from its own side. Written into the alpha of the bound target, times Gain.
constexpr std::string_view occlusionUpsampleMain = R"GLSL(
uniform sampler2D gDepthMap;
uniform sampler2D Occlusion;
uniform int Divisor;
uniform float Gain;

void main(){
    ivec2 pixel = ivec2(gl_FragCoord.xy);
    float w = ViewDepthFromWindow(texelFetch(gDepthMap, pixel, 0).r);
    ivec2 last = textureSize(Occlusion, 0) - ivec2(1);
    vec2 q = (vec2(pixel) - vec2(Divisor / 2)) / float(Divisor);
    vec2 base = floor(q);
    vec2 f = q - base;
    ivec2 t = ivec2(base);
    vec2 s00 = texelFetch(Occlusion, clamp(t, ivec2(0), last), 0).rg;
    vec2 s10 = texelFetch(Occlusion, clamp(t + ivec2(1, 0), ivec2(0), last), 0).rg;
    vec2 s01 = texelFetch(Occlusion, clamp(t + ivec2(0, 1), ivec2(0), last), 0).rg;
    vec2 s11 = texelFetch(Occlusion, clamp(t + ivec2(1, 1), ivec2(0), last), 0).rg;
    float sharpness = 10.0 / max(w, 1.0e-6);
    vec4 weights = vec4((1.0 - f.x) * (1.0 - f.y), f.x * (1.0 - f.y), (1.0 - f.x) * f.y, f.x * f.y);
    weights *= max(vec4(0.001), vec4(1.0) - abs(vec4(s00.g, s10.g, s01.g, s11.g) - w) * sharpness);
    float occlusion = dot(weights, vec4(s00.r, s10.r, s01.r, s11.r)) / dot(weights, vec4(1.0));
    gl_FragData[0] = vec4(0.0, 0.0, 0.0, occlusion * Gain);
}
)GLSL";

std::string withDepthMode(bool reversedZ) { return reversedZ ? "\n#define REVERSED_Z\n" : "\n"; }

} // namespace

std::vector<float> occlusionKernel(int samples) {
    std::vector<float> kernel;
    const int n = std::max(samples, 1);
    kernel.reserve(static_cast<std::size_t>(n) * 2);
    // A spiral by the golden angle from a quarter of the radius to the whole: the reads cover the
    // disc evenly for any count.
    const double golden = std::numbers::pi * (3.0 - std::sqrt(5.0));
    for (int i = 0; i < n; ++i) {
        const double r = 0.25 + 0.75 * (static_cast<double>(i) + 0.5) / static_cast<double>(n);
        const double a = golden * static_cast<double>(i);
        kernel.push_back(static_cast<float>(r * std::cos(a)));
        kernel.push_back(static_cast<float>(r * std::sin(a)));
    }
    return kernel;
}

std::string assembleOcclusionDepthFragment(bool reversedZ) {
    std::string text = withDepthMode(reversedZ);
    text.append(viewDepthDecoding).append(occlusionDepthMain);
    return text;
}

std::string assembleOcclusionFragment(int samples) {
    const std::vector<float> kernel = occlusionKernel(samples);
    const int n = static_cast<int>(kernel.size() / 2);
    std::string text = "\n#define SAMPLES " + std::to_string(n) + "\n";
    text.append(constantsCode).append(normalEncodingFunctions);
    text.append("const vec2 KERNEL[SAMPLES] = vec2[](");
    char number[64];
    for (int i = 0; i < n; ++i) {
        std::snprintf(number, sizeof(number), "%svec2(%.6f, %.6f)", i == 0 ? "" : ", ",
                      static_cast<double>(kernel[static_cast<std::size_t>(2 * i)]),
                      static_cast<double>(kernel[static_cast<std::size_t>(2 * i + 1)]));
        text.append(number);
    }
    text.append(");\n").append(occlusionMain);
    return text;
}

std::string assembleOcclusionBlurFragment() { return "\n" + std::string(occlusionBlurMain); }

std::string assembleOcclusionUpsampleFragment(bool reversedZ) {
    std::string text = withDepthMode(reversedZ);
    text.append(viewDepthDecoding).append(occlusionUpsampleMain);
    return text;
}

} // namespace Engine::epriv::shaders
