/*
 * Turns a pass's declaration into GL state when the pass starts. beginPass sets target,
 * fixed-function state, clears and viewport; after the caller has bound its program,
 * bindPassInputs attaches the textures and sets the samplers. The helpers translate symbolic names
 * into the texture or G-buffer target that holds the content in this frame, so one constant
 * declaration works under different frame settings.
 */
#include "render/passes/PassDeclaration.h"

#include "ecs/Scene.h"
#include "gl/GLStateCache.h"
#include "gl/UniformSetters.h"
#include "render/Renderer.h"
#include "render/Skybox.h"
#include "render/passes/FrameContext.h"
#include "render/passes/ScreenPass.h"
#include "resources/Texture.h"

#include <GL/glew.h>

namespace Engine::epriv {

namespace {

// The target travels with the name because frame textures may be cube maps or 2D textures, and
// binding needs both.
struct BoundTexture {
    std::uint32_t target;
    std::uint32_t name;
};

/// The sky's map `which` (irradiance or prefiltered) as a cube map, or the black 2D texture when
/// the scene has no sky with both maps.
BoundTexture skyMap(FrameContext& frame, bool irradiance) {
    const Skybox* skybox = frame.scene.skybox();
    // Both maps are required whichever is asked for, so the two inputs fall back together: a sky
    // with irradiance map 7 and prefilter map 0 yields the black texture for both.
    if (skybox != nullptr && skybox->irradianceMap() != 0 && skybox->prefilterMap() != 0)
        return {GL_TEXTURE_CUBE_MAP, irradiance ? skybox->irradianceMap() : skybox->prefilterMap()};
    return {GL_TEXTURE_2D, frame.renderer.blackTexture()->address()};
}

BoundTexture resolve(FrameContext& frame, FrameTexture texture) {
    Renderer& renderer = frame.renderer;
    switch (texture) {
    case FrameTexture::SSAONoise: return {GL_TEXTURE_2D, renderer.ssao.noiseTexture};
    case FrameTexture::SMAAArea: return {GL_TEXTURE_2D, renderer.smaaAreaTexture()};
    case FrameTexture::SMAASearch: return {GL_TEXTURE_2D, renderer.smaaSearchTexture()};
    case FrameTexture::BRDFLookup: return {GL_TEXTURE_2D, renderer.brdfLookupTexture()->address()};
    case FrameTexture::SkyEnvironment: {
        const Skybox* skybox = frame.scene.skybox();
        // Without a sky this stays a cube map binding with name 0, unlike the two maps below,
        // which switch to a 2D texture.
        return {GL_TEXTURE_CUBE_MAP, skybox != nullptr ? skybox->environmentMap() : 0u};
    }
    case FrameTexture::SkyIrradiance: return skyMap(frame, true);
    case FrameTexture::SkyPrefilter: return skyMap(frame, false);
    case FrameTexture::Occlusion: return {GL_TEXTURE_2D, frame.gbuffer.getTexture(renderer.occlusionTarget()).address()};
    case FrameTexture::Bloom: {
        const std::uint32_t bloom = renderer.bloomTexture();
        return {GL_TEXTURE_2D, bloom != 0 ? bloom : frame.gbuffer.getTexture(GBufferType::Bloom).address()};
    }
    }
    // Reached only by a value outside the enumerators; with no default label, a compiler can warn
    // about an enumerator left unhandled.
    return {GL_TEXTURE_2D, 0};
}

GBufferType resolve(const FrameContext& frame, const PassTarget::Buffer& buffer) {
    return buffer.isImage ? frame.images.of(buffer.image) : buffer.target;
}

} // namespace

PassSize viewportSize(const FrameContext& frame, PassViewport viewport) {
    switch (viewport) {
    case PassViewport::Half: return PassSize::half(frame.width, frame.height);
    case PassViewport::Output: return PassSize::full(frame.outputWidth, frame.outputHeight);
    case PassViewport::Full:
    // beginPass does not ask for this size under Target; other callers get the frame's size.
    case PassViewport::Target: break;
    }
    return PassSize::full(frame.width, frame.height);
}

void beginPass(FrameContext& frame, const PassDeclaration& pass) {
    const PassTarget& target = pass.target;
    switch (target.framebuffer) {
    case PassTarget::Framebuffer::Main:
    case PassTarget::Framebuffer::Small: {
        std::array<GBufferType, 3> buffers{};
        // Resolved at each begin, since the target behind a frame image can change with the
        // settings. Entries past bufferCount are filler.
        for (std::size_t i = 0; i < target.bufferCount; ++i) buffers[i] = resolve(frame, target.buffers[i]);
        frame.gbuffer.select(buffers.data(), target.bufferCount, target.framebuffer == PassTarget::Framebuffer::Main);
        break;
    }
    case PassTarget::Framebuffer::Output:
        frame.cache.bindFramebuffer(frame.outputFramebuffer);
        frame.cache.bindRenderbuffer(frame.outputRenderbuffer);
        break;
    case PassTarget::Framebuffer::Bound: break;
    }

    // Must precede the clear, because glClear obeys the write masks: under an rgb colour mask the
    // target's alpha survives, and a depth clear does nothing while depth writes are off.
    frame.cache.apply(pass.state);

    if (pass.clear != ClearNothing) {
        GLbitfield bits = 0;
        if ((pass.clear & ClearColor) != 0) bits |= GL_COLOR_BUFFER_BIT;
        if ((pass.clear & ClearDepth) != 0) bits |= GL_DEPTH_BUFFER_BIT;
        if ((pass.clear & ClearStencil) != 0) bits |= GL_STENCIL_BUFFER_BIT;
        glClear(bits);
    }

    // The clear above is unaffected by the viewport, which glClear ignores. Target keeps the
    // viewport that came with the framebuffer.
    if (pass.viewport != PassViewport::Target) {
        const PassSize size = viewportSize(frame, pass.viewport);
        frame.cache.setViewport(0, 0, static_cast<int>(size.width), static_cast<int>(size.height));
    }
}

void bindPassInputs(FrameContext& frame, const PassInputs& inputs) {
    for (const PassInput& input : inputs) {
        switch (input.source) {
        case PassInput::Source::Target:
            frame.cache.bindTextureUnit(input.unit, GL_TEXTURE_2D, frame.gbuffer.getTexture(input.target).address());
            break;
        case PassInput::Source::Image:
            frame.cache.bindTextureUnit(input.unit, GL_TEXTURE_2D,
                                        frame.gbuffer.getTexture(frame.images.of(input.image)).address());
            break;
        case PassInput::Source::Texture: {
            const BoundTexture texture = resolve(frame, input.texture);
            frame.cache.bindTextureUnit(input.unit, texture.target, texture.name);
            break;
        }
        // Leaves only the switch, so the sampler below is still set; the pass binds the texture to
        // this unit itself.
        case PassInput::Source::Owned: break;
        }
        // No program is passed along, so the value goes to the current one; with another program
        // bound, this pass's samplers would keep their old units.
        sendUniform1i(input.sampler, static_cast<int>(input.unit));
    }
}

} // namespace Engine::epriv
