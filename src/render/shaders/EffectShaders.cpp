// Fragment sources of the screen-space passes after lighting: SSAO, the two separable blurs,
// bloom, HDR tone mapping, god rays, depth of field, the final composition with fog,
// greyscale and FXAA. Each pairs with the fullscreen vertex source and reads `texcoords`.

#include "render/shaders/ShaderSources.h"

namespace Engine::epriv::shaders::source {

// Screen-space ambient occlusion in view space from 16 Poisson directions, reflected about a
// tiled random vector. The sample count is clamped to the table size.
extern const std::string_view ssaoFragment = R"GLSL(
uniform sampler2D gNormalMap;
uniform sampler2D gRandomMap;
uniform sampler2D gDepthMap;

uniform vec2 ScreenSize;
uniform vec4 SSAOInfo;
uniform ivec4 SSAOInfoA;

varying vec2 texcoords;

const vec2 poisson[16] = vec2[](
    vec2( 1.0,    0.0),   vec2(-1.0,    0.0),
    vec2( 0.0,    1.0),   vec2( 0.0,   -1.0),
    vec2(-0.707,  0.707), vec2( 0.707, -0.707),
    vec2(-0.707, -0.707), vec2( 0.707,  0.707),
    vec2(-0.375,  0.927), vec2( 0.375, -0.927),
    vec2(-0.375, -0.927), vec2( 0.375,  0.927),
    vec2(-0.927,  0.375), vec2( 0.927, -0.375),
    vec2(-0.927, -0.375), vec2( 0.927,  0.375)
);

// The view position of depth w seen at uv lies on the line the inverse projection maps uv's
// screen point to: its x and y are C(uv) + D(uv) * w, with C and D affine in uv for perspective
// (C = 0) and orthographic (D = 0) projections alike. C and D are found once per pixel at three
// corners, so that each of the many samples costs one depth read and a few products instead of
// the inverse projection of a whole point. They are handed to the functions that read them, not
// kept in globals set by main: a compiler that looks at a function before main (Mesa's, with its
// shader cache off) reports such globals as used uninitialised.
struct ViewLines {
    vec2 LineOriginAt0;
    vec2 LineOriginStepU;
    vec2 LineOriginStepV;
    vec2 LineSlopeAt0;
    vec2 LineSlopeStepU;
    vec2 LineSlopeStepV;
    float LogFarPlusOne;
};

// The line through uv's screen point: x and y at depth 0 (xy) and their change per unit of depth
// (zw). Its two points are taken at the near plane and at NDC depth 0 (twice the near distance
// for a perspective projection), not at the far plane, whose inverse loses all precision when
// far / near is large (the game's is 7e8).
vec4 ViewLineThrough(vec2 uv){
    vec4 nearPoint = CameraInvProj * vec4(uv * 2.0 - 1.0, -1.0, 1.0);
    vec4 farPoint = CameraInvProj * vec4(uv * 2.0 - 1.0, 0.0, 1.0);
    vec3 a = nearPoint.xyz / nearPoint.w;
    vec3 b = farPoint.xyz / farPoint.w;
    vec2 slope = (b.xy - a.xy) / (a.z - b.z); // per unit of depth w = -z
    return vec4(a.xy + slope * a.z, slope);
}

vec3 ViewPositionAt(vec2 uv, ViewLines lines){
    float w = exp2(texture2D(gDepthMap, uv).r * lines.LogFarPlusOne) - 1.0;
    vec2 origin = lines.LineOriginAt0 + uv.x * lines.LineOriginStepU + uv.y * lines.LineOriginStepV;
    vec2 slope = lines.LineSlopeAt0 + uv.x * lines.LineSlopeStepU + uv.y * lines.LineSlopeStepV;
    return vec3(origin + slope * w, -w);
}

float occlude(vec2 uv, vec3 origin, vec3 normal, ViewLines lines){
    vec3 difference = ViewPositionAt(uv, lines) - origin;
    float len = length(difference);
    vec3 direction = difference / max(len, 0.000001);
    return max(0.0, dot(normal, direction) - SSAOInfo.z) * (1.0 / (1.0 + len * SSAOInfo.w)) * SSAOInfo.y;
}

void main(){
    vec4 line0 = ViewLineThrough(vec2(0.0));
    vec4 lineU = ViewLineThrough(vec2(1.0, 0.0)) - line0;
    vec4 lineV = ViewLineThrough(vec2(0.0, 1.0)) - line0;
    ViewLines lines = ViewLines(line0.xy, lineU.xy, lineV.xy, line0.zw, lineU.zw, lineV.zw, log2(CameraFar + 1.0));
    vec3 Position = ViewPositionAt(texcoords, lines);
    vec3 Normal = GetViewNormalsFromWorld(DecodeOctahedron(texture2D(gNormalMap, texcoords).rg), CameraView);
    vec2 RandVector = normalize(texture2D(gRandomMap, ScreenSize * texcoords / float(SSAOInfoA.w)).xy);
    float Radius = SSAOInfo.x / max(Position.z, 100.0);

    int samples = clamp(SSAOInfoA.z, 0, 16);
    float occlusion = 0.0;
    for(int i = 0; i < samples; ++i){
        vec2 coord1 = reflect(poisson[i] * float(SSAOInfoA.w), RandVector) * Radius;
        vec2 coord2 = vec2(coord1.x * 0.707 - coord1.y * 0.707, coord1.x * 0.707 + coord1.y * 0.707);
        occlusion += occlude(texcoords + (coord1 * 0.25), Position, Normal, lines);
        occlusion += occlude(texcoords + (coord2 * 0.5), Position, Normal, lines);
        occlusion += occlude(texcoords + (coord1 * 0.75), Position, Normal, lines);
        occlusion += occlude(texcoords + coord2, Position, Normal, lines);
    }
    occlusion /= float(max(samples, 1)) * 4.0;
    gl_FragColor = vec4(0.0, 0.0, 0.0, occlusion);
}
)GLSL";

// Nine-tap separable blurs. The centre tap is taken twice, so a constant image c comes out as
// c x 2 x 1.0936 (2.1872 c) with strength 1; the passes rely on that gain.
extern const std::string_view blurFragment = R"GLSL(
uniform sampler2D image;
uniform vec4 DataA;
uniform vec4 strengthModifier;
uniform ivec2 Resolution;

varying vec2 texcoords;

const float weight[9] = float[](0.227, 0.21, 0.1946, 0.162, 0.12, 0.08, 0.054, 0.03, 0.016);

void main(){
    vec4 sum = vec4(0.0);
    vec2 inverseResolution = vec2(1.0) / vec2(Resolution);
    for(int i = 0; i < 9; ++i){
        vec2 offset = (inverseResolution * float(i) * DataA.x) * vec2(DataA.z, DataA.w);
        sum += texture2D(image, texcoords + offset) * weight[i] * strengthModifier;
        sum += texture2D(image, texcoords - offset) * weight[i] * strengthModifier;
    }
    gl_FragColor = sum;
}
)GLSL";

extern const std::string_view blurSSAOFragment = R"GLSL(
uniform sampler2D image;
uniform vec4 Data;
uniform float strengthModifier;
uniform ivec2 Resolution;

varying vec2 texcoords;

const float weight[9] = float[](0.227, 0.21, 0.1946, 0.162, 0.12, 0.08, 0.054, 0.03, 0.016);

void main(){
    float sum = 0.0;
    vec2 inverseResolution = vec2(1.0) / vec2(Resolution);
    for(int i = 0; i < 9; ++i){
        vec2 offset = (inverseResolution * float(i) * Data.x) * vec2(Data.z, Data.w);
        sum += texture2D(image, texcoords + offset).a * weight[i] * strengthModifier;
        sum += texture2D(image, texcoords - offset).a * weight[i] * strengthModifier;
    }
    gl_FragColor = vec4(0.0, 0.0, 0.0, sum);
}
)GLSL";

// Data: x scale, y threshold, z exposure, w curve. Curve 0 (the designed one): the light is
// exposed as 1 - exp(-light z) and blooms above the threshold, so that even moderate light glows.
// Curve 1 (the linear colour pipeline): light z is the light as the tone mapper exposes it, where
// 1 is display white, and only what lies above the threshold blooms.
extern const std::string_view bloomFragment = R"GLSL(
uniform sampler2D SceneTexture;
uniform vec4 Data;

varying vec2 texcoords;

void main(){
    vec3 sceneColor = texture2D(SceneTexture, texcoords).rgb;
    vec3 exposed = Data.w == 1.0 ? sceneColor * Data.z : ConstantOneVec3 - exp(-sceneColor * Data.z);
    gl_FragColor = vec4(max(ConstantZeroVec3, exposed - Data.y) * Data.x, 1.0);
}
)GLSL";

// HDRInfo: x exposure, y tone mapping on (1), z god-ray strength, w curve (0 Reinhard,
// 1 filmic, 2 exposure, 3 Uncharted, 4 Khronos PBR Neutral of the light times the exposure).
// Has: x god rays, y lighting. Unlit pixels (and every
// pixel when lighting is off) show their diffuse colour as it is: only light is tone mapped.
// The tone mapping is a function, so that the final pass can run it in place of reading the
// HDR pass's output (the composed final pass, without depth of field between them).
extern const std::string_view hdrToneMapFunctions = R"GLSL(
uniform sampler2D lightingBuffer;
uniform sampler2D gDiffuseMap;
uniform sampler2D gNormalMap;
uniform sampler2D gGodsRaysMap;

uniform vec4 HDRInfo;
uniform ivec2 Has;

// The settings the tone mapping tests. A program compiled for one frame's settings defines them
// as constants (the dead branches then cost nothing); otherwise they read the uniforms.
#ifndef LIGHTING_OFF
#define LIGHTING_OFF (Has.y == 0)
#endif
#ifndef TONE_MAPPING_ON
#define TONE_MAPPING_ON (HDRInfo.y == 1.0)
#endif
#ifndef CURVE_IS
#define CURVE_IS(k) (HDRInfo.w == k)
#endif
#ifndef GOD_RAYS_ON
#define GOD_RAYS_ON (Has.x == 1)
#endif

vec3 Uncharted(vec3 x){
    const float A = 0.15;
    const float B = 0.50;
    const float C = 0.10;
    const float D = 0.20;
    const float E = 0.02;
    const float F = 0.30;
    return ((x * (A * x + C * B) + D * E) / (x * (A * x + B) + D * F)) - E / F;
}

// Khronos PBR Neutral: colours below 0.76 keep their hue and value (less a small offset that
// deepens the darks), brighter ones are compressed towards white and slightly desaturated.
vec3 PBRNeutral(vec3 color){
    const float startCompression = 0.8 - 0.04;
    const float desaturation = 0.15;
    float x = min(color.r, min(color.g, color.b));
    float offset = x < 0.08 ? x - 6.25 * x * x : 0.04;
    color -= offset;
    float peak = max(color.r, max(color.g, color.b));
    if(peak < startCompression)
        return color;
    const float d = 1.0 - startCompression;
    float newPeak = 1.0 - d * d / (peak + d - startCompression);
    color *= newPeak / peak;
    float g = 1.0 - 1.0 / (desaturation * (peak - newPeak) + 1.0);
    return mix(color, vec3(newPeak), g);
}

vec3 ToneMappedScene(vec2 uv){
    vec3 diffuse = texture2D(gDiffuseMap, uv).rgb;
    vec3 lighting = texture2D(lightingBuffer, uv).rgb;
    vec3 normals = DecodeOctahedron(texture2D(gNormalMap, uv).rg);
    if(LIGHTING_OFF || distance(normals, ConstantOneVec3) < 0.01)
        lighting = diffuse;
    else if(TONE_MAPPING_ON){
        if(CURVE_IS(0.0)){
            lighting = lighting / (lighting + ConstantOneVec3);
        }else if(CURVE_IS(1.0)){
            vec3 x = max(ConstantZeroVec3, lighting - 0.004);
            lighting = (x * (6.2 * x + 0.5)) / (x * (6.2 * x + 1.7) + 0.06);
        }else if(CURVE_IS(2.0)){
            lighting = ConstantOneVec3 - exp(-lighting * HDRInfo.x);
        }else if(CURVE_IS(3.0)){
            const float W = 11.2;
            lighting = HDRInfo.x * Uncharted(lighting) / Uncharted(vec3(W));
        }else if(CURVE_IS(4.0)){
            lighting = PBRNeutral(lighting * HDRInfo.x);
        }
    }
    if(GOD_RAYS_ON)
        lighting += texture2D(gGodsRaysMap, uv).rgb * HDRInfo.z;
    return lighting;
}
)GLSL";

extern const std::string_view hdrFragment = R"GLSL(
varying vec2 texcoords;

void main(){
    gl_FragColor = vec4(ToneMappedScene(texcoords), 1.0);
}
)GLSL";

// Radial blur of the god-ray colour each surface emits (misc target: blue = packed red and
// green nibbles, alpha = blue) towards the light's screen position.
extern const std::string_view godRaysFragment = R"GLSL(
uniform vec4 RaysInfo;
uniform vec2 lightPositionOnScreen;
uniform sampler2D firstPass;
uniform int samples;
uniform float alpha;

varying vec2 texcoords;

void main(){
    vec2 uv = texcoords;
    vec2 deltaTexCoord = (texcoords - lightPositionOnScreen) * (1.0 / float(samples)) * RaysInfo.z;
    float illuminationDecay = 1.0;
    vec3 totalColor = ConstantZeroVec3;
    for(int i = 0; i < samples; ++i){
        uv -= deltaTexCoord / 2.0;
        vec2 sampleData = texture2D(firstPass, uv).ba;
        vec2 redGreen = Unpack2NibblesFrom8BitChannel(sampleData.r);
        vec3 raySample = vec3(redGreen.x, redGreen.y, sampleData.g);
        totalColor += raySample * illuminationDecay * RaysInfo.w;
        illuminationDecay *= RaysInfo.y;
    }
    gl_FragColor = vec4(totalColor * alpha * RaysInfo.x, 1.0);
}
)GLSL";

// Depth of field: 41 taps on two rings whose spread grows with the distance from the focus
// depth. Data: x blur clamp, y bias, z focus depth, w aspect ratio.
extern const std::string_view dofFragment = R"GLSL(
uniform sampler2D inTexture;
uniform sampler2D depthTexture;
uniform vec4 Data;

varying vec2 texcoords;

const float weight[4] = float[](1.0, 0.9, 0.7, 0.4);
vec3 sampleRing(vec2 blur, float scale){
    vec3 sum = ConstantZeroVec3;
    sum += texture2D(inTexture, texcoords + vec2( 0.0,   0.4 ) * blur * scale).rgb;
    sum += texture2D(inTexture, texcoords + vec2( 0.0,  -0.4 ) * blur * scale).rgb;
    sum += texture2D(inTexture, texcoords + vec2( 0.4,   0.0 ) * blur * scale).rgb;
    sum += texture2D(inTexture, texcoords + vec2(-0.4,   0.0 ) * blur * scale).rgb;
    sum += texture2D(inTexture, texcoords + vec2( 0.29,  0.29) * blur * scale).rgb;
    sum += texture2D(inTexture, texcoords + vec2(-0.29,  0.29) * blur * scale).rgb;
    sum += texture2D(inTexture, texcoords + vec2( 0.29, -0.29) * blur * scale).rgb;
    sum += texture2D(inTexture, texcoords + vec2(-0.29, -0.29) * blur * scale).rgb;
    return sum;
}
vec3 sampleInnerRing(vec2 blur, float scale){
    vec3 sum = ConstantZeroVec3;
    sum += texture2D(inTexture, texcoords + vec2( 0.15,  0.37) * blur * scale).rgb;
    sum += texture2D(inTexture, texcoords + vec2(-0.15,  0.37) * blur * scale).rgb;
    sum += texture2D(inTexture, texcoords + vec2( 0.15, -0.37) * blur * scale).rgb;
    sum += texture2D(inTexture, texcoords + vec2(-0.15, -0.37) * blur * scale).rgb;
    sum += texture2D(inTexture, texcoords + vec2( 0.37,  0.15) * blur * scale).rgb;
    sum += texture2D(inTexture, texcoords + vec2(-0.37,  0.15) * blur * scale).rgb;
    sum += texture2D(inTexture, texcoords + vec2( 0.37, -0.15) * blur * scale).rgb;
    sum += texture2D(inTexture, texcoords + vec2(-0.37, -0.15) * blur * scale).rgb;
    return sum;
}

void main(){
    vec2 aspectCorrect = vec2(1.0, Data.w);
    float depth = texture2D(depthTexture, texcoords).r;
    float factor = depth - Data.z;
    vec2 blur = vec2(clamp(factor * Data.y, -Data.x, Data.x)) * aspectCorrect;

    vec3 col = texture2D(inTexture, texcoords).rgb;
    col += sampleRing(blur, 1.0);
    for(int i = 0; i < 2; ++i){
        col += sampleInnerRing(blur, weight[i]);
        col += sampleRing(blur, weight[i + 2]);
    }
    gl_FragColor = vec4(col * 0.02439, 1.0);
}
)GLSL";

// Bloom is added, then fog: none nearer than FogDistNull, full FogColor beyond
// FogDistNull + FogDistBlend, smoothstep in between. With OutputSRGB == 1 (the linear colour
// pipeline) the image is linear light up to here and is encoded to sRGB, the one encoding of
// the frame; otherwise its values go to the target as they are.
// With COMPOSED, the scene is tone mapped here (the HDR functions precede this source) instead
// of read from the HDR pass's output.
extern const std::string_view finalFragment = R"GLSL(
USE_LOG_DEPTH_FRAG_WORLD_POSITION

#ifndef COMPOSED
uniform sampler2D SceneTexture;
#endif
uniform sampler2D gBloomMap;
uniform sampler2D gDepthMap;

uniform int HasBloom;
uniform int HasFog;
uniform int OutputSRGB;

#ifndef BLOOM_ON
#define BLOOM_ON (HasBloom == 1)
#endif
#ifndef FOG_ON
#define FOG_ON (HasFog == 1)
#endif
#ifndef OUTPUT_SRGB
#define OUTPUT_SRGB (OutputSRGB == 1)
#endif
uniform vec4 FogColor;
uniform float FogDistNull;
uniform float FogDistBlend;

varying vec2 texcoords;

void main(){
#ifdef COMPOSED
    // Clamped as the HDR pass's 8-bit target would hold it.
    vec3 scene = clamp(ToneMappedScene(texcoords), 0.0, 1.0);
#else
    vec3 scene = texture2D(SceneTexture, texcoords).rgb;
#endif
    if(BLOOM_ON)
        scene += texture2D(gBloomMap, texcoords).rgb;
    vec4 result = vec4(scene, 1.0);
    if(FOG_ON){
        float distFrag = distance(GetWorldPosition(texcoords, CameraNear, CameraFar), CameraPosition);
        float distVoid = FogDistNull + FogDistBlend;
        float omega = smoothstep(0.0, 1.0, (FogDistBlend - (distVoid - distFrag)) / FogDistBlend);
        vec4 fogColor = FogColor * clamp(omega, 0.0, 1.0);
        result = PaintersAlgorithm(fogColor, result);
    }
    if(OUTPUT_SRGB){
        vec3 linear = clamp(result.rgb, 0.0, 1.0);
        vec3 low = linear * 12.92;
        vec3 high = 1.055 * pow(linear, vec3(1.0 / 2.4)) - 0.055;
        result.rgb = mix(high, low, vec3(lessThanEqual(linear, vec3(0.0031308))));
    }
    gl_FragColor = result;
}
)GLSL";

extern const std::string_view greyscaleFragment = R"GLSL(
uniform sampler2D textureMap;

varying vec2 texcoords;

void main(){
    vec3 color = texture2D(textureMap, texcoords).rgb;
    float lum = dot(color, vec3(0.299, 0.587, 0.114));
    gl_FragColor = vec4(lum, lum, lum, 1.0);
}
)GLSL";

// FXAA, compact form: blur along the local luma gradient; keep the wider four-tap result unless
// it leaves the luma range of the neighbourhood. Sky pixels (depth >= 0.999) pass unchanged.
extern const std::string_view fxaaFragment = R"GLSL(
uniform float FXAA_REDUCE_MIN;
uniform float FXAA_REDUCE_MUL;
uniform float FXAA_SPAN_MAX;

uniform sampler2D inTexture;
uniform sampler2D depthTexture;
uniform vec2 invRes;

varying vec2 texcoords;

void main(){
    float depth = texture2D(depthTexture, texcoords).r;
    if(depth >= 0.999){
        gl_FragColor = texture2D(inTexture, texcoords);
        return;
    }
    vec3 rgbNW = texture2D(inTexture, texcoords + vec2(-1.0, -1.0) * invRes).xyz;
    vec3 rgbNE = texture2D(inTexture, texcoords + vec2( 1.0, -1.0) * invRes).xyz;
    vec3 rgbSW = texture2D(inTexture, texcoords + vec2(-1.0,  1.0) * invRes).xyz;
    vec3 rgbSE = texture2D(inTexture, texcoords + vec2( 1.0,  1.0) * invRes).xyz;
    vec3 rgbM = texture2D(inTexture, texcoords).xyz;
    vec3 luma = vec3(0.299, 0.587, 0.114);
    float lumaNW = dot(rgbNW, luma);
    float lumaNE = dot(rgbNE, luma);
    float lumaSW = dot(rgbSW, luma);
    float lumaSE = dot(rgbSE, luma);
    float lumaM = dot(rgbM, luma);
    float lumaMin = min(lumaM, min(min(lumaNW, lumaNE), min(lumaSW, lumaSE)));
    float lumaMax = max(lumaM, max(max(lumaNW, lumaNE), max(lumaSW, lumaSE)));

    vec2 dir;
    dir.x = -((lumaNW + lumaNE) - (lumaSW + lumaSE));
    dir.y = ((lumaNW + lumaSW) - (lumaNE + lumaSE));
    float dirReduce = max((lumaNW + lumaNE + lumaSW + lumaSE) * (0.25 * FXAA_REDUCE_MUL), FXAA_REDUCE_MIN);
    float rcpDirMin = 1.0 / (min(abs(dir.x), abs(dir.y)) + dirReduce);
    dir = min(vec2(FXAA_SPAN_MAX), max(vec2(-FXAA_SPAN_MAX), dir * rcpDirMin)) * invRes;

    vec3 rgbA = 0.5 * (
        texture2D(inTexture, texcoords + dir * (1.0 / 3.0 - 0.5)).xyz +
        texture2D(inTexture, texcoords + dir * (2.0 / 3.0 - 0.5)).xyz);
    vec3 rgbB = rgbA * 0.5 + 0.25 * (
        texture2D(inTexture, texcoords + dir * -0.5).xyz +
        texture2D(inTexture, texcoords + dir * 0.5).xyz);
    float lumaB = dot(rgbB, luma);
    if((lumaB < lumaMin) || (lumaB > lumaMax))
        gl_FragColor = vec4(rgbA, 1.0);
    else
        gl_FragColor = vec4(rgbB, 1.0);
}
)GLSL";

} // namespace Engine::epriv::shaders::source
