// Helper texts the GLSL conversion injects into a source that calls them without defining them.
// Each stays valid in the version-neutral dialect: the conversion rewrites them together with
// the source they land in (`varying`, `texture2D(`, `flat`).

#include "render/shaders/ShaderLibrary.h"

namespace Engine::epriv::shaders::injected {

extern const std::string_view normalMapping = R"GLSL(varying mat3 TBN;//generated
vec3 CalcBumpedNormal(vec2 _uv, sampler2D _inTexture){//generated
    vec3 _t = (texture2D(_inTexture, _uv).xyz) * 2.0 - 1.0;
    return normalize(TBN * _t);
}
vec3 CalcBumpedNormalCompressed(vec2 _uv, sampler2D _inTexture){//generated
    vec2 _t = (texture2D(_inTexture, _uv).yx) * 2.0 - 1.0;
    float _z = sqrt(max(0.0, 1.0 - _t.x * _t.x - _t.y * _t.y));
    return normalize(TBN * vec3(_t.x, _t.y, _z));
}
)GLSL";

// Two values in [0, 1] quantised to 4 bits each (steps of 0.0666) in one 8-bit channel.
// floor(v + 0.5) instead of round(): round() is missing below GLSL 130 and may round halves
// either way.
extern const std::string_view pack2NibblesInto8BitChannel = R"GLSL(
float Pack2NibblesInto8BitChannel(float x, float y){//generated
    float xF = floor(x / 0.0666 + 0.5);
    float yF = floor(y / 0.0666 + 0.5) * 16.0;
    return (xF + yF) / 255.0;
}
)GLSL";

extern const std::string_view unpack2NibblesFrom8BitChannel = R"GLSL(
vec2 Unpack2NibblesFrom8BitChannel(float data){//generated
    float d = data * 255.0;
    float y = fract(d / 16.0);
    float x = (d - (y * 16.0));
    return vec2(y, x / 255.0);
}
)GLSL";

// Alpha-over of `paint` on `canvas`. Fully transparent on both sides gives transparent black
// instead of dividing by zero.
extern const std::string_view paintersAlgorithm = R"GLSL(
vec4 PaintersAlgorithm(vec4 paint, vec4 canvas){//generated
    float alpha = paint.a + canvas.a * (1.0 - paint.a);
    vec3 color = vec3(0.0);
    if(alpha > 0.0)
        color = (paint.rgb * paint.a + canvas.rgb * canvas.a * (1.0 - paint.a)) / alpha;
    return vec4(color, alpha);
}
)GLSL";

// The derived members are macros: a global initialised from a uniform is not accepted by every
// GLSL version.
extern const std::string_view cameraPlainUniforms = R"GLSL(uniform mat4 CameraView;//generated
uniform mat4 CameraProj;
uniform mat4 CameraViewProj;
uniform mat4 CameraInvView;
uniform mat4 CameraInvProj;
uniform mat4 CameraInvViewProj;
uniform vec4 CameraInfo1;
uniform vec4 CameraInfo2;
uniform vec4 CameraInfo3;
#define CameraPosition CameraInfo1.xyz
#define CameraViewVector CameraInfo2.xyz
#define CameraRealPosition CameraInfo3.xyz
#define CameraNear CameraInfo1.w
#define CameraFar CameraInfo2.w
)GLSL";

extern const std::string_view cameraUniformBlock = R"GLSL(layout (std140) uniform Camera //generated
{
    mat4 CameraView;
    mat4 CameraProj;
    mat4 CameraViewProj;
    mat4 CameraInvView;
    mat4 CameraInvProj;
    mat4 CameraInvViewProj;
    vec4 CameraInfo1;
    vec4 CameraInfo2;
    vec4 CameraInfo3;
};
#define CameraPosition CameraInfo1.xyz
#define CameraViewVector CameraInfo2.xyz
#define CameraRealPosition CameraInfo3.xyz
#define CameraNear CameraInfo1.w
#define CameraFar CameraInfo2.w
)GLSL";

extern const std::string_view vertexLogDepthDeclarations = R"GLSL(uniform float fcoeff;
flat varying float FC;
varying float logz_f;
)GLSL";

extern const std::string_view vertexLogDepthStatements = R"GLSL(
    logz_f = 1.0 + gl_Position.w;
    gl_Position.z = (log2(max(0.000001, logz_f)) * fcoeff - 1.0) * gl_Position.w;
    FC = fcoeff;
)GLSL";

extern const std::string_view fragmentLogDepthDeclarations = R"GLSL(flat varying float FC;
varying float logz_f;
)GLSL";

extern const std::string_view fragmentLogDepthStatement = R"GLSL(
    gl_FragDepth = log2(logz_f) * FC;
)GLSL";

// The linear forms ignore near and far; the parameters keep one signature for both variants.
extern const std::string_view linearPositionReconstruction = R"GLSL(
vec3 GetWorldPosition(vec2 _uv, float _near, float _far){//generated
    float _depth = texture2D(gDepthMap, _uv).r * 2.0 - 1.0;
    vec4 _wpos = CameraInvViewProj * vec4(_uv * 2.0 - 1.0, _depth, 1.0);
    return _wpos.xyz / _wpos.w;
}
vec3 GetViewPosition(vec2 _uv, float _near, float _far){//generated
    float _depth = texture2D(gDepthMap, _uv).x;
    vec4 _vpos = CameraInvProj * (vec4(_uv, _depth, 1.0) * 2.0 - 1.0);
    return _vpos.xyz / _vpos.w;
}
)GLSL";

// The geometry pass writes depth = log2(1 + w) / log2(far + 1). Invert it to the view depth w,
// then to the window depth a + b / w a perspective projection would have written.
extern const std::string_view logPositionReconstruction = R"GLSL(
float GetLinearDepthFromLog(vec2 _uv, float _near, float _far){//generated
    float _depth = texture2D(gDepthMap, _uv).r;
    float _w = pow(2.0, _depth * log2(_far + 1.0)) - 1.0;
    float _a = _far / (_far - _near);
    float _b = _far * _near / (_near - _far);
    return _a + _b / _w;
}
vec3 GetWorldPosition(vec2 _uv, float _near, float _far){//generated
    float _z = GetLinearDepthFromLog(_uv, _near, _far);
    vec4 _wpos = CameraInvViewProj * (vec4(_uv, _z, 1.0) * 2.0 - 1.0);
    return _wpos.xyz / _wpos.w;
}
vec3 GetViewPosition(vec2 _uv, float _near, float _far){//generated
    float _z = GetLinearDepthFromLog(_uv, _near, _far);
    vec4 _vpos = CameraInvProj * (vec4(_uv, _z, 1.0) * 2.0 - 1.0);
    return _vpos.xyz / _vpos.w;
}
)GLSL";

extern const std::string_view getViewNormalsFromWorld = R"GLSL(
vec3 GetViewNormalsFromWorld(vec3 _worldNormal, mat4 _view){//generated
    return (_view * vec4(_worldNormal, 0.0)).xyz;
}
)GLSL";

extern const std::string_view getWorldNormalsFromView = R"GLSL(
vec3 GetWorldNormalsFromView(vec3 _viewNormal, mat4 _view){//generated
    return (transpose(_view) * vec4(_viewNormal, 0.0)).xyz;
}
)GLSL";

} // namespace Engine::epriv::shaders::injected
