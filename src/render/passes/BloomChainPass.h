#pragma once
// BloomChainPass: bloom as a chain of levels instead of one wide separable blur. The first level,
// a quarter of the window's size, takes the exposed light above a soft-kneed threshold (four
// bilinear reads, the mean of each 4 x 4 block); each of the `BloomSettings::levels` - 1 further
// levels is half the one above (the mean of 4 x 4 texels); then, from the smallest upwards, each
// level adds a tent upsample of the one below. The first level's sum is the bloom the final pass
// adds: a halo over many scales, from a few pixels to a sixth of the screen, for a handful of
// reads per pixel of each level. Targets are RGBA16F.
//
// Owns its programs and targets; main thread only, the GL context current for `draw`, `reset`
// and destruction.

#include "render/EffectTarget.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Engine {
struct BloomSettings;
class Shader;
class ShaderP;
} // namespace Engine

namespace Engine::epriv {

class GLStateCache;
class Renderer;

class BloomChainPass final {
public:
    /// The most levels of the chain.
    static constexpr int MAX_LEVELS = 8;

    BloomChainPass();
    ~BloomChainPass();
    BloomChainPass(const BloomChainPass&) = delete; // owns GL objects
    BloomChainPass& operator=(const BloomChainPass&) = delete;

    /**
     * @brief Draws the chain from the light texture `light` of a `width` x `height` window.
     * @param linearCurve the light times the exposure is measured against the threshold (the
     *        linear colour pipeline); otherwise 1 - exp(-light x exposure).
     * @return the texture the final pass reads (the first level's sum), or 0 when a program or
     *         target is missing.
     */
    std::uint32_t draw(Renderer& renderer, GLStateCache& cache, std::uint32_t light, const BloomSettings& settings,
                       bool linearCurve, unsigned width, unsigned height);

    /// How many levels a window of `width` x `height` gets for `levels` asked (each at least 1 x 1).
    [[nodiscard]] static int levelCount(int levels, unsigned width, unsigned height);

    /// Deletes programs and targets.
    void reset();
    /// A new context: framebuffers are made again at the next draw.
    void onContextCreated();

private:
    struct Program {
        std::unique_ptr<Shader> fragment;
        std::unique_ptr<ShaderP> program;
    };
    ShaderP* programOf(Renderer& renderer, Program& slot, const char* name, std::string (*source)());

    Program m_Prefilter;
    Program m_Down;
    Program m_Up;
    std::vector<EffectTarget> m_DownLevels;
    std::vector<EffectTarget> m_UpLevels;
};

} // namespace Engine::epriv
