// Fragment sources of the scene: the geometry pass, forward and debug lines, the overlay, the
// sky, depth copy and the stencil marking of lit pixels.

#include "render/shaders/ShaderSources.h"

namespace Engine::epriv::shaders::source {

// The empty main writes no colour, and gl_FragDepth is left alone too, so a pixel drawn with it
// keeps the depth the rasteriser interpolated. The Forward program pairs this source with the
// geometry vertex stage. Colour values that a fragment stage does not write are undefined in GLSL,
// so a draw with this program is meaningful only for its depth and stencil effects, and colour
// writes should be masked or have no target.
extern const std::string_view emptyFragment = R"GLSL(
void main(){
}
)GLSL";

// The colour comes per vertex and is interpolated along the line: halfway between a red end
// (1,0,0) and a green end (0,1,0) the pixel gets (0.5,0.5,0). Alpha is fixed at 1, so blending by
// source alpha would leave lines opaque. OutColor has to keep the name and type the line vertex
// stage gives it, or the Bullet_Physics program does not link. It writes one colour and none of
// the normal or misc data of the geometry pass.
extern const std::string_view lineFragment = R"GLSL(
varying vec3 OutColor;

void main(){
    gl_FragColor = vec4(OutColor, 1.0);
}
)GLSL";

// The geometry pass. Outputs: 0 colour; 1 (octahedral normal, material index + ambient
// occlusion, packed metalness and smoothness); 2 (glow, specular, packed god-ray red and green,
// god-ray blue). Every flag of the conditionals is tested against 0.5 (the normal-map flag
// against 0.9 and 0.4: uncompressed or two-channel maps). A CPU rasteriser runs every branch
// for every pixel, so the renderer compiles out the inputs no material of the scene has with
// WITHOUT_NORMAL_MAP, WITHOUT_GLOW_MAP, WITHOUT_SPECULAR_MAP, WITHOUT_AO_MAP,
// WITHOUT_METALNESS_MAP, WITHOUT_SMOOTHNESS_MAP, WITHOUT_REFLECTION, WITHOUT_REFRACTION and
// WITHOUT_PARALLAX.
extern const std::string_view geometryFragment = R"GLSL(
USE_LOG_DEPTH_FRAGMENT

uniform sampler2D DiffuseTexture;
uniform sampler2D NormalTexture;
uniform sampler2D GlowTexture;
uniform sampler2D SpecularTexture;
uniform sampler2D AOTexture;
uniform sampler2D MetalnessTexture;
uniform sampler2D SmoothnessTexture;
uniform sampler2D ReflectionTextureMap;
uniform sampler2D RefractionTextureMap;
uniform sampler2D HeightmapTexture;
uniform samplerCube ReflectionTexture;
uniform samplerCube RefractionTexture;

uniform vec4 MaterialBasePropertiesOne;
uniform int Shadeless;
// x: alpha cut-off (0 draws every pixel), y: 1 for a double-sided material, whose back faces
// show with their normal turned towards the viewer.
uniform vec2 MaterialSurface;
uniform vec4 MaterialDataA;
uniform vec4 FirstConditionals;
uniform vec4 SecondConditionals;
uniform vec4 ThirdConditionals;
uniform vec4 Material_F0AndID;

varying vec2 UV;
varying vec3 Normals;
varying vec3 WorldPosition;
varying mat3 TBN;
flat varying vec3 CamPosition;
flat varying vec4 ObjectColor;
flat varying vec3 GodsRaysColor;
varying vec3 TangentCameraPos;
varying vec3 TangentFragPos;

// Steep parallax with a linear refinement between the last two layers. At most 31 steps:
// the layer count is capped at 30 and the height map reads at most 1.
vec2 ParallaxMap(vec3 viewDir){
    float heightScale = MaterialDataA.z;
    float minLayers = min(5.0, 5.0 * heightScale + 1.0);
    float maxLayers = min(30.0, 30.0 * heightScale + 1.0);
    float numLayers = max(1.0, mix(maxLayers, minLayers, abs(dot(vec3(0.0, 0.0, 1.0), viewDir))));
    float layerDepth = 1.0 / numLayers;
    float currentLayerDepth = 0.0;
    vec2 deltaUV = viewDir.xy * heightScale / numLayers;
    vec2 currentUV = UV;
    float currentDepth = texture2D(HeightmapTexture, currentUV).r;
    for(int i = 0; i < 32; ++i){
        if(currentLayerDepth >= currentDepth)
            break;
        currentUV -= deltaUV;
        currentDepth = texture2D(HeightmapTexture, currentUV).r;
        currentLayerDepth += layerDepth;
    }
    vec2 prevUV = currentUV + deltaUV;
    float afterDepth = currentDepth - currentLayerDepth;
    float beforeDepth = texture2D(HeightmapTexture, prevUV).r - currentLayerDepth + layerDepth;
    float denominator = afterDepth - beforeDepth;
    float weight = denominator != 0.0 ? afterDepth / denominator : 0.0;
    return prevUV * weight + currentUV * (1.0 - weight);
}

void main(){
    vec2 uv = UV;
    float ao = MaterialBasePropertiesOne.y;
    float metalness = MaterialBasePropertiesOne.z;
    float smoothness = MaterialBasePropertiesOne.w;
    vec3 N = normalize(Normals);
    vec4 diffuseSample = texture2D(DiffuseTexture, UV);
    vec4 color = ObjectColor;
    float glow = MaterialBasePropertiesOne.x;
    float specular = 1.0;

#ifndef WITHOUT_PARALLAX
    if(ThirdConditionals.y > 0.5)
        uv = ParallaxMap(normalize(TangentCameraPos - TangentFragPos));
#endif

#ifndef WITHOUT_AO_MAP
    if(SecondConditionals.x > 0.5)
        ao *= texture2D(AOTexture, uv).r;
#endif
#ifndef WITHOUT_METALNESS_MAP
    if(SecondConditionals.y > 0.5)
        metalness *= texture2D(MetalnessTexture, uv).r;
#endif
#ifndef WITHOUT_SMOOTHNESS_MAP
    if(SecondConditionals.z > 0.5)
        smoothness *= texture2D(SmoothnessTexture, uv).r;
#endif
    float materialValue = PackMaterialValue(Material_F0AndID.w, ao);

    if(FirstConditionals.x > 0.5)
        color *= diffuseSample;
    else
        color *= vec4(Material_F0AndID.rgb, 1.0);
    // A cut-out pixel is either left out or drawn opaque.
    if(MaterialSurface.x > 0.0){
        if(color.a < MaterialSurface.x)
            discard;
        color.a = 1.0;
    }

#ifndef WITHOUT_NORMAL_MAP
    if(FirstConditionals.y > 0.9)
        N = CalcBumpedNormal(uv, NormalTexture);
    else if(FirstConditionals.y > 0.4)
        N = CalcBumpedNormalCompressed(uv, NormalTexture);
#endif

#ifndef WITHOUT_REFLECTION
    if(SecondConditionals.w > 0.5){
        vec4 reflection = textureCube(ReflectionTexture, reflect(N, normalize(CamPosition - WorldPosition)));
        reflection *= texture2D(ReflectionTextureMap, uv).r;
        reflection.a *= MaterialDataA.x;
        color = PaintersAlgorithm(reflection, color);
    }
#endif
#ifndef WITHOUT_REFRACTION
    if(ThirdConditionals.x > 0.5){
        vec4 refraction = textureCube(RefractionTexture, refract(N, normalize(CamPosition - WorldPosition), 1.0 / MaterialDataA.y));
        refraction *= texture2D(RefractionTextureMap, uv).r;
        refraction.a *= MaterialDataA.x;
        color = PaintersAlgorithm(refraction, color);
    }
#endif

    if(MaterialSurface.y > 0.5 && !gl_FrontFacing)
        N = -N;
    vec2 encodedNormal = EncodeOctahedron(N);
#ifndef WITHOUT_GLOW_MAP
    if(FirstConditionals.z > 0.5)
        glow += texture2D(GlowTexture, uv).r;
#endif
    if(Shadeless == 0){
#ifndef WITHOUT_SPECULAR_MAP
        if(FirstConditionals.w > 0.5)
            specular = texture2D(SpecularTexture, uv).r;
#endif
    }else{
        encodedNormal = ConstantOneVec2;
        color.rgb *= 1.0 + glow;
    }

    gl_FragData[0] = color;
    gl_FragData[1] = vec4(encodedNormal, materialValue, Pack2FloatIntoFloat16(metalness, smoothness));
    gl_FragData[2] = vec4(glow, specular, Pack2NibblesInto8BitChannel(GodsRaysColor.r, GodsRaysColor.g), GodsRaysColor.b);
}
)GLSL";

// The cut-off looks at the alpha of the texture alone, before the tint is multiplied in. A texel
// with alpha 0.1 or less is dropped, while a texel of 0.5 under an Object_Color alpha of 0.1 is
// kept and written with 0.05. Fading an overlay through Object_Color therefore never cuts holes in
// it. With DiffuseTextureEnabled at any value but 1 the texture is not sampled, nothing is
// discarded and the output is the plain Object_Color.
extern const std::string_view overlayFragment = R"GLSL(
uniform sampler2D DiffuseTexture;
uniform int DiffuseTextureEnabled;
uniform vec4 Object_Color;

varying vec2 UV;

void main(){
    gl_FragColor = Object_Color;
    if(DiffuseTextureEnabled == 1){
        vec4 diffuse = texture2D(DiffuseTexture, UV);
        if(diffuse.a <= 0.1)
            discard;
        gl_FragColor *= diffuse;
    }
}
)GLSL";

// The sky writes the unlit mark (1,1) into the normal target; the rest of that target and the
// misc target are zero.
extern const std::string_view skyboxFragment = R"GLSL(
uniform samplerCube Texture;

varying vec3 UV;

void main(){
    gl_FragData[0] = textureCube(Texture, UV);
    gl_FragData[1] = vec4(ConstantOneVec2, 0.0, 0.0);
    gl_FragData[2] = vec4(0.0);
}
)GLSL";

// Fills the sky with one colour where no cube map is sampled, and keeps the three outputs in step
// with skyboxFragment. The (1,1) in the normal target is the same mark the geometry pass writes
// for shadeless materials, and stencilFragment discards the pixels that carry it. All three
// outputs have to be written, since a skipped one would leave undefined values in its target.
// ConstantOneVec2 comes from the shared constants, so the recipe of this stage needs the CONSTANTS
// bit.
extern const std::string_view skyboxColorFragment = R"GLSL(
uniform vec4 Color;

varying vec3 UV;

void main(){
    gl_FragData[0] = Color;
    gl_FragData[1] = vec4(ConstantOneVec2, 0.0, 0.0);
    gl_FragData[2] = vec4(0.0);
}
)GLSL";

// The red channel goes to gl_FragDepth as it is, with no conversion between depth encodings, so
// source and target must use the same one. The written value still goes through the depth test:
// OpenGL updates the depth buffer only while that test is enabled, and a plain copy needs a
// compare function that lets every pixel pass. gDepthMap must not be the depth attachment being
// written, because reading and writing one texture in the same draw is undefined.
extern const std::string_view copyDepthFragment = R"GLSL(
uniform sampler2D gDepthMap;

varying vec2 texcoords;

void main(){
    gl_FragDepth = texture2D(gDepthMap, texcoords).r;
}
)GLSL";

// Unlit pixels are discarded, so only lit ones touch the stencil.
extern const std::string_view stencilFragment = R"GLSL(
uniform sampler2D gNormalMap;

varying vec2 texcoords;

void main(){
    vec3 normal = DecodeOctahedron(texture2D(gNormalMap, texcoords).rg);
    if(distance(normal, ConstantOneVec3) < 0.01)
        discard;
}
)GLSL";

} // namespace Engine::epriv::shaders::source
