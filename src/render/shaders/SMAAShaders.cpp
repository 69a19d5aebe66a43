// SMAA (subpixel morphological anti-aliasing, Jimenez et al.): edge detection, blending-weight
// calculation with diagonal and orthogonal line searches, neighbourhood blending and resolve,
// with the compile-time settings of the published method turned into uniforms.
//
// The published method works in a y-down texture space. Here texture v grows upwards, so the
// whole algorithm runs vertically mirrored: every vertical pixel offset goes through
// API_V_DIR, every vertical loop bound through API_V_BELOW / API_V_ABOVE. Lookups into the
// area and search tables are in table space and stay unflipped (API_V_COORD).
//
// Uniforms: SMAA_PIXEL_SIZE (1/w, 1/h, w, h); SMAAInfo1Floats (threshold, depth threshold,
// local contrast adaptation factor, predication threshold); SMAAInfo1FloatsA (predication
// scale, predication strength); SMAA_PREDICATION; SMAA_MAX_SEARCH_STEPS; SMAAInfo2Ints
// (maximum diagonal search steps, area table maximum distance, diagonal maximum distance,
// corner rounding); SMAAInfo2Floats (area table pixel size, subtexture size, normalised corner
// rounding).

#include "render/shaders/ShaderSources.h"

namespace Engine::epriv::shaders {

// Supplies the GLSL text of an antialiasing chain in which each pass feeds the next: left and top
// edge flags, then four blending weights per pixel, then the blended colour. The vertex stages
// work out neighbour coordinates and search limits once, and the fragment stages read them through
// varyings whose names and array sizes must match. This block holds the macros and helpers, such
// as mad and SMAAMovc, that those sources use undeclared, so it must precede them in the compiled
// text. API_V_DIR negates, so API_V_DIR(-1.0) is 1.0 and "up" means growing v. The extern gives
// these const views external linkage.
extern const std::string_view smaaCommonCode = R"GLSL(
#define API_V_DIR(v) -(v)
#define API_V_BELOW(v1, v2) ((v1) < (v2))
#define API_V_ABOVE(v1, v2) ((v1) > (v2))
#define API_V_COORD(v) v
float mad(float a, float b, float c){ return a * b + c; }
vec2 mad(vec2 a, vec2 b, vec2 c){ return a * b + c; }
vec3 mad(vec3 a, vec3 b, vec3 c){ return a * b + c; }
vec4 mad(vec4 a, vec4 b, vec4 c){ return a * b + c; }
float saturate(float a){ return clamp(a, 0.0, 1.0); }
vec2 saturate(vec2 a){ return clamp(a, 0.0, 1.0); }
vec3 saturate(vec3 a){ return clamp(a, 0.0, 1.0); }
vec4 saturate(vec4 a){ return clamp(a, 0.0, 1.0); }
float round(float a){ return floor(a + 0.5); }
vec2 round(vec2 a){ return floor(a + 0.5); }
vec3 round(vec3 a){ return floor(a + 0.5); }
vec4 round(vec4 a){ return floor(a + 0.5); }
void SMAAMovc(bvec2 cond, inout vec2 variable, vec2 value){
    if(cond.x) variable.x = value.x;
    if(cond.y) variable.y = value.y;
}
void SMAAMovc(bvec4 cond, inout vec4 variable, vec4 value){
    if(cond.x) variable.x = value.x;
    if(cond.y) variable.y = value.y;
    if(cond.z) variable.z = value.z;
    if(cond.w) variable.w = value.w;
}
)GLSL";

namespace source {

// ---------------------------------------------------------------------------------------------
// Vertex stages
// ---------------------------------------------------------------------------------------------

// Neighbour coordinates for the edge detection: left / top, right / bottom, left-left / top-top.
extern const std::string_view smaaEdgeVertex = R"GLSL(
uniform vec4 SMAA_PIXEL_SIZE;
uniform mat4 Model;
uniform mat4 VP;
uniform vec2 screenSizeDivideBy2;

layout (location = 0) in vec3 position;
layout (location = 1) in vec2 UV;

varying vec2 uv;
varying vec4 offsets[3];

void main(){
    vec3 vert = position;
    vert.x *= screenSizeDivideBy2.x;
    vert.y *= screenSizeDivideBy2.y;
    uv = UV;
    offsets[0] = mad(SMAA_PIXEL_SIZE.xyxy, vec4(-1.0, 0.0, 0.0, API_V_DIR(-1.0)), uv.xyxy);
    offsets[1] = mad(SMAA_PIXEL_SIZE.xyxy, vec4( 1.0, 0.0, 0.0, API_V_DIR( 1.0)), uv.xyxy);
    offsets[2] = mad(SMAA_PIXEL_SIZE.xyxy, vec4(-2.0, 0.0, 0.0, API_V_DIR(-2.0)), uv.xyxy);
    gl_Position = VP * Model * vec4(vert, 1.0);
}
)GLSL";

// Start points of the four line searches (offset by a fraction of a pixel so that one bilinear
// fetch reads two edges) and, in offsets[2], where each search gives up.
extern const std::string_view smaaBlendingWeightVertex = R"GLSL(
uniform vec4 SMAA_PIXEL_SIZE;
uniform mat4 Model;
uniform mat4 VP;
uniform vec2 screenSizeDivideBy2;
uniform int SMAA_MAX_SEARCH_STEPS;

layout (location = 0) in vec3 position;
layout (location = 1) in vec2 UV;

varying vec2 uv;
varying vec2 pixCoord;
varying vec4 offsets[3];

void main(){
    vec3 vert = position;
    vert.x *= screenSizeDivideBy2.x;
    vert.y *= screenSizeDivideBy2.y;
    uv = UV;
    pixCoord = uv * SMAA_PIXEL_SIZE.zw;
    offsets[0] = mad(SMAA_PIXEL_SIZE.xyxy, vec4(-0.25, API_V_DIR(-0.125), 1.25, API_V_DIR(-0.125)), uv.xyxy);
    offsets[1] = mad(SMAA_PIXEL_SIZE.xyxy, vec4(-0.125, API_V_DIR(-0.25), -0.125, API_V_DIR(1.25)), uv.xyxy);
    offsets[2] = mad(SMAA_PIXEL_SIZE.xxyy,
                     vec4(-2.0, 2.0, API_V_DIR(-2.0), API_V_DIR(2.0)) * float(SMAA_MAX_SEARCH_STEPS),
                     vec4(offsets[0].xz, offsets[1].yw));
    gl_Position = VP * Model * vec4(vert, 1.0);
}
)GLSL";

// Puts the right neighbour in offsets.xy and the one below in offsets.zw. A pixel stores weights
// only for its own left and top edges, so its right edge is found in the right neighbour's alpha
// and its bottom edge in the green of the pixel below, which is what the fragment stage fetches
// here. For an 800 x 600 target and uv (0.5, 0.5), offsets is (0.50125, 0.5, 0.5, 0.49833):
// API_V_DIR(1.0) is -1.0, so below means a smaller v. Flipping that sign would read the weight of
// the pixel above. Unlike the earlier stages, offsets is one vec4, not an array of three.
extern const std::string_view smaaNeighborhoodBlendingVertex = R"GLSL(
uniform vec4 SMAA_PIXEL_SIZE;
uniform mat4 Model;
uniform mat4 VP;
uniform vec2 screenSizeDivideBy2;

layout (location = 0) in vec3 position;
layout (location = 1) in vec2 UV;

varying vec2 uv;
varying vec4 offsets;

void main(){
    vec3 vert = position;
    vert.x *= screenSizeDivideBy2.x;
    vert.y *= screenSizeDivideBy2.y;
    uv = UV;
    offsets = mad(SMAA_PIXEL_SIZE.xyxy, vec4(1.0, 0.0, 0.0, API_V_DIR(1.0)), uv.xyxy);
    gl_Position = VP * Model * vec4(vert, 1.0);
}
)GLSL";

// Scales and transforms the quad exactly as the other vertex stages do, so the same mesh, Model
// and VP cover the same pixels. Only x and y are scaled, before Model is applied: with
// screenSizeDivideBy2 at (400, 300), a corner at (-1, 1) becomes (-400, 300) and z keeps its
// value. The w of 1.0 lets a translation in Model or VP take effect. No neighbour coordinates are
// computed, so this stage needs neither SMAA_PIXEL_SIZE nor the mad and API_V helpers. Position
// must be fed at attribute location 0 and UV at location 1, as in the other stages.
extern const std::string_view smaaResolveVertex = R"GLSL(
uniform mat4 Model;
uniform mat4 VP;
uniform vec2 screenSizeDivideBy2;

layout (location = 0) in vec3 position;
layout (location = 1) in vec2 UV;

varying vec2 uv;

void main(){
    vec3 vert = position;
    vert.x *= screenSizeDivideBy2.x;
    vert.y *= screenSizeDivideBy2.y;
    uv = UV;
    gl_Position = VP * Model * vec4(vert, 1.0);
}
)GLSL";

// ---------------------------------------------------------------------------------------------
// Edge detection
// ---------------------------------------------------------------------------------------------

// Colour edge detection with local contrast adaptation; the luma and depth variants are kept
// for other set-ups. Output: (left edge, top edge, 0, 1); pixels without edges are discarded
// so that the stencil marks exactly the edge pixels.
extern const std::string_view smaaEdgeFragment = R"GLSL(
uniform sampler2D textureMap;
uniform sampler2D texturePredication;
uniform vec4 SMAA_PIXEL_SIZE;
uniform vec4 SMAAInfo1Floats;
uniform vec2 SMAAInfo1FloatsA;
uniform int SMAA_PREDICATION;

varying vec2 uv;
varying vec4 offsets[3];

vec3 SMAAGatherNeighbours(vec2 texcoord, sampler2D tex){
    float P = texture2D(tex, texcoord).r;
    float Pleft = texture2D(tex, offsets[0].xy).r;
    float Ptop = texture2D(tex, offsets[0].zw).r;
    return vec3(P, Pleft, Ptop);
}
vec2 SMAACalculatePredicatedThreshold(vec2 texcoord, sampler2D predicationTex){
    vec3 neighbours = SMAAGatherNeighbours(texcoord, predicationTex);
    vec2 delta = abs(neighbours.xx - neighbours.yz);
    vec2 edges = step(SMAAInfo1Floats.w, delta);
    return SMAAInfo1FloatsA.x * SMAAInfo1Floats.x * (1.0 - SMAAInfo1FloatsA.y * edges);
}
vec2 SMAAThreshold(vec2 texcoord, sampler2D predicationTex){
    if(SMAA_PREDICATION == 1)
        return SMAACalculatePredicatedThreshold(texcoord, predicationTex);
    return vec2(SMAAInfo1Floats.x);
}
float SMAAMaxComponent(vec3 t){
    return max(max(t.r, t.g), t.b);
}
vec2 SMAALumaEdgeDetection(vec2 texcoord, sampler2D colorTex, sampler2D predicationTex){
    vec2 threshold = SMAAThreshold(texcoord, predicationTex);
    vec3 weights = vec3(0.2126, 0.7152, 0.0722);
    float L = dot(texture2D(colorTex, texcoord).rgb, weights);
    float Lleft = dot(texture2D(colorTex, offsets[0].xy).rgb, weights);
    float Ltop = dot(texture2D(colorTex, offsets[0].zw).rgb, weights);
    vec4 delta;
    delta.xy = abs(L - vec2(Lleft, Ltop));
    vec2 edges = step(threshold, delta.xy);
    if(dot(edges, vec2(1.0, 1.0)) == 0.0)
        discard;
    float Lright = dot(texture2D(colorTex, offsets[1].xy).rgb, weights);
    float Lbottom = dot(texture2D(colorTex, offsets[1].zw).rgb, weights);
    delta.zw = abs(L - vec2(Lright, Lbottom));
    vec2 maxDelta = max(delta.xy, delta.zw);
    float Lleftleft = dot(texture2D(colorTex, offsets[2].xy).rgb, weights);
    float Ltoptop = dot(texture2D(colorTex, offsets[2].zw).rgb, weights);
    delta.zw = abs(vec2(Lleft, Ltop) - vec2(Lleftleft, Ltoptop));
    maxDelta = max(maxDelta.xy, delta.zw);
    float finalDelta = max(maxDelta.x, maxDelta.y);
    edges.xy *= step(finalDelta, SMAAInfo1Floats.z * delta.xy);
    return edges;
}
vec2 SMAAColorEdgeDetection(vec2 texcoord, sampler2D colorTex, sampler2D predicationTex){
    vec2 threshold = SMAAThreshold(texcoord, predicationTex);
    vec4 delta;
    vec3 C = texture2D(colorTex, texcoord).rgb;
    vec3 Cleft = texture2D(colorTex, offsets[0].xy).rgb;
    delta.x = SMAAMaxComponent(abs(C - Cleft));
    vec3 Ctop = texture2D(colorTex, offsets[0].zw).rgb;
    delta.y = SMAAMaxComponent(abs(C - Ctop));
    vec2 edges = step(threshold, delta.xy);
    if(dot(edges, vec2(1.0, 1.0)) == 0.0)
        discard;
    vec3 Cright = texture2D(colorTex, offsets[1].xy).rgb;
    delta.z = SMAAMaxComponent(abs(C - Cright));
    vec3 Cbottom = texture2D(colorTex, offsets[1].zw).rgb;
    delta.w = SMAAMaxComponent(abs(C - Cbottom));
    vec2 maxDelta = max(delta.xy, delta.zw);
    vec3 Cleftleft = texture2D(colorTex, offsets[2].xy).rgb;
    delta.z = SMAAMaxComponent(abs(Cleft - Cleftleft));
    vec3 Ctoptop = texture2D(colorTex, offsets[2].zw).rgb;
    delta.w = SMAAMaxComponent(abs(Ctop - Ctoptop));
    maxDelta = max(maxDelta.xy, delta.zw);
    float finalDelta = max(maxDelta.x, maxDelta.y);
    edges.xy *= step(finalDelta, SMAAInfo1Floats.z * delta.xy);
    return edges;
}
vec2 SMAADepthEdgeDetection(vec2 texcoord, sampler2D depthTex){
    vec3 neighbours = SMAAGatherNeighbours(texcoord, depthTex);
    vec2 delta = abs(neighbours.xx - vec2(neighbours.y, neighbours.z));
    vec2 edges = step(SMAAInfo1Floats.y, delta);
    if(dot(edges, vec2(1.0, 1.0)) == 0.0)
        discard;
    return edges;
}

void main(){
    vec2 edges = SMAAColorEdgeDetection(uv, textureMap, texturePredication);
    gl_FragColor = vec4(edges, 0.0, 1.0);
}
)GLSL";

// ---------------------------------------------------------------------------------------------
// Blending weights
// ---------------------------------------------------------------------------------------------

extern const std::string_view smaaBlendingWeightFragment = R"GLSL(
uniform sampler2D edge_tex;
uniform sampler2D area_tex;
uniform sampler2D search_tex;
uniform vec4 SMAA_PIXEL_SIZE;
uniform ivec4 SMAAInfo2Ints;
uniform vec4 SMAAInfo2Floats;

varying vec2 uv;
varying vec2 pixCoord;
varying vec4 offsets[3];

const vec2 SMAA_SEARCHTEX_SIZE = vec2(66.0, 33.0);
const vec2 SMAA_SEARCHTEX_PACKED_SIZE = vec2(64.0, 16.0);

vec2 SMAAEdgesAt(vec2 coord){
    return texture2DLod(edge_tex, coord, 0.0).rg;
}
// Edges at a whole-pixel offset given in the published (y-down) convention.
vec2 SMAAEdgesAtOffset(vec2 coord, vec2 pixelOffset){
    vec2 shifted = coord + vec2(pixelOffset.x, API_V_DIR(pixelOffset.y)) * SMAA_PIXEL_SIZE.xy;
    return texture2DLod(edge_tex, shifted, 0.0).rg;
}

// Diagonal lines ------------------------------------------------------------------------------

// A bilinear fetch a quarter pixel to the right mixes two edge flags; this recovers both.
vec2 SMAADecodeDiagBilinearAccess(vec2 e){
    e.r = e.r * abs(5.0 * e.r - 5.0 * 0.75);
    return round(e);
}
vec4 SMAADecodeDiagBilinearAccess(vec4 e){
    e.rb = e.rb * abs(5.0 * e.rb - 5.0 * 0.75);
    return round(e);
}
vec2 SMAASearchDiag1(vec2 texcoord, vec2 dir, out vec2 e){
    vec4 coord = vec4(texcoord, -1.0, 1.0);
    vec3 t = vec3(SMAA_PIXEL_SIZE.xy, 1.0);
    float lastStep = float(SMAAInfo2Ints.x - 1);
    e = vec2(0.0);
    while(coord.z < lastStep && coord.w > 0.9){
        coord.xyz = mad(t, vec3(dir, 1.0), coord.xyz);
        e = SMAAEdgesAt(coord.xy);
        coord.w = dot(e, vec2(0.5, 0.5));
    }
    return coord.zw;
}
vec2 SMAASearchDiag2(vec2 texcoord, vec2 dir, out vec2 e){
    vec4 coord = vec4(texcoord, -1.0, 1.0);
    coord.x += 0.25 * SMAA_PIXEL_SIZE.x;
    vec3 t = vec3(SMAA_PIXEL_SIZE.xy, 1.0);
    float lastStep = float(SMAAInfo2Ints.x - 1);
    e = vec2(0.0);
    while(coord.z < lastStep && coord.w > 0.9){
        coord.xyz = mad(t, vec3(dir, 1.0), coord.xyz);
        e = SMAAEdgesAt(coord.xy);
        e = SMAADecodeDiagBilinearAccess(e);
        coord.w = dot(e, vec2(0.5, 0.5));
    }
    return coord.zw;
}
vec2 SMAAAreaDiag(vec2 dist, vec2 e, float offset){
    vec2 texcoord = mad(vec2(float(SMAAInfo2Ints.z)), e, dist);
    texcoord = mad(SMAAInfo2Floats.xy, texcoord, 0.5 * SMAAInfo2Floats.xy);
    texcoord.x += 0.5;
    texcoord.y += SMAAInfo2Floats.z * offset;
    return texture2DLod(area_tex, API_V_COORD(texcoord), 0.0).rg;
}
vec2 SMAACalculateDiagWeights(vec2 texcoord, vec2 e, vec4 subsampleIndices){
    vec2 weights = vec2(0.0, 0.0);
    vec4 d;
    vec2 end;
    if(e.r > 0.0){
        d.xz = SMAASearchDiag1(texcoord, vec2(-1.0, API_V_DIR(1.0)), end);
        d.x += float(end.y > 0.9);
    }else{
        d.xz = vec2(0.0, 0.0);
    }
    d.yw = SMAASearchDiag1(texcoord, vec2(1.0, API_V_DIR(-1.0)), end);
    if(d.x + d.y > 2.0){
        vec4 coords = mad(vec4(-d.x + 0.25, API_V_DIR(d.x), d.y, API_V_DIR(-d.y - 0.25)), SMAA_PIXEL_SIZE.xyxy, texcoord.xyxy);
        vec4 c;
        c.xy = SMAAEdgesAtOffset(coords.xy, vec2(-1.0, 0.0));
        c.zw = SMAAEdgesAtOffset(coords.zw, vec2( 1.0, 0.0));
        c.yxwz = SMAADecodeDiagBilinearAccess(c.xyzw);
        vec2 cc = mad(vec2(2.0, 2.0), c.xz, c.yw);
        SMAAMovc(bvec2(step(0.9, d.zw)), cc, vec2(0.0, 0.0));
        weights += SMAAAreaDiag(d.xy, cc, subsampleIndices.z);
    }

    d.xz = SMAASearchDiag2(texcoord, vec2(-1.0, API_V_DIR(-1.0)), end);
    if(SMAAEdgesAtOffset(texcoord, vec2(1.0, 0.0)).r > 0.0){
        d.yw = SMAASearchDiag2(texcoord, vec2(1.0, API_V_DIR(1.0)), end);
        d.y += float(end.y > 0.9);
    }else{
        d.yw = vec2(0.0, 0.0);
    }
    if(d.x + d.y > 2.0){
        vec4 coords = mad(vec4(-d.x, API_V_DIR(-d.x), d.y, API_V_DIR(d.y)), SMAA_PIXEL_SIZE.xyxy, texcoord.xyxy);
        vec4 c;
        c.x = SMAAEdgesAtOffset(coords.xy, vec2(-1.0, 0.0)).g;
        c.y = SMAAEdgesAtOffset(coords.xy, vec2( 0.0, -1.0)).r;
        c.zw = SMAAEdgesAtOffset(coords.zw, vec2( 1.0, 0.0)).gr;
        vec2 cc = mad(vec2(2.0, 2.0), c.xz, c.yw);
        SMAAMovc(bvec2(step(0.9, d.zw)), cc, vec2(0.0, 0.0));
        weights += SMAAAreaDiag(d.xy, cc, subsampleIndices.w).gr;
    }
    return weights;
}

// Horizontal and vertical lines ---------------------------------------------------------------

// How many pixels (0, 1 or 2) the last two-pixel step overshot, from the search table.
float SMAASearchLength(vec2 e, float offset){
    vec2 scale = SMAA_SEARCHTEX_SIZE * vec2(0.5, -1.0);
    vec2 bias = SMAA_SEARCHTEX_SIZE * vec2(offset, 1.0);
    scale += vec2(-1.0, 1.0);
    bias += vec2(0.5, -0.5);
    scale *= 1.0 / SMAA_SEARCHTEX_PACKED_SIZE;
    bias *= 1.0 / SMAA_SEARCHTEX_PACKED_SIZE;
    return texture2DLod(search_tex, API_V_COORD(mad(scale, e, bias)), 0.0).r;
}
float SMAASearchXLeft(vec2 texcoord, float end){
    vec2 e = vec2(0.0, 1.0);
    while(texcoord.x > end && e.g > 0.8281 && e.r == 0.0){
        e = SMAAEdgesAt(texcoord);
        texcoord = mad(-vec2(2.0, 0.0), SMAA_PIXEL_SIZE.xy, texcoord);
    }
    float offset = mad(-(255.0 / 127.0), SMAASearchLength(e, 0.0), 3.25);
    return mad(SMAA_PIXEL_SIZE.x, offset, texcoord.x);
}
float SMAASearchXRight(vec2 texcoord, float end){
    vec2 e = vec2(0.0, 1.0);
    while(texcoord.x < end && e.g > 0.8281 && e.r == 0.0){
        e = SMAAEdgesAt(texcoord);
        texcoord = mad(vec2(2.0, 0.0), SMAA_PIXEL_SIZE.xy, texcoord);
    }
    float offset = mad(-(255.0 / 127.0), SMAASearchLength(e, 0.5), 3.25);
    return mad(-SMAA_PIXEL_SIZE.x, offset, texcoord.x);
}
float SMAASearchYUp(vec2 texcoord, float end){
    vec2 e = vec2(1.0, 0.0);
    while(API_V_BELOW(texcoord.y, end) && e.r > 0.8281 && e.g == 0.0){
        e = SMAAEdgesAt(texcoord);
        texcoord = mad(-vec2(0.0, API_V_DIR(2.0)), SMAA_PIXEL_SIZE.xy, texcoord);
    }
    float offset = mad(-(255.0 / 127.0), SMAASearchLength(e.gr, 0.0), 3.25);
    return mad(SMAA_PIXEL_SIZE.y, API_V_DIR(offset), texcoord.y);
}
float SMAASearchYDown(vec2 texcoord, float end){
    vec2 e = vec2(1.0, 0.0);
    while(API_V_ABOVE(texcoord.y, end) && e.r > 0.8281 && e.g == 0.0){
        e = SMAAEdgesAt(texcoord);
        texcoord = mad(vec2(0.0, API_V_DIR(2.0)), SMAA_PIXEL_SIZE.xy, texcoord);
    }
    float offset = mad(-(255.0 / 127.0), SMAASearchLength(e.gr, 0.5), 3.25);
    return mad(-SMAA_PIXEL_SIZE.y, API_V_DIR(offset), texcoord.y);
}
// Crossing-edge codes (rounded 4 x bilinear value) pick the tile; the square roots of the
// distances pick the texel (the table compresses distance quadratically).
vec2 SMAAArea(vec2 dist, float e1, float e2, float offset){
    vec2 texcoord = mad(vec2(float(SMAAInfo2Ints.y)), round(4.0 * vec2(e1, e2)), dist);
    texcoord = mad(SMAAInfo2Floats.xy, texcoord, 0.5 * SMAAInfo2Floats.xy);
    texcoord.y = mad(SMAAInfo2Floats.z, offset, texcoord.y);
    return texture2DLod(area_tex, API_V_COORD(texcoord), 0.0).rg;
}

// Corners: soften the blend next to a perpendicular edge (corner rounding 0 switches it off).
void SMAADetectHorizontalCornerPattern(inout vec2 weights, vec4 texcoord, vec2 d){
    if(SMAAInfo2Ints.w == 0)
        return;
    vec2 leftRight = step(d.xy, d.yx);
    vec2 rounding = (1.0 - SMAAInfo2Floats.w) * leftRight;
    rounding /= leftRight.x + leftRight.y;
    vec2 factor = vec2(1.0, 1.0);
    factor.x -= rounding.x * SMAAEdgesAtOffset(texcoord.xy, vec2(0.0,  1.0)).r;
    factor.x -= rounding.y * SMAAEdgesAtOffset(texcoord.zw, vec2(1.0,  1.0)).r;
    factor.y -= rounding.x * SMAAEdgesAtOffset(texcoord.xy, vec2(0.0, -2.0)).r;
    factor.y -= rounding.y * SMAAEdgesAtOffset(texcoord.zw, vec2(1.0, -2.0)).r;
    weights *= saturate(factor);
}
void SMAADetectVerticalCornerPattern(inout vec2 weights, vec4 texcoord, vec2 d){
    if(SMAAInfo2Ints.w == 0)
        return;
    vec2 leftRight = step(d.xy, d.yx);
    vec2 rounding = (1.0 - SMAAInfo2Floats.w) * leftRight;
    rounding /= leftRight.x + leftRight.y;
    vec2 factor = vec2(1.0, 1.0);
    factor.x -= rounding.x * SMAAEdgesAtOffset(texcoord.xy, vec2( 1.0, 0.0)).g;
    factor.x -= rounding.y * SMAAEdgesAtOffset(texcoord.zw, vec2( 1.0, 1.0)).g;
    factor.y -= rounding.x * SMAAEdgesAtOffset(texcoord.xy, vec2(-2.0, 0.0)).g;
    factor.y -= rounding.y * SMAAEdgesAtOffset(texcoord.zw, vec2(-2.0, 1.0)).g;
    weights *= saturate(factor);
}

void main(){
    vec4 subsampleIndices = vec4(0.0);
    vec4 weights = vec4(0.0);
    // Edge flags are 0 or 1; rounding keeps a texture coordinate a hair off the texel centre
    // from leaking a neighbour's flag into the tests below through linear filtering.
    vec2 e = round(texture2D(edge_tex, uv).rg);

    if(e.g > 0.0){ // edge at the top
        if(SMAAInfo2Ints.x > 0)
            weights.rg = SMAACalculateDiagWeights(uv, e, subsampleIndices);
        if(weights.r == -weights.g){ // no diagonal line found
            vec2 d;
            vec3 coords;
            coords.x = SMAASearchXLeft(offsets[0].xy, offsets[2].x);
            coords.y = offsets[1].y;
            d.x = coords.x;
            float e1 = texture2DLod(edge_tex, coords.xy, 0.0).r;
            coords.z = SMAASearchXRight(offsets[0].zw, offsets[2].y);
            d.y = coords.z;
            d = abs(round(mad(SMAA_PIXEL_SIZE.zz, d, -pixCoord.xx)));
            vec2 sqrt_d = sqrt(d);
            float e2 = SMAAEdgesAtOffset(coords.zy, vec2(1.0, 0.0)).r;
            weights.rg = SMAAArea(sqrt_d, e1, e2, subsampleIndices.y);
            coords.y = uv.y;
            SMAADetectHorizontalCornerPattern(weights.rg, coords.xyzy, d);
        }else{
            e.r = 0.0; // a diagonal line already covers this pixel
        }
    }

    if(e.r > 0.0){ // edge at the left
        vec2 d;
        vec3 coords;
        coords.y = SMAASearchYUp(offsets[1].xy, offsets[2].z);
        coords.x = offsets[0].x;
        d.x = coords.y;
        float e1 = texture2DLod(edge_tex, coords.xy, 0.0).g;
        coords.z = SMAASearchYDown(offsets[1].zw, offsets[2].w);
        d.y = coords.z;
        d = abs(round(mad(SMAA_PIXEL_SIZE.ww, d, -pixCoord.yy)));
        vec2 sqrt_d = sqrt(d);
        float e2 = SMAAEdgesAtOffset(coords.xz, vec2(0.0, 1.0)).g;
        weights.ba = SMAAArea(sqrt_d, e1, e2, subsampleIndices.x);
        coords.x = uv.x;
        SMAADetectVerticalCornerPattern(weights.ba, coords.xyxz, d);
    }
    gl_FragColor = weights;
}
)GLSL";

// ---------------------------------------------------------------------------------------------
// Neighbourhood blending and resolve
// ---------------------------------------------------------------------------------------------

// Each pixel blends with the neighbour across its strongest edge, by one bilinear fetch.
extern const std::string_view smaaNeighborhoodBlendingFragment = R"GLSL(
uniform sampler2D textureMap;
uniform sampler2D blend_tex;
uniform vec4 SMAA_PIXEL_SIZE;

varying vec2 uv;
varying vec4 offsets;

void main(){
    vec4 a;
    a.x = texture2D(blend_tex, offsets.xy).a; // right
    a.y = texture2D(blend_tex, offsets.zw).g; // bottom
    a.wz = texture2D(blend_tex, uv).xz;       // top / left
    if(dot(a, vec4(1.0, 1.0, 1.0, 1.0)) < 1e-5){
        gl_FragColor = texture2DLod(textureMap, uv, 0.0);
    }else{
        bool h = max(a.x, a.z) > max(a.y, a.w);
        vec4 blendingOffset = vec4(0.0, a.y, 0.0, a.w);
        vec2 blendingWeight = a.yw;
        SMAAMovc(bvec4(h, h, h, h), blendingOffset, vec4(a.x, 0.0, a.z, 0.0));
        SMAAMovc(bvec2(h, h), blendingWeight, a.xz);
        blendingWeight /= dot(blendingWeight, vec2(1.0, 1.0));
        vec4 blendingCoord = mad(blendingOffset,
                                 vec4(SMAA_PIXEL_SIZE.x, API_V_DIR(SMAA_PIXEL_SIZE.y), -SMAA_PIXEL_SIZE.x, API_V_DIR(-SMAA_PIXEL_SIZE.y)),
                                 uv.xyxy);
        vec4 color = blendingWeight.x * texture2DLod(textureMap, blendingCoord.xy, 0.0);
        color += blendingWeight.y * texture2DLod(textureMap, blendingCoord.zw, 0.0);
        gl_FragColor = color;
    }
}
)GLSL";

// Gives each covered pixel the constant (0, 0, 0, 1) and samples no texture, so the result depends
// on neither uv nor an earlier pass. With blending off, a draw therefore replaces the target's
// colour with opaque black wherever colour writes are enabled. The uv varying has the same type as
// the one smaaResolveVertex writes; where both stages declare it, the types must agree or the
// program fails to link.
extern const std::string_view smaaResolveFragment = R"GLSL(
varying vec2 uv;

void main(){
    gl_FragColor = vec4(0.0, 0.0, 0.0, 1.0);
}
)GLSL";

} // namespace source
} // namespace Engine::epriv::shaders
