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

// Several values in one float channel. The geometry buffer keeps the packed values in 16-bit
// floats, whose conversion may truncate or round to nearest: every packed value is one the 16-bit
// float holds exactly, so it comes back unchanged under either.
// Metalness (5 bits) and smoothness (6 bits) share an integer below 2048. The material value is
// the material id plus its ambient occlusion in as many steps as the 16-bit float has between
// the id and the next integer (1024 below 2, halving with each power of two).
extern const std::string_view floatPackingCode = R"GLSL(
vec3 Unpack3FloatsInto1FloatUnsigned(float v){
    return vec3(mod(v, 1.0), mod(v * 256.0, 1.0), mod(v * 65536.0, 1.0));
}
vec3 Unpack3FloatsInto1Float(float v){
    return Unpack3FloatsInto1FloatUnsigned(v) * 2.0 - 1.0;
}
float Pack2FloatIntoFloat16(float x, float y){
    float m = floor(clamp(x, 0.0, 1.0) * 31.0 + 0.5);
    float s = floor(clamp(y, 0.0, 1.0) * 63.0 + 0.5);
    return m * 64.0 + s;
}
vec2 UnpackFloat16Into2Floats(float i){
    float n = floor(i + 0.5);
    float m = floor(n / 64.0 + 0.001);
    float s = n - m * 64.0;
    return vec2(m / 31.0, min(s / 63.0, 0.999));
}
float MaterialValueSteps(float id){
    float steps = 1024.0;
    float power = 2.0;
    for(int k = 0; k < 10; ++k){
        if(id >= power)
            steps *= 0.5;
        power *= 2.0;
    }
    return steps;
}
float PackMaterialValue(float id, float ao){
    float steps = MaterialValueSteps(id);
    return id + floor(clamp(ao, 0.0, 1.0) * (steps - 1.0) + 0.5) / steps;
}
vec2 UnpackMaterialValue(float v){
    float id = floor(v);
    float steps = MaterialValueSteps(id);
    return vec2(id, (v - id) * steps / (steps - 1.0));
}
)GLSL";

} // namespace Engine::epriv::shaders
