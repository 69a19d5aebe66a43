// Shared GLSL fragments: constants, octahedral normal encoding and float packing. They are
// prepended to the sources that use them when the library is assembled.

#include "render/shaders/ShaderLibrary.h"

namespace Engine::epriv::shaders {

extern const std::string_view constantsCode = R"GLSL(
const vec3 ConstantOneVec3 = vec3(1.0, 1.0, 1.0);
const vec2 ConstantOneVec2 = vec2(1.0, 1.0);
const vec3 ConstantAlmostOneVec3 = vec3(0.9999, 0.9999, 0.9999);
const vec2 ConstantAlmostOneVec2 = vec2(0.9999, 0.9999);
const vec3 ConstantZeroVec3 = vec3(0.0, 0.0, 0.0);
const vec2 ConstantZeroVec2 = vec2(0.0, 0.0);
const float KPI = 3.1415926535898;
)GLSL";

// Octahedral encoding of unit normals into two components. The pair (1,1) is reserved: it
// decodes to (1,1,1), the mark of an unlit pixel (sky, shadeless surfaces, cleared pixels).
// The fold maps normals at and next to (0,0,-1) onto that very corner, and the 16-bit float
// normal target rounds anything above about 0.99976 to 1, so real normals are kept at or below
// 0.999 there: they stay lit and decode within 0.002 of -z.
extern const std::string_view normalEncodingFunctions = R"GLSL(
vec2 SignNotZero(vec2 v){
    return vec2(v.x >= 0.0 ? 1.0 : -1.0, v.y >= 0.0 ? 1.0 : -1.0);
}
vec2 EncodeOctahedron(vec3 n){
    if(all(greaterThan(n, ConstantAlmostOneVec3)))
        return ConstantOneVec2;
    n.xy /= (abs(n.x) + abs(n.y) + abs(n.z));
    vec2 encoded = mix(n.xy, (1.0 - abs(n.yx)) * SignNotZero(n.xy), step(n.z, 0.0));
    if(all(greaterThan(encoded, vec2(0.999))))
        encoded = vec2(0.999);
    return encoded;
}
vec3 DecodeOctahedron(vec2 n){
    if(all(greaterThan(n, ConstantAlmostOneVec2)))
        return ConstantOneVec3;
    vec3 v = vec3(n.xy, 1.0 - abs(n.x) - abs(n.y));
    if(v.z < 0.0)
        v.xy = (1.0 - abs(v.yx)) * SignNotZero(v.xy);
    return normalize(v);
}
)GLSL";

// Several values in one float channel. Metalness and smoothness share a 16-bit float:
// floor((x + 1) / 2 * 100) carries x in its integer part, (y + 1) / 2 the fraction.
extern const std::string_view floatPackingCode = R"GLSL(
vec3 Unpack3FloatsInto1FloatUnsigned(float v){
    return vec3(mod(v, 1.0), mod(v * 256.0, 1.0), mod(v * 65536.0, 1.0));
}
vec3 Unpack3FloatsInto1Float(float v){
    return Unpack3FloatsInto1FloatUnsigned(v) * 2.0 - 1.0;
}
float Pack2FloatIntoFloat16(float x, float y){
    x = clamp(x, 0.0001, 0.9999);
    y = clamp(y, 0.0001, 0.9999);
    x = (x + 1.0) * 0.5;
    y = (y + 1.0) * 0.5;
    return floor(x * 100.0) + y;
}
vec2 UnpackFloat16Into2Floats(float i){
    vec2 result;
    result.y = i - floor(i);
    result.x = (i - result.y) * 0.01;
    result.x = (result.x - 0.5) * 2.0;
    result.y = (result.y - 0.5) * 2.0;
    return result;
}
)GLSL";

} // namespace Engine::epriv::shaders
