// Fragment sources of the bloom chain: the bright part of the light, filtered down to a quarter
// of the window's size; each further level a box-filtered half of the one above; and the way
// back up, each level plus a smooth upsample of the level below. Each pairs with the fullscreen
// vertex source; the down and up reads are bilinear between texel centres on purpose (four
// reads cover a 4 x 4 block), the reads of a level's own pixel are texelFetch.

#include "render/shaders/ShaderSources.h"

#include <string>

namespace Engine::epriv::shaders {

namespace {

// Four bilinear reads one source texel diagonally away from the target texel's centre: the mean
// of the 4 x 4 source texels around it when the target is half the size, of 4 x 4 pixels when
// it is a quarter (then each read lands between two texels in each direction).
constexpr std::string_view boxReads = R"GLSL(
uniform sampler2D Source;
uniform vec2 SourceTexel;
uniform vec2 TargetSize;

vec3 SourceAt(vec2 uv);

vec3 BoxAround(vec2 uv, vec2 step){
    return 0.25 * (SourceAt(uv + vec2(-step.x, -step.y)) + SourceAt(uv + vec2(step.x, -step.y)) +
                   SourceAt(uv + vec2(-step.x, step.y)) + SourceAt(uv + vec2(step.x, step.y)));
}
)GLSL";

// Data: x scale, y threshold, z exposure, w knee. The light is exposed as the designed curve
// would (1 - exp(-c x exposure)), or with Curve 1 (the linear colour pipeline) as c x exposure; what lies above the threshold passes, with a quadratic knee
// of half-width `knee` below it so that brightness entering the bloom does not switch on.
constexpr std::string_view prefilterMain = R"GLSL(
uniform vec4 Data;
uniform float Curve;

vec3 SourceAt(vec2 uv){
    vec3 light = texture2D(Source, uv).rgb;
    vec3 exposed = Curve == 1.0 ? light * Data.z : ConstantOneVec3 - exp(-light * Data.z);
    float brightness = max(exposed.r, max(exposed.g, exposed.b));
    float soft = clamp(brightness - Data.y + Data.w, 0.0, 2.0 * Data.w);
    soft = soft * soft / (4.0 * Data.w + 0.00001);
    float contribution = max(soft, brightness - Data.y) / max(brightness, 0.00001);
    return exposed * contribution;
}

void main(){
    vec2 uv = gl_FragCoord.xy / TargetSize;
    gl_FragData[0] = vec4(BoxAround(uv, SourceTexel) * Data.x, 1.0);
}
)GLSL";

constexpr std::string_view downMain = R"GLSL(
vec3 SourceAt(vec2 uv){ return texture2D(Source, uv).rgb; }

void main(){
    vec2 uv = gl_FragCoord.xy / TargetSize;
    gl_FragData[0] = vec4(BoxAround(uv, SourceTexel), 1.0);
}
)GLSL";

// A level on the way up: its own downsampled texel plus the level below times Spread, read by
// four bilinear taps half a lower texel diagonally around the pixel (a tent over the lower
// level's 3 x 3 texels).
constexpr std::string_view upMain = R"GLSL(
uniform sampler2D Current;
uniform float Spread;

vec3 SourceAt(vec2 uv){ return texture2D(Source, uv).rgb; }

void main(){
    vec2 uv = gl_FragCoord.xy / TargetSize;
    vec3 lower = BoxAround(uv, SourceTexel * 0.5);
    gl_FragData[0] = vec4(texelFetch(Current, ivec2(gl_FragCoord.xy), 0).rgb + lower * Spread, 1.0);
}
)GLSL";

} // namespace

std::string assembleBloomPrefilterFragment() {
    std::string text = "\n";
    text.append(constantsCode).append(boxReads).append(prefilterMain);
    return text;
}

std::string assembleBloomDownFragment() {
    std::string text = "\n";
    text.append(boxReads).append(downMain);
    return text;
}

std::string assembleBloomUpFragment() {
    std::string text = "\n";
    text.append(boxReads).append(upMain);
    return text;
}

} // namespace Engine::epriv::shaders
