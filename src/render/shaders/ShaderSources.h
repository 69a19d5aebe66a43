#pragma once
// Private to the shader library: the raw text of every built-in stage, defined in the group
// files (VertexShaders.cpp, SceneShaders.cpp, LightingShaders.cpp, EffectShaders.cpp,
// SMAAShaders.cpp) and assembled by ShaderLibrary.cpp.

#include "render/shaders/ShaderLibrary.h"

#include <string>
#include <string_view>

namespace Engine::epriv::shaders::source {

// Vertex sources
extern const std::string_view fullscreenVertex;
extern const std::string_view lineVertex;
extern const std::string_view geometryVertex;
extern const std::string_view overlayVertex;
extern const std::string_view cubemapVertex;
extern const std::string_view lightVertex;

// Scene fragments
extern const std::string_view emptyFragment;
extern const std::string_view lineFragment;
extern const std::string_view geometryFragment;
extern const std::string_view overlayFragment;
extern const std::string_view skyboxFragment;
extern const std::string_view skyboxColorFragment;
extern const std::string_view copyDepthFragment;
extern const std::string_view stencilFragment;

// Lighting fragments
/// The full light source (every diffuse and specular model).
std::string lightFragment();
/// The light source with the Blinn-Phong specular factor only and no diffuse model.
std::string lightOptimizedFragment();
/// Every light of the pixel's screen tile in one draw, with every diffuse and specular model.
std::string lightTiledFragment();
/// The depth range of each screen tile, one fragment per tile.
extern const std::string_view tileDepthRangeFragment;
std::string lightGIFragment();
extern const std::string_view cubemapConvoludeFragment;
std::string cubemapPrefilterEnvFragment();
std::string brdfPrecomputeFragment();

// Screen-space effect fragments
extern const std::string_view ssaoFragment;
extern const std::string_view blurFragment;
extern const std::string_view blurSSAOFragment;
extern const std::string_view bloomFragment;
extern const std::string_view hdrToneMapFunctions;
extern const std::string_view hdrFragment;
extern const std::string_view godRaysFragment;
extern const std::string_view dofFragment;
extern const std::string_view finalFragment;
extern const std::string_view greyscaleFragment;
extern const std::string_view fxaaFragment;

// SMAA stages
extern const std::string_view smaaEdgeVertex;
extern const std::string_view smaaBlendingWeightVertex;
extern const std::string_view smaaNeighborhoodBlendingVertex;
extern const std::string_view smaaResolveVertex;
extern const std::string_view smaaEdgeFragment;
extern const std::string_view smaaBlendingWeightFragment;
extern const std::string_view smaaNeighborhoodBlendingFragment;
extern const std::string_view smaaResolveFragment;

} // namespace Engine::epriv::shaders::source
