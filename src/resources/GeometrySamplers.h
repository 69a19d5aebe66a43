#pragma once
// The texture unit of every sampler the geometry programs declare: the one table that set-up
// points the programs' samplers at and that materials bind their textures to. No two samplers
// share a unit, so a 2D and a cube sampler never meet on one (GL refuses to draw when they do).

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string_view>

namespace Engine::epriv {

struct GeometrySampler {
    const char* name;
    std::uint32_t unit;
};

inline constexpr std::array<GeometrySampler, 12> GEOMETRY_SAMPLERS = {{
    {"DiffuseTexture", 0},
    {"NormalTexture", 1},
    {"GlowTexture", 2},
    {"SpecularTexture", 3},
    {"AOTexture", 4},
    {"MetalnessTexture", 5},
    {"SmoothnessTexture", 6},
    {"ReflectionTexture", 7},    // samplerCube
    {"ReflectionTextureMap", 8}, // sampler2D
    {"RefractionTexture", 9},    // samplerCube
    {"RefractionTextureMap", 10}, // sampler2D
    {"HeightmapTexture", 11},
}};

/// The unit of a sampler of the table; std::out_of_range for any other name.
constexpr std::uint32_t geometrySamplerUnit(std::string_view name) {
    for (const GeometrySampler& sampler : GEOMETRY_SAMPLERS)
        if (name == sampler.name) return sampler.unit;
    throw std::out_of_range("no geometry sampler of that name");
}

} // namespace Engine::epriv
