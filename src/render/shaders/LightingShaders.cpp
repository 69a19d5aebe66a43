// Fragment sources of the lighting passes and of the image-based-lighting precomputation:
// per-light shading with its diffuse, specular and attenuation models, the Blinn-Phong-only
// variant, the image-based ambient term, irradiance convolution, the prefiltered environment
// and the split-sum BRDF table.

#include "render/shaders/ShaderSources.h"

#include "resources/Material.h"

#include <string>

namespace Engine::epriv::shaders::source {

namespace {

/// The size of the shaders' material array: the materials the lighting passes can address.
std::string materialCountLimit() {
    return "#define MATERIAL_COUNT_LIMIT " + std::to_string(Material::MAX_MATERIALS) + "\n";
}

// Uniforms shared by both light variants (after the material count's line). Positions are
// reconstructed with the logarithmic helpers, which invert the depth the geometry pass writes.
constexpr std::string_view lightHeader = R"GLSL(USE_LOG_DEPTH_FRAG_WORLD_POSITION

uniform vec4 LightDataA;
uniform vec4 LightDataB;
uniform vec4 LightDataC;
uniform vec4 LightDataD;
uniform vec4 LightDataE;

uniform sampler2D gDiffuseMap;
uniform sampler2D gNormalMap;
uniform sampler2D gMiscMap;
uniform sampler2D gDepthMap;
uniform sampler2D gSSAOMap;

uniform vec4 ScreenData;
uniform vec4 materials[MATERIAL_COUNT_LIMIT];

varying vec2 texcoords;
)GLSL";

// Reflectance models. Denominators that reach zero at grazing angles are kept away from it so
// that a pixel never turns NaN (which additive blending would spread into the lighting target).
constexpr std::string_view lightModels = R"GLSL(
vec3 SchlickFrensel(float theta, vec3 _F0){
    // theta may round to just above 1 (light at the eye): pow of a negative base is undefined.
    return _F0 + (vec3(1.0) - _F0) * pow(clamp(1.0 - theta, 0.0, 1.0), 5.0);
}
float DiffuseOrenNayar(vec3 _ViewDir, vec3 _LightDir, float _NdotL, float _VdotN, float _alpha){
    float A = 1.0 - 0.5 * _alpha / (_alpha + 0.33);
    float B = 0.45 * _alpha / (_alpha + 0.09);
    float cosPhi = dot(_LightDir, _ViewDir) - _VdotN * _NdotL;
    return A + B * max(0.0, cosPhi / max(max(_VdotN, _NdotL), 0.0001));
}
vec3 DiffuseAshikhminShirley(float _smoothness, vec3 _MaterialAlbedoTexture, float _NdotL, float _VdotN){
    float s = clamp(_smoothness, 0.01, 0.76);
    vec3 leftSide = (KPI * 28.0 * _MaterialAlbedoTexture) / (23.0 * KPI);
    float rightSide = (1.0 - s) * (1.0 - pow(1.0 - (_NdotL / 2.0), 5.0)) * (1.0 - pow(1.0 - (_VdotN / 2.0), 5.0));
    return leftSide * rightSide;
}
float SpecularBlinnPhong(float _smoothness, float _NdotH){
    float gloss = exp2(10.0 * _smoothness + 1.0);
    return ((8.0 + gloss) / (8.0 * KPI)) * pow(_NdotH, gloss);
}
float SpecularPhong(float _smoothness, vec3 _LightDir, vec3 _PxlNormal, vec3 _ViewDir){
    float gloss = exp2(10.0 * _smoothness + 1.0);
    float VdotR = max(0.0, dot(_ViewDir, reflect(-_LightDir, _PxlNormal)));
    return ((2.0 + gloss) / (2.0 * KPI)) * pow(VdotR, gloss);
}
float DistributionGGX(float _NdotH, float _alpha){
    float alphaSquared = _alpha * _alpha;
    float denom = _NdotH * _NdotH * (alphaSquared - 1.0) + 1.0;
    return alphaSquared / max(KPI * denom * denom, 0.0000001);
}
vec3 SpecularGGX(inout vec3 _Frensel, vec3 _F0, float _LdotH, float _NdotH, float _NdotL, float _alpha){
    _Frensel = SchlickFrensel(max(0.0, _LdotH), _F0);
    float D = DistributionGGX(_NdotH, _alpha);
    float k = _alpha / 2.0;
    float G = 1.0 / (_LdotH * _LdotH * (1.0 - k * k) + k * k);
    return _NdotL * D * _Frensel * G;
}
float GeometrySchlickGGX(float x, float a){
    return x / (x * (1.0 - a / 8.0) + a / 8.0);
}
vec3 SpecularCookTorrance(inout vec3 _Frensel, vec3 _F0, float _VdotH, float _NdotH, float _VdotN, float _NdotL, float _roughness, float _alpha){
    _Frensel = SchlickFrensel(_VdotH, _F0);
    float D = DistributionGGX(_NdotH, _alpha);
    float a = (_roughness + 1.0) * (_roughness + 1.0);
    float G = GeometrySchlickGGX(_VdotN, a) * GeometrySchlickGGX(_NdotL, a);
    return (D * _Frensel * G) / (max(4.0 * _VdotN * _NdotL, 0.0) + 0.001);
}
float SpecularGaussian(float _NdotH, float _smoothness){
    float b = acos(_NdotH) / max(_smoothness, 0.0001);
    return exp(-b * b);
}
float SpecularBeckmann(float _NdotH, float _alpha){
    float c = max(_NdotH, 0.0001);
    float a = max(_alpha, 0.0001);
    return exp(-(1.0 - c) / (c * a)) / (KPI * a * c * c);
}
float SpecularAshikhminShirley(vec3 _PxlNormal, vec3 _Half, float _NdotH, vec3 _LightDir, float _NdotL, float _VdotN){
    const float Nu = 1000.0;
    const float Nv = 1000.0;
    vec3 epsilon = vec3(1.0, 0.0, 0.0);
    vec3 tangent = normalize(cross(_PxlNormal, epsilon));
    vec3 bitangent = normalize(cross(_PxlNormal, tangent));
    float hdotT = dot(_Half, tangent);
    float hdotB = dot(_Half, bitangent);
    float HdotL = max(0.0, dot(_Half, _LightDir));
    float exponent = (Nu * hdotT * hdotT + Nv * hdotB * hdotB) / max(1.0 - _NdotH * _NdotH, 0.0001);
    float numerator = sqrt((Nu + 1.0) * (Nv + 1.0)) * pow(_NdotH, exponent);
    float denominator = 8.0 * KPI * max(HdotL * max(_NdotL, _VdotN), 0.0001);
    return numerator / denominator;
}
)GLSL";

// What the shading of a pixel needs from the G-buffer, read once per pixel however many lights
// shade it, and the opening of the per-light shading function.
constexpr std::string_view lightShadeOpening = R"GLSL(
struct LightSurface {
    vec3 albedo;
    float glow;
    float specularStrength;
    float ao;
    float metalness;
    float smoothness;
    vec4 material;
    vec3 F0;
    vec3 position;
    vec3 normal;
    vec3 viewDir;
};
LightSurface ReadLightSurface(vec2 uv, vec3 PxlWorldPos, vec3 PxlNormal){
    LightSurface s;
    vec4 misc = texture2D(gMiscMap, uv);
    s.glow = misc.r;
    s.specularStrength = misc.g;
    s.albedo = texture2D(gDiffuseMap, uv).rgb;
    vec4 normalSample = texture2D(gNormalMap, uv);
    vec2 idAndAO = UnpackMaterialValue(normalSample.b);
    int index = clamp(int(idAndAO.x), 0, MATERIAL_COUNT_LIMIT - 1);
    s.ao = (idAndAO.y + 0.0001) * (1.0 - texture2D(gSSAOMap, uv).a);
    vec2 metalnessSmoothness = UnpackFloat16Into2Floats(normalSample.a);
    s.metalness = metalnessSmoothness.x;
    s.smoothness = metalnessSmoothness.y;
    s.material = materials[index];
    vec3 MaterialF0 = Unpack3FloatsInto1FloatUnsigned(s.material.r);
    s.F0 = mix(MaterialF0, s.albedo, vec3(s.metalness));
    s.position = PxlWorldPos;
    s.normal = PxlNormal;
    s.viewDir = normalize(CameraPosition - PxlWorldPos);
    return s;
}
// One light's share of a pixel: LightColor scaled by the diffuse and specular intensities.
vec3 ShadeLight(LightSurface s, vec3 LightDir, vec3 LightColor, float DiffuseIntensity, float SpecularIntensity){
    float Glow = s.glow;
    float SpecularStrength = s.specularStrength;
    vec3 MaterialAlbedoTexture = s.albedo;
    float ao = s.ao;
    float metalness = s.metalness;
    float smoothness = s.smoothness;
    vec4 material = s.material;
    vec3 F0 = s.F0;
    vec3 Frensel = F0;
    float roughness = 1.0 - smoothness;
    float alpha = roughness * roughness;
    vec3 PxlNormal = s.normal;

    vec3 ViewDir = s.viewDir;
    vec3 Half = normalize(LightDir + ViewDir);
    float NdotL = clamp(dot(PxlNormal, LightDir), 0.0, 1.0);
    float NdotH = clamp(dot(PxlNormal, Half), 0.0, 1.0);
    float VdotN = clamp(dot(ViewDir, PxlNormal), 0.0, 1.0);
    float VdotH = clamp(dot(ViewDir, Half), 0.0, 1.0);

    vec3 LightDiffuseColor = LightColor;
    vec3 SpecularFactor = ConstantZeroVec3;
)GLSL";

// Every diffuse model (materials[m].a) and specular model (materials[m].b), or the one pair
// FIXED_DIFFUSE_MODEL and FIXED_SPECULAR_MODEL name when every material uses it.
constexpr std::string_view lightShadeAllModels = R"GLSL(
#ifdef FIXED_DIFFUSE_MODEL
    const float diffuseModel = FIXED_DIFFUSE_MODEL;
    const float specularModel = FIXED_SPECULAR_MODEL;
#else
    float diffuseModel = material.a;
    float specularModel = material.b;
#endif
    if(diffuseModel == 1.0)
        LightDiffuseColor *= DiffuseOrenNayar(ViewDir, LightDir, NdotL, VdotN, alpha);
    else if(diffuseModel == 2.0)
        LightDiffuseColor *= DiffuseAshikhminShirley(smoothness, MaterialAlbedoTexture, NdotL, VdotN);
    else if(diffuseModel == 3.0)
        LightDiffuseColor *= pow(VdotN * NdotL, smoothness);

    if(specularModel == 1.0)
        SpecularFactor = vec3(SpecularBlinnPhong(smoothness, NdotH));
    else if(specularModel == 2.0)
        SpecularFactor = vec3(SpecularPhong(smoothness, LightDir, PxlNormal, ViewDir));
    else if(specularModel == 3.0)
        SpecularFactor = SpecularGGX(Frensel, F0, dot(LightDir, Half), NdotH, NdotL, alpha);
    else if(specularModel == 4.0)
        SpecularFactor = SpecularCookTorrance(Frensel, F0, VdotH, NdotH, VdotN, NdotL, roughness, alpha);
    else if(specularModel == 5.0)
        SpecularFactor = vec3(SpecularGaussian(NdotH, smoothness));
    else if(specularModel == 6.0)
        SpecularFactor = vec3(SpecularBeckmann(NdotH, alpha));
    else if(specularModel == 7.0)
        SpecularFactor = vec3(SpecularAshikhminShirley(PxlNormal, Half, NdotH, LightDir, NdotL, VdotN));
)GLSL";

constexpr std::string_view lightShadeBlinnPhongOnly = R"GLSL(
    SpecularFactor = vec3(SpecularBlinnPhong(smoothness, NdotH));
)GLSL";

constexpr std::string_view lightShadeClosing = R"GLSL(
    LightDiffuseColor *= DiffuseIntensity;
    vec3 LightSpecularColor = LightColor * SpecularStrength * SpecularFactor * SpecularIntensity;
    vec3 kD = (ConstantOneVec3 - Frensel) * (1.0 - metalness);
    vec3 TotalLight = (kD * ao * MaterialAlbedoTexture / KPI + LightSpecularColor) * LightDiffuseColor * NdotL;
    return max(Glow * MaterialAlbedoTexture, TotalLight);
}
)GLSL";

// Light kinds (D.w): 0 sun, 1 point, 2 directional, 3 spot, 4 rod; attenuation models (E.z):
// 0 constant, 1 distance, 2 distance squared, 3 constant-linear-exponent, 4 distance over
// radius; anything else gives no light (FIXED_ATTENUATION_MODEL, when defined, stands for E.z
// of every light). A light's data A to E are laid out as the uniforms LightDataA to LightDataE
// of the volume pass; E.w is the reach of a point, spot or rod light, beyond which it adds
// nothing.
constexpr std::string_view lightKinds = R"GLSL(
float CalculateAttenuation(float Dist, float LightRadius, vec4 B, vec4 C, vec4 E){
#ifdef FIXED_ATTENUATION_MODEL
    const float model = FIXED_ATTENUATION_MODEL;
#else
    float model = E.z;
#endif
    float attenuation = 0.0;
    if(model == 0.0)
        attenuation = 1.0 / max(1.0, B.z);
    else if(model == 1.0)
        attenuation = 1.0 / max(1.0, Dist);
    else if(model == 2.0)
        attenuation = 1.0 / max(1.0, Dist * Dist);
    else if(model == 3.0)
        attenuation = 1.0 / max(1.0, B.z + (B.w * Dist) + (C.x * Dist * Dist));
    else if(model == 4.0)
        attenuation = 1.0 / max(1.0, pow((Dist / LightRadius) + 1.0, 2.0));
    return attenuation;
}
// Whether P lies in the volume of a point, spot or rod light of reach E.w: the sphere of that
// radius, the cone's length along its axis (the angle is the spot factor's), the cylinder
// around the rod. A light with no reach given (E.w = 0: suns and directional lights) reaches
// everywhere.
bool InsideVolume(vec3 P, vec4 A, vec4 B, vec4 C, vec4 D, vec4 E){
    float kind = D.w;
    if(E.w <= 0.0)
        return true;
    if(kind == 1.0){
        vec3 offset = P - C.yzw;
        return dot(offset, offset) <= E.w * E.w;
    }
    if(kind == 3.0)
        return dot(P - C.yzw, vec3(A.w, B.xy)) <= E.w;
    if(kind == 4.0){
        vec3 RodA = vec3(A.w, B.xy);
        vec3 centre = 0.5 * (RodA + C.yzw);
        vec3 axis = (RodA - C.yzw) / max(E.x, 0.000001);
        vec3 offset = P - centre;
        float along = dot(offset, axis);
        return abs(along) <= 0.5 * E.x + E.w && dot(offset, offset) - along * along <= E.w * E.w;
    }
    return true;
}
// The kinds differ only in the direction towards the light and a factor on the result: the
// shading itself is written, and run, once per light and pixel.
vec3 LightFromData(LightSurface s, vec4 A, vec4 B, vec4 C, vec4 D, vec4 E){
    vec3 PxlPosition = s.position;
    vec3 LightDirection = normalize(vec3(A.w, B.x, B.y));
    float kind = D.w;

    vec3 LightPosition = C.yzw;
    if(kind == 4.0){
        // A rod shines from the point of its segment A..B nearest to the pixel.
        vec3 RodA = vec3(A.w, B.xy);
        vec3 BMinusA = C.yzw - RodA;
        float lengthSquared = max(dot(BMinusA, BMinusA), 0.000001);
        float t = clamp(dot(PxlPosition - RodA, BMinusA / lengthSquared), 0.0, 1.0);
        LightPosition = RodA + t * BMinusA;
    }
    vec3 RawDirection = LightPosition - PxlPosition;
    float Dist = length(RawDirection);
    vec3 LightDir = RawDirection / max(Dist, 0.000001);
    float factor = 1.0;
    if(kind == 2.0)
        LightDir = LightDirection;
    if(kind == 1.0 || kind == 3.0 || kind == 4.0)
        factor = CalculateAttenuation(Dist, 1.0, B, C, E);
    if(kind == 3.0)
        factor *= smoothstep(E.y, E.x, dot(LightDir, -LightDirection));

    vec3 lightCalculation = ConstantZeroVec3;
    if((kind == 0.0 || kind == 1.0 || kind == 2.0 || kind == 3.0 || kind == 4.0) && InsideVolume(PxlPosition, A, B, C, D, E))
        lightCalculation = ShadeLight(s, LightDir, D.xyz, A.y, A.z) * factor;
    return lightCalculation;
}
)GLSL";

// One light per draw, its data in uniforms: a light volume or a full-screen triangle.
constexpr std::string_view lightVolumeMain = R"GLSL(
void main(){
    vec2 uv = gl_FragCoord.xy / vec2(ScreenData.z, ScreenData.w);
    vec3 PxlNormal = DecodeOctahedron(texture2D(gNormalMap, uv).rg);
    vec3 PxlPosition = GetWorldPosition(uv, CameraNear, CameraFar);
    LightSurface s = ReadLightSurface(uv, PxlPosition, PxlNormal);
    gl_FragData[0] = vec4(LightFromData(s, LightDataA, LightDataB, LightDataC, LightDataD, LightDataE), 1.0);
}
)GLSL";

// Every point, spot and rod light of the pixel's screen tile in one full-screen draw. The tile
// lists come from the CPU: TileLists holds (first, count) per tile, then light indices; each
// light takes six texels of LightTexels: its bounding sphere (camera-relative centre, radius),
// then A to E with E.w the light's radius. A light adds to the pixels inside its volume: the
// sphere of that radius for a point light, the cone's length along the axis for a spot light,
// the cylinder around the segment for a rod, as the volume meshes cover them. GLSL ES (WebGL 2)
// has no buffer textures: there the same texels fill the rows of 2D textures, in order.
constexpr std::string_view lightTiledMain = R"GLSL(
#ifdef GL_ES
uniform highp sampler2D LightTexels;
uniform highp isampler2D TileLists;
vec4 LightTexel(int i){
    int w = textureSize(LightTexels, 0).x;
    return texelFetch(LightTexels, ivec2(i % w, i / w), 0);
}
int TileListEntry(int i){
    int w = textureSize(TileLists, 0).x;
    return texelFetch(TileLists, ivec2(i % w, i / w), 0).r;
}
#else
uniform samplerBuffer LightTexels;
uniform isamplerBuffer TileLists;
vec4 LightTexel(int i){ return texelFetch(LightTexels, i); }
int TileListEntry(int i){ return texelFetch(TileLists, i).r; }
#endif
uniform ivec2 TileGrid;

// LightFromData for a point light of positive reach, without the other kinds' steps: for a
// frame whose lights are all point lights (POINT_LIGHTS_ONLY).
vec3 PointLightFromData(LightSurface s, vec4 A, vec4 B, vec4 C, vec4 D, vec4 E){
    vec3 RawDirection = C.yzw - s.position;
    if(dot(RawDirection, RawDirection) > E.w * E.w)
        return ConstantZeroVec3;
    float Dist = length(RawDirection);
    vec3 LightDir = RawDirection / max(Dist, 0.000001);
    return ShadeLight(s, LightDir, D.xyz, A.y, A.z) * CalculateAttenuation(Dist, 1.0, B, C, E);
}

void main(){
    ivec2 tile = ivec2(gl_FragCoord.xy) / TileGrid.x;
    int header = 2 * (tile.y * TileGrid.y + tile.x);
    int first = TileListEntry(header);
    int count = TileListEntry(header + 1);
    vec3 total = ConstantZeroVec3;
    if(count > 0){
        vec2 uv = gl_FragCoord.xy / vec2(ScreenData.z, ScreenData.w);
        vec3 PxlNormal = DecodeOctahedron(texture2D(gNormalMap, uv).rg);
        vec3 PxlPosition = GetWorldPosition(uv, CameraNear, CameraFar);
        LightSurface s = ReadLightSurface(uv, PxlPosition, PxlNormal);
        for(int i = 0; i < count; ++i){
            int base = TileListEntry(first + i) * 6;
            vec4 bounds = LightTexel(base);
            vec3 fromCentre = PxlPosition - bounds.xyz;
            if(dot(fromCentre, fromCentre) > bounds.w * bounds.w)
                continue;
            vec4 A = LightTexel(base + 1);
            vec4 B = LightTexel(base + 2);
            vec4 C = LightTexel(base + 3);
            vec4 D = LightTexel(base + 4);
            vec4 E = LightTexel(base + 5);
#ifdef POINT_LIGHTS_ONLY
            total += PointLightFromData(s, A, B, C, D, E);
#else
            total += LightFromData(s, A, B, C, D, E);
#endif
        }
    }
    gl_FragData[0] = vec4(total, 1.0);
}
)GLSL";

// Importance sampling shared by the prefiltered environment and the BRDF table. The radical
// inverse is computed with floats so that it needs no integer bit operations.
constexpr std::string_view importanceSampling = R"GLSL(
float VanDerCorpus(int n){
    float result = 0.0;
    float f = 0.5;
    float remaining = float(n);
    for(int i = 0; i < 32; ++i){
        if(remaining <= 0.0)
            break;
        result += mod(remaining, 2.0) * f;
        remaining = floor(remaining * 0.5);
        f *= 0.5;
    }
    return result;
}
vec2 Hammersley(int i, int N){
    return vec2(float(i) / float(N), VanDerCorpus(i));
}
vec3 ImportanceSampleGGX(vec2 Xi, vec3 N, float _a2){
    float phi = 2.0 * KPI * Xi.x;
    float cosTheta = sqrt((1.0 - Xi.y) / (1.0 + (_a2 - 1.0) * Xi.y));
    float sinTheta = sqrt(1.0 - cosTheta * cosTheta);
    vec3 H = vec3(cos(phi) * sinTheta, sin(phi) * sinTheta, cosTheta);
    vec3 up = abs(N.z) < 0.999 ? vec3(0.0, 0.0, 1.0) : vec3(1.0, 0.0, 0.0);
    vec3 tangent = normalize(cross(up, N));
    vec3 bitangent = cross(N, tangent);
    return normalize(tangent * H.x + bitangent * H.y + N * H.z);
}
)GLSL";

} // namespace

std::string lightFragment() {
    std::string text;
    text.append("\n").append(materialCountLimit()).append(lightHeader).append(lightModels).append(lightShadeOpening);
    text.append(lightShadeAllModels).append(lightShadeClosing).append(lightKinds).append(lightVolumeMain);
    return text;
}

std::string lightOptimizedFragment() {
    std::string text;
    text.append("\n").append(materialCountLimit()).append(lightHeader).append(lightModels).append(lightShadeOpening);
    text.append(lightShadeBlinnPhongOnly).append(lightShadeClosing).append(lightKinds).append(lightVolumeMain);
    return text;
}

// The nearest and farthest depth of every screen tile's pixels (one fragment per tile), leaving
// out the sky's depth of 1, for the CPU's culling of each tile's lights.
extern const std::string_view tileDepthRangeFragment = R"GLSL(
uniform sampler2D gDepthMap;
uniform int TileSize;

void main(){
    ivec2 last = textureSize(gDepthMap, 0) - ivec2(1);
    ivec2 origin = ivec2(gl_FragCoord.xy) * TileSize;
    float nearest = 1.0;
    float farthest = 0.0;
    for(int y = 0; y < TileSize; ++y){
        for(int x = 0; x < TileSize; ++x){
            float d = texelFetch(gDepthMap, min(origin + ivec2(x, y), last), 0).r;
            bool surface = d < 1.0;
            nearest = min(nearest, surface ? d : 1.0);
            farthest = max(farthest, surface ? d : 0.0);
        }
    }
    gl_FragData[0] = vec4(nearest, farthest, 0.0, 1.0);
}
)GLSL";

std::string lightTiledFragment() {
    std::string text;
    text.append("\n").append(materialCountLimit()).append(lightHeader).append(lightModels).append(lightShadeOpening);
    text.append(lightShadeAllModels).append(lightShadeClosing).append(lightKinds).append(lightTiledMain);
    return text;
}

// Image-based ambient light: irradiance for the diffuse part, the prefiltered environment and
// the split-sum table for the specular part, raised to 1 / gamma.
constexpr std::string_view lightGIBody = R"GLSL(const float MAX_REFLECTION_LOD = 5.0;
USE_LOG_DEPTH_FRAG_WORLD_POSITION

uniform sampler2D gDiffuseMap;
uniform sampler2D gNormalMap;
uniform sampler2D gDepthMap;
uniform sampler2D gSSAOMap;
uniform samplerCube irradianceMap;
uniform samplerCube prefilterMap;
uniform sampler2D brdfLUT;

uniform vec4 ScreenData;
uniform vec4 materials[MATERIAL_COUNT_LIMIT];

varying vec2 texcoords;

void main(){
    vec2 uv = gl_FragCoord.xy / vec2(ScreenData.z, ScreenData.w);
    vec3 MaterialAlbedoTexture = texture2D(gDiffuseMap, uv).rgb;
    vec4 normalSample = texture2D(gNormalMap, uv);
    vec3 PxlNormal = DecodeOctahedron(normalSample.rg);
    vec3 PxlPosition = GetWorldPosition(uv, CameraNear, CameraFar);
    vec2 idAndAO = UnpackMaterialValue(normalSample.b);
    int index = clamp(int(idAndAO.x), 0, MATERIAL_COUNT_LIMIT - 1);
    float ao = (idAndAO.y + 0.0001) * (1.0 - texture2D(gSSAOMap, uv).a);
    vec2 metalnessSmoothness = UnpackFloat16Into2Floats(normalSample.a);
    float metalness = metalnessSmoothness.x;
    float smoothness = metalnessSmoothness.y;
    vec3 MaterialF0 = Unpack3FloatsInto1FloatUnsigned(materials[index].r);
    vec3 F0 = mix(MaterialF0, MaterialAlbedoTexture, vec3(metalness));

    vec3 ViewDir = normalize(CameraPosition - PxlPosition);
    vec3 R = reflect(-ViewDir, PxlNormal);
    float VdotN = max(0.0, dot(ViewDir, PxlNormal));
    float roughness = 1.0 - smoothness;
    vec3 kS = F0 + (max(vec3(1.0 - roughness), F0) - F0) * pow(clamp(1.0 - VdotN, 0.0, 1.0), 5.0);
    vec3 kD = (ConstantOneVec3 - kS) * (1.0 - metalness);
    vec3 factors = Unpack3FloatsInto1FloatUnsigned(ScreenData.x);

    vec3 irradiance = textureCube(irradianceMap, PxlNormal).rgb;
    vec3 diffuse = irradiance * MaterialAlbedoTexture * kD * factors.x;
    vec3 prefilteredColor = textureCubeLod(prefilterMap, R, roughness * MAX_REFLECTION_LOD).rgb;
    vec2 brdf = texture2D(brdfLUT, vec2(VdotN, roughness)).rg;
    vec3 specular = prefilteredColor * (kS * brdf.x + brdf.y) * factors.y;
    vec3 TotalIrradiance = pow((diffuse + specular) * ao, vec3(1.0 / ScreenData.y));
    gl_FragColor = vec4(TotalIrradiance * factors.z, 1.0);
}
)GLSL";

std::string lightGIFragment() {
    std::string text("\n");
    text.append(materialCountLimit()).append(lightGIBody);
    return text;
}

// Cosine-weighted hemisphere integral around the direction of the cube face texel, by the
// midpoint rule on a grid of 126 x 32 steps of about 0.05 radians that divide the hemisphere
// exactly (for a constant sky the weights sum to 1 / pi up to a few parts in ten thousand). The
// frame is normalised and switches its helper axis near the poles, where cross(up, N) vanishes.
extern const std::string_view cubemapConvoludeFragment = R"GLSL(
uniform samplerCube cubemap;

varying vec3 UV;

const int PHI_STEPS = 126;
const int THETA_STEPS = 32;

void main(){
    vec3 N = normalize(UV);
    vec3 irradiance = ConstantZeroVec3;
    vec3 up = abs(N.y) < 0.999 ? vec3(0.0, 1.0, 0.0) : vec3(0.0, 0.0, 1.0);
    vec3 right = normalize(cross(up, N));
    up = cross(N, right);
    float phiDelta = 2.0 * KPI / float(PHI_STEPS);
    float thetaDelta = 0.5 * KPI / float(THETA_STEPS);
    for(int i = 0; i < PHI_STEPS; ++i){
        float phi = (float(i) + 0.5) * phiDelta;
        for(int j = 0; j < THETA_STEPS; ++j){
            float theta = (float(j) + 0.5) * thetaDelta;
            vec3 tangentSample = vec3(sin(theta) * cos(phi), sin(theta) * sin(phi), cos(theta));
            vec3 sampleVec = tangentSample.x * right + tangentSample.y * up + tangentSample.z * N;
            irradiance += textureCube(cubemap, sampleVec).rgb * cos(theta) * sin(theta);
        }
    }
    irradiance = KPI * irradiance * (1.0 / float(PHI_STEPS * THETA_STEPS));
    gl_FragColor = vec4(irradiance, 1.0);
}
)GLSL";

// GGX-filtered environment for one roughness; the sample lod follows the solid angle each
// sample covers (PiFourDividedByResSquaredTimesSix is the solid angle of one source texel).
namespace {
constexpr std::string_view prefilterHead = R"GLSL(
uniform samplerCube cubemap;
uniform float roughness;
uniform float a2;
uniform float PiFourDividedByResSquaredTimesSix;
uniform int NUM_SAMPLES;

varying vec3 UV;
)GLSL";

constexpr std::string_view prefilterMain = R"GLSL(
void main(){
    vec3 N = normalize(UV);
    vec3 prefilteredColor = ConstantZeroVec3;
    float totalWeight = 0.0;
    for(int i = 0; i < NUM_SAMPLES; ++i){
        vec2 Xi = Hammersley(i, NUM_SAMPLES);
        vec3 L = ImportanceSampleGGX(Xi, N, a2);
        float NdotL = dot(N, L);
        if(NdotL > 0.0){
            float denom = L.z * L.z * (a2 - 1.0) + 1.0;
            float D = a2 / (KPI * denom * denom);
            float pdf = D * 0.25 + 0.0001;
            float saSample = 1.0 / (float(NUM_SAMPLES) * pdf + 0.0001);
            float mipLevel = roughness == 0.0 ? 0.0 : 0.5 * log2(saSample / PiFourDividedByResSquaredTimesSix);
            prefilteredColor += textureCubeLod(cubemap, L, mipLevel).rgb * NdotL;
            totalWeight += NdotL;
        }
    }
    gl_FragColor = vec4(prefilteredColor / max(totalWeight, 0.0001), 1.0);
}
)GLSL";

// Split-sum scale (r) and bias (g) of the Cook-Torrance BRDF for (NdotV, roughness).
constexpr std::string_view brdfHead = R"GLSL(
uniform int NUM_SAMPLES;
// Per sample i of NUM_SAMPLES (at most 256), from its Hammersley point (i / N, radical
// inverse of i) with phi = 2 pi i / N: (sin phi, -cos phi, radical inverse). They are the same
// for every texel, so the CPU computes them once.
uniform vec3 SamplePoints[256];

varying vec2 texcoords;
)GLSL";

constexpr std::string_view brdfMain = R"GLSL(
float GeometrySchlickGGXBRDF(float x, float a){
    return x / (x * (1.0 - a / 2.0) + a / 2.0);
}
void main(){
    float NdotV = texcoords.x;
    float roughness = texcoords.y;
    vec3 V = vec3(sqrt(max(0.0, 1.0 - NdotV * NdotV)), 0.0, NdotV);
    float a = roughness * roughness;
    float _a2 = a * a;
    float A = 0.0;
    float B = 0.0;
    for(int i = 0; i < NUM_SAMPLES; ++i){
        // The GGX half vector about the normal (0, 0, 1), in the tangent frame the
        // environment's importance sampling builds for that normal.
        vec3 point = SamplePoints[i];
        float cosTheta = sqrt((1.0 - point.z) / (1.0 + (_a2 - 1.0) * point.z));
        float sinTheta = sqrt(1.0 - cosTheta * cosTheta);
        vec3 H = normalize(vec3(point.xy * sinTheta, cosTheta));
        vec3 L = normalize(2.0 * dot(V, H) * H - V);
        float NdotL = max(L.z, 0.0);
        float NdotH = max(H.z, 0.0);
        float VdotH = max(dot(V, H), 0.0);
        if(NdotL > 0.0){
            float G = GeometrySchlickGGXBRDF(NdotV, a) * GeometrySchlickGGXBRDF(NdotL, a);
            float G_Vis = (G * VdotH) / max(NdotH * NdotV, 0.00001);
            float Fc = pow(clamp(1.0 - VdotH, 0.0, 1.0), 5.0);
            A += (1.0 - Fc) * G_Vis;
            B += Fc * G_Vis;
        }
    }
    gl_FragColor = vec4(vec2(A, B) / float(NUM_SAMPLES), 0.0, 1.0);
}
)GLSL";
} // namespace

std::string cubemapPrefilterEnvFragment() {
    std::string text;
    text.append(prefilterHead).append(importanceSampling).append(prefilterMain);
    return text;
}

std::string brdfPrecomputeFragment() {
    std::string text;
    text.append(brdfHead).append(brdfMain);
    return text;
}

} // namespace Engine::epriv::shaders::source
