/*
 * Draws bloom as a pyramid of shrinking targets: a prefilter writes the light into the
 * quarter-size level, a second program halves it level by level, and a third walks back up, adding
 * each sum to the level above. `draw` prepares programs and targets first, so a failure there
 * returns 0 before a level is drawn. Both target lists use the same index, with 0 the largest
 * level. Programs and targets are kept between frames until `reset`; a new context drops only the
 * framebuffers.
 */
#include "render/passes/BloomChainPass.h"

#include "gl/GLStateCache.h"
#include "gl/UniformSetters.h"
#include "render/PostProcessSettings.h"
#include "render/Renderer.h"
#include "render/Shader.h"
#include "render/ShaderP.h"
#include "render/passes/PassDeclaration.h"
#include "render/passes/ScreenPass.h"
#include "render/shaders/ShaderLibrary.h"

#include <GL/glew.h>

#include <algorithm>
#include <string>

namespace Engine::epriv {

namespace {

/// The first level is a quarter of the window; each further one half of the one above.
unsigned levelSide(unsigned window, int level) { return std::max(window >> (2 + level), 1u); }

} // namespace

// The header only forward-declares `Shader` and `ShaderP`; destroying the `unique_ptr` members
// needs the complete types, so this and the destructor are defined here.
BloomChainPass::BloomChainPass() = default;

BloomChainPass::~BloomChainPass() { reset(); }

// Stops at the last level whose sides both shift to at least 1. A 64 x 32 window asking for 8 gets
// 4 (16 x 8, 8 x 4, 4 x 2, 2 x 1), since 32 >> 6 is 0. The result is at least 1, even for a tiny
// window.
int BloomChainPass::levelCount(int levels, unsigned width, unsigned height) {
    const int asked = std::clamp(levels, 1, MAX_LEVELS);
    int n = 1;
    while (n < asked && (width >> (2 + n)) >= 1 && (height >> (2 + n)) >= 1) ++n;
    return n;
}

void BloomChainPass::reset() {
    for (Program* p : {&m_Prefilter, &m_Down, &m_Up}) {
        // The program was built from a reference to the fragment shader, so it is released first.
        p->program.reset();
        p->fragment.reset();
    }
    m_DownLevels.clear();
    m_UpLevels.clear();
}

// Framebuffer objects belong to a single GL context, so those of the old one cannot be used in the
// new one.
void BloomChainPass::onContextCreated() {
    for (EffectTarget& t : m_DownLevels) t.resetFramebuffer();
    for (EffectTarget& t : m_UpLevels) t.resetFramebuffer();
}

ShaderP* BloomChainPass::programOf(Renderer& renderer, Program& slot, const char* name, std::string (*source)()) {
    // Built once: a steady frame assembles no source (no heap block).
    if (slot.program == nullptr) {
        slot.fragment = std::make_unique<Shader>(source(), ShaderType::Fragment, false);
        slot.program = std::make_unique<ShaderP>(name, renderer.shaders()[0], *slot.fragment);
    }
    // A program that failed to compile stays in its slot, so it yields null on each call and is
    // not built again until `reset` empties the slot.
    return slot.program->isCompiled() ? slot.program.get() : nullptr;
}

std::uint32_t BloomChainPass::draw(Renderer& renderer, GLStateCache& cache, std::uint32_t light,
                                   const BloomSettings& settings, bool linearCurve, unsigned width,
                                   unsigned height) {
    FullscreenTriangle* triangle = renderer.screenTriangle();
    ShaderP* prefilter = programOf(renderer, m_Prefilter, "Bloom_Prefilter", &shaders::assembleBloomPrefilterFragment);
    ShaderP* down = programOf(renderer, m_Down, "Bloom_Down", &shaders::assembleBloomDownFragment);
    ShaderP* up = programOf(renderer, m_Up, "Bloom_Up", &shaders::assembleBloomUpFragment);
    if (triangle == nullptr || !prefilter || !down || !up) return 0;

    const int levels = levelCount(settings.levels, width, height);
    // The lists only grow: asking for fewer levels later leaves the extra targets in place, unused
    // by the loops below, which run to `levels`.
    if (m_DownLevels.size() < static_cast<std::size_t>(levels)) {
        m_DownLevels.resize(static_cast<std::size_t>(levels));
        m_UpLevels.resize(static_cast<std::size_t>(levels));
    }
    for (int i = 0; i < levels; ++i) {
        const auto l = static_cast<std::size_t>(i);
        const unsigned w = levelSide(width, i);
        const unsigned h = levelSide(height, i);
        if (!m_DownLevels[l].ensure(cache, w, h, GL_RGBA16F, GL_LINEAR)) return 0;
        // The smallest level's sum is its downsample: it needs no target of its own.
        if (i + 1 < levels && !m_UpLevels[l].ensure(cache, w, h, GL_RGBA16F, GL_LINEAR)) return 0;
    }
    // Opaque, every channel, no depth or stencil test.
    cache.apply(screenState(CHANNELS_RGBA));

    // Sends `TargetSize` to whichever program is bound, so the program and the target must both be
    // bound before the call.
    const auto drawLevel = [&](const EffectTarget& target) {
        sendUniform2f("TargetSize", static_cast<float>(target.width()), static_cast<float>(target.height()));
        drawFullscreenTriangle(cache, *triangle, target.width(), target.height());
    };

    // Down: the light into the first level, each level into the next.
    m_DownLevels[0].bind(cache);
    // A bloom stage from the shader folder makes the first level as it is (one read per texel).
    ShaderP* replaced = renderer.replacedBloomProgram();
    (replaced != nullptr ? replaced : prefilter)->bind();
    cache.bindTextureUnit(0, GL_TEXTURE_2D, light);
    sendUniform1i("Source", 0);
    sendUniform1i("SceneTexture", 0);
    sendUniform2f("SourceTexel", 1.0f / static_cast<float>(width), 1.0f / static_cast<float>(height));
    sendUniform4f("Data", settings.scale, settings.threshold, settings.exposure, settings.knee);
    sendUniform1f("Curve", linearCurve ? 1.0f : 0.0f);
    drawLevel(m_DownLevels[0]);
    down->bind();
    sendUniform1i("Source", 0);
    for (int i = 1; i < levels; ++i) {
        const EffectTarget& source = m_DownLevels[static_cast<std::size_t>(i - 1)];
        // Source and target are neighbouring levels, so no draw reads the texture it writes.
        m_DownLevels[static_cast<std::size_t>(i)].bind(cache);
        cache.bindTextureUnit(0, GL_TEXTURE_2D, source.texture());
        sendUniform2f("SourceTexel", 1.0f / static_cast<float>(source.width()), 1.0f / static_cast<float>(source.height()));
        drawLevel(m_DownLevels[static_cast<std::size_t>(i)]);
    }
    // A single level has no up target, because the loop above skips the smallest one; its
    // downsample is already the result.
    if (levels == 1) return m_DownLevels[0].texture();

    // Up: from the second smallest level to the first, each plus the sum below it.
    up->bind();
    sendUniform1i("Source", 0);
    sendUniform1i("Current", 1);
    sendUniform1f("Spread", settings.spread);
    for (int i = levels - 2; i >= 0; --i) {
        const auto l = static_cast<std::size_t>(i);
        // The smallest level has no sum, so the first step up reads its downsample. With 3 levels,
        // i = 1 reads down level 2, then i = 0 reads up level 1.
        const EffectTarget& lower = i + 2 == levels ? m_DownLevels[l + 1] : m_UpLevels[l + 1];
        m_UpLevels[l].bind(cache);
        cache.bindTextureUnit(0, GL_TEXTURE_2D, lower.texture());
        cache.bindTextureUnit(1, GL_TEXTURE_2D, m_DownLevels[l].texture());
        sendUniform2f("SourceTexel", 1.0f / static_cast<float>(lower.width()), 1.0f / static_cast<float>(lower.height()));
        drawLevel(m_UpLevels[l]);
    }
    return m_UpLevels[0].texture();
}

} // namespace Engine::epriv
