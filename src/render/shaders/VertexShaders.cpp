// Vertex sources of the scene, overlay, sky and light passes. Vertex inputs: 0 position (vec3),
// 1 uv (vec2), for meshes 2 normal, 3 binormal, 4 tangent, 5 BoneIDs, 6 Weights (vec4); the line
// source takes a vec3 colour at 1.

#include "render/shaders/ShaderSources.h"

namespace Engine::epriv::shaders::source {

// Full-screen passes: a unit shape scaled to half the target size under an orthographic VP.
extern const std::string_view fullscreenVertex = R"GLSL(
uniform mat4 Model;
uniform mat4 VP;
uniform vec2 screenSizeDivideBy2;

layout (location = 0) in vec3 position;
layout (location = 1) in vec2 uv;

varying vec2 texcoords;

void main(){
    vec3 vert = position;
    vert.x *= screenSizeDivideBy2.x;
    vert.y *= screenSizeDivideBy2.y;
    texcoords = uv;
    gl_Position = VP * Model * vec4(vert, 1.0);
}
)GLSL";

extern const std::string_view lineVertex = R"GLSL(
uniform mat4 Model;
uniform mat4 VP;

layout (location = 0) in vec3 position;
layout (location = 1) in vec3 color;

varying vec3 OutColor;

void main(){
    gl_Position = VP * Model * vec4(position, 1.0);
    OutColor = color;
}
)GLSL";

// Meshes drawn into the geometry buffer. From GLSL 140 the scene is drawn relative to the
// camera: the model translation loses CameraRealPosition (zero below 140). The packed normal,
// binormal and tangent arrive with their components reversed. With InstancedDraw set the
// per-object values come from the instance's record (locations 7 to 14): the model matrix already
// relative to the camera, the colour, and the normal matrix's columns with the god-rays colour in
// their w; otherwise from the uniforms. The colours go on to the fragment source. With
// WITHOUT_SKINNING defined, for programs that draw no mesh with bones, the bone uniforms and
// arithmetic are left out and the vertex's position and frame pass through unchanged.
extern const std::string_view geometryVertex = R"GLSL(
USE_LOG_DEPTH_VERTEX

layout (location = 0) in vec3 position;
layout (location = 1) in vec2 uv;
layout (location = 2) in vec4 normal;
layout (location = 3) in vec4 binormal;
layout (location = 4) in vec4 tangent;
layout (location = 5) in vec4 BoneIDs;
layout (location = 6) in vec4 Weights;
layout (location = 7) in vec4 InstanceModel0;
layout (location = 8) in vec4 InstanceModel1;
layout (location = 9) in vec4 InstanceModel2;
layout (location = 10) in vec4 InstanceModel3;
layout (location = 11) in vec4 InstanceColor;
layout (location = 12) in vec4 InstanceNormal0;
layout (location = 13) in vec4 InstanceNormal1;
layout (location = 14) in vec4 InstanceNormal2;

uniform mat4 Model;
uniform mat3 NormalMatrix;
#ifndef WITHOUT_SKINNING
uniform int AnimationPlaying;
uniform mat4 gBones[100];
#endif
uniform int InstancedDraw;
// The material's texture transform less the identity (zero, the default, leaves uv alone).
uniform mat3 MaterialUVTransformOffIdentity;
uniform vec4 Object_Color;
uniform vec3 Gods_Rays_Color;

varying vec2 UV;
varying vec3 Normals;
varying vec3 WorldPosition;
varying mat3 TBN;
flat varying vec3 CamPosition;
varying vec3 TangentCameraPos;
varying vec3 TangentFragPos;
flat varying vec4 ObjectColor;
flat varying vec3 GodsRaysColor;

void main(){
    mat4 ModelMatrix;
    mat3 NormalMatrixUsed;
    if(InstancedDraw == 1){
        ModelMatrix = mat4(InstanceModel0, InstanceModel1, InstanceModel2, InstanceModel3);
        NormalMatrixUsed = mat3(InstanceNormal0.xyz, InstanceNormal1.xyz, InstanceNormal2.xyz);
        ObjectColor = InstanceColor;
        GodsRaysColor = vec3(InstanceNormal0.w, InstanceNormal1.w, InstanceNormal2.w);
    }else{
        ModelMatrix = Model;
        ModelMatrix[3][0] -= CameraRealPosition.x;
        ModelMatrix[3][1] -= CameraRealPosition.y;
        ModelMatrix[3][2] -= CameraRealPosition.z;
        NormalMatrixUsed = NormalMatrix;
        ObjectColor = Object_Color;
        GodsRaysColor = Gods_Rays_Color;
    }

#ifndef WITHOUT_SKINNING
    mat4 BoneTransform = mat4(1.0);
    // A vertex that no bone weighs keeps its place instead of collapsing to the origin.
    if(InstancedDraw == 0 && AnimationPlaying == 1 && Weights.x + Weights.y + Weights.z + Weights.w > 0.0){
        BoneTransform  = gBones[int(BoneIDs.x)] * Weights.x;
        BoneTransform += gBones[int(BoneIDs.y)] * Weights.y;
        BoneTransform += gBones[int(BoneIDs.z)] * Weights.z;
        BoneTransform += gBones[int(BoneIDs.w)] * Weights.w;
    }
    vec4 PosTrans = BoneTransform * vec4(position, 1.0);
    vec3 NormalTrans = (BoneTransform * vec4(normal.zyx, 0.0)).xyz;
    vec3 BinormalTrans = (BoneTransform * vec4(binormal.zyx, 0.0)).xyz;
    vec3 TangentTrans = (BoneTransform * vec4(tangent.zyx, 0.0)).xyz;
#else
    vec4 PosTrans = vec4(position, 1.0);
    vec3 NormalTrans = normal.zyx;
    vec3 BinormalTrans = binormal.zyx;
    vec3 TangentTrans = tangent.zyx;
#endif

    Normals = NormalMatrixUsed * NormalTrans;
    vec3 B = NormalMatrixUsed * BinormalTrans;
    vec3 T = NormalMatrixUsed * TangentTrans;
    TBN = mat3(T, B, Normals);

    vec4 worldPos = ModelMatrix * PosTrans;
    gl_Position = CameraViewProj * worldPos;
    WorldPosition = worldPos.xyz;
    CamPosition = CameraPosition;
    TangentCameraPos = TBN * CameraPosition;
    TangentFragPos = TBN * WorldPosition;
    UV = uv + (MaterialUVTransformOffIdentity * vec3(uv, 1.0)).xy;
}
)GLSL";

extern const std::string_view overlayVertex = R"GLSL(
uniform mat4 VP;
uniform mat4 Model;

layout (location = 0) in vec3 position;
layout (location = 1) in vec2 uv;

varying vec2 UV;

void main(){
    UV = uv;
    gl_Position = VP * Model * vec4(position, 1.0);
}
)GLSL";

// Sky and cube-map rendering: z replaced by w puts every fragment on the far plane (depth 1).
extern const std::string_view cubemapVertex = R"GLSL(
uniform mat4 VP;

layout (location = 0) in vec3 position;

varying vec3 UV;

void main(){
    UV = position;
    gl_Position = (VP * vec4(position, 1.0)).xyww;
}
)GLSL";

// Lights: Type 0 a full-screen shape, 1 a light volume, 2 a spot cone whose unit base is
// widened to the cone's angle (VertexShaderData.x, full angle in radians). Volumes are depth
// tested against the geometry pass, whose fragments store log2(1 + w) * fcoeff as their depth:
// the volume's vertices get the clip-space z that lands on the same window depth. It is
// interpolated between vertices rather than written per fragment, since a fragment depth write
// would turn off the early depth and stencil tests that keep a volume's cost to its lit pixels.
extern const std::string_view lightVertex = R"GLSL(
uniform float fcoeff;
uniform mat4 Model;
uniform mat4 VP;
uniform vec2 VertexShaderData;
uniform float Type;
uniform vec2 screenSizeDivideBy2;

layout (location = 0) in vec3 position;
layout (location = 1) in vec2 uv;

varying vec2 texcoords;

void main(){
    mat4 ModelClone = Model;
    vec3 vert = position;
    if(Type < 0.5){
        vert.x *= screenSizeDivideBy2.x;
        vert.y *= screenSizeDivideBy2.y;
    }else{
        if(Type > 1.5){
            float opposite = tan(VertexShaderData.x * 0.5) * VertexShaderData.y;
            vert.xy *= vec2(opposite / VertexShaderData.y);
        }
        ModelClone[3][0] -= CameraRealPosition.x;
        ModelClone[3][1] -= CameraRealPosition.y;
        ModelClone[3][2] -= CameraRealPosition.z;
    }
    texcoords = uv;
    gl_Position = VP * ModelClone * vec4(vert, 1.0);
    if(Type > 0.5)
        gl_Position.z = (2.0 * log2(max(0.000001, 1.0 + gl_Position.w)) * fcoeff - 1.0) * gl_Position.w;
}
)GLSL";

} // namespace Engine::epriv::shaders::source
