// The frame's passes as declarations: every declaration of the frame reads what it may (no input
// is a colour target the pass draws into, no two inputs share a unit or a sampler), and beginning
// a pass and binding its inputs do what the declaration says.
#include "FrameFixture.h"

#include "gl/GLStateCache.h"
#include "render/FramebufferObject.h"
#include "render/ShaderP.h"
#include "render/passes/AntiAliasingPass.h"
#include "render/passes/BloomPass.h"
#include "render/passes/DepthOfFieldPass.h"
#include "render/passes/FrameContext.h"
#include "render/passes/GeometryPass.h"
#include "render/passes/GodRaysPass.h"
#include "render/passes/LightingPass.h"
#include "render/passes/OverlayPass.h"
#include "render/passes/PhysicsDebugPass.h"
#include "render/passes/ScreenPass.h"
#include "render/passes/SSAOPass.h"
#include "render/passes/TiledLightingPass.h"
#include "render/passes/ToneMapPass.h"
#include "resources/Texture.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using namespace Engine;
using epriv::FrameImage;
using epriv::FrameImages;
using epriv::GBufferType;
using epriv::PassDeclaration;
using epriv::PassInput;
using epriv::PassTarget;

namespace {

/// The frame image layouts the renderer chooses between.
enum Layout : unsigned { Composed = 1, HDRPass = 2, DepthOfField = 4, AnyLayout = 7 };

// Each row ties one layout bit to the images `choose(composed, depthOfField)` gives for it. The
// bit is what a declaration's `layouts` mask is tested against, so a row whose bit and `choose`
// arguments disagree would check passes against the wrong targets.
const struct {
    const char* name;
    Layout layout;
    FrameImages images;
} kLayouts[] = {
    {"tone mapped in the final pass", Composed, FrameImages::choose(true, false)},
    {"HDR pass, no depth of field", HDRPass, FrameImages::choose(false, false)},
    {"depth of field", DepthOfField, FrameImages::choose(false, true)},
};

/// Every declaration of the frame, with the layouts of the frames it runs in.
struct Declared {
    // Not owned: the list keeps the address of a static declaration, which has to outlive it.
    const PassDeclaration* pass;
    // An OR of `Layout` bits, hence `unsigned` rather than `Layout`. `HDRPass | DepthOfField` is 2
    // | 4 = 6, which matches those two layouts and leaves out `Composed` (1).
    unsigned layouts;
};

// The list is kept by hand and the tests below loop over it, so a new declaration is checked only
// once it has a row here. Its mask must name the layouts the pass really runs in: too wide a mask
// reports clashes that no frame has, too narrow a one skips real ones. The vector is built on the
// first call and shared afterwards.
const std::vector<Declared>& frameDeclarations() {
    static const std::vector<Declared> all = {
        {&epriv::GeometryPass::declaration, AnyLayout},
        {&epriv::GeometryPass::sortedStage, AnyLayout},
        {&epriv::SkyPass::declaration, AnyLayout},
        {&epriv::SkyPass::plain, AnyLayout},
        {&epriv::GodRaysPass::declaration, AnyLayout},
        {&epriv::GodRaysPass::clearAlphas, AnyLayout},
        {&epriv::SSAOPass::upsample, AnyLayout},
        {&epriv::StencilPass::declaration, AnyLayout},
        {&epriv::LightingPass::declaration, AnyLayout},
        {&epriv::ImageBasedLightPass::declaration, AnyLayout},
        {&epriv::TiledLightingPass::declaration, AnyLayout},
        {&epriv::TiledLightingPass::tileDepths, AnyLayout},
        {&epriv::ForwardPass::declaration, AnyLayout},
        {&epriv::HDRPass::declaration, HDRPass | DepthOfField},
        {&epriv::DepthOfFieldPass::declaration, DepthOfField},
        {&epriv::FinalPass::toImage, HDRPass | DepthOfField},
        {&epriv::FinalPass::toOutput, HDRPass | DepthOfField},
        {&epriv::ComposedFinalPass::toImage, Composed},
        {&epriv::ComposedFinalPass::toOutput, Composed},
        {&epriv::FXAAPass::declaration, AnyLayout},
        {&epriv::SMAAPass::edges, AnyLayout},
        {&epriv::SMAAPass::weights, AnyLayout},
        {&epriv::SMAAPass::blend, AnyLayout},
        {&epriv::PhysicsDebugPass::declaration, AnyLayout},
        {&epriv::OverlayPass::declaration, AnyLayout},
    };
    return all;
}

} // namespace

// Current and Spare swap Misc and Lighting between them, so in each row they differ. The tone
// mapped image is the current one when the final pass does the tone mapping, and the spare one in
// the other two layouts.
TEST(FrameImages, TheCurrentImageFollowsTheCompositionAndDepthOfField) {
    const struct {
        const char* name;
        bool composed;
        bool depthOfField;
        GBufferType current, spare, toneMapped;
    } cases[] = {
        {"composed", true, false, GBufferType::Misc, GBufferType::Lighting, GBufferType::Misc},
        {"HDR pass", false, false, GBufferType::Lighting, GBufferType::Misc, GBufferType::Misc},
        {"depth of field", false, true, GBufferType::Misc, GBufferType::Lighting, GBufferType::Lighting},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const FrameImages images = FrameImages::choose(c.composed, c.depthOfField);
        EXPECT_EQ(images.of(FrameImage::Current), c.current);
        EXPECT_EQ(images.of(FrameImage::Spare), c.spare);
        EXPECT_EQ(images.of(FrameImage::ToneMapped), c.toneMapped);
    }
}

// Sampling a texture while drawing into it is a feedback loop with undefined results in OpenGL.
// The check is repeated for each layout because an image stands for different targets: Current is
// Misc when composed but Lighting with the HDR pass, so a declaration can be right in one layout
// and clash in another.
TEST(PassDeclarations, NoPassReadsAColourTargetItDrawsInto) {
    for (const auto& layout : kLayouts) {
        for (const Declared& declared : frameDeclarations()) {
            // `ComposedFinalPass` (mask 1) in the depth of field layout (bit 4) gives 1 & 4 = 0
            // and is skipped.
            if ((declared.layouts & layout.layout) == 0) continue;
            const PassDeclaration* pass = declared.pass;
            SCOPED_TRACE(std::string(layout.name) + ", " + pass->name);
            std::set<GBufferType> written;
            // Only the first `bufferCount` entries count. A target with none leaves `written`
            // empty, and then no input can clash.
            for (std::size_t i = 0; i < pass->target.bufferCount; ++i) {
                const PassTarget::Buffer& b = pass->target.buffers[i];
                // Images are resolved to their targets here, and again for the inputs below, so
                // that an image and a target named directly compare equal when they are the same
                // texture.
                written.insert(b.isImage ? layout.images.of(b.image) : b.target);
            }
            // Inputs from any other source match neither branch and are not checked.
            for (const PassInput& input : pass->inputs) {
                if (input.source == PassInput::Source::Target) {
                    EXPECT_EQ(written.count(input.target), 0u) << input.sampler << " reads a target the pass writes";
                } else if (input.source == PassInput::Source::Image) {
                    EXPECT_EQ(written.count(layout.images.of(input.image)), 0u)
                        << input.sampler << " reads a target the pass writes";
                }
            }
        }
    }
}

// Two textures of the same kind on one unit would replace each other, and a sampler named twice
// would keep only the unit set last. Layouts play no part here, since units and sampler names are
// fixed in the declaration.
TEST(PassDeclarations, EachInputHasAUnitAndASamplerOfItsOwn) {
    for (const Declared& declared : frameDeclarations()) {
        const PassDeclaration* pass = declared.pass;
        SCOPED_TRACE(pass->name);
        std::set<std::uint32_t> units;
        std::set<std::string> samplers;
        for (const PassInput& input : pass->inputs) {
            // `insert` returns false in `second` when the value is already in the set, so the
            // failure is reported at the second input that uses it.
            EXPECT_TRUE(units.insert(input.unit).second) << "unit " << input.unit << " twice";
            EXPECT_TRUE(samplers.insert(input.sampler).second) << input.sampler << " twice";
            EXPECT_FALSE(std::string(input.sampler).empty());
        }
    }
    // The composition's optional depth input takes a unit none of the final passes declares.
    for (const PassDeclaration* pass : {&epriv::FinalPass::toImage, &epriv::ComposedFinalPass::toImage})
        for (const PassInput& input : pass->inputs) EXPECT_NE(input.unit, epriv::COMPOSITION_FOG_INPUT.unit) << pass->name;
}

namespace {

class PassBeginning : public Engine::test::FrameTest {
protected:
    // For parameters with a single value only: GL_VIEWPORT writes four integers and needs an
    // array. The -1 stays if the query fails, so a failure can't pass for a binding of 0.
    static GLint integer(GLenum pname) {
        GLint value = -1;
        glGetIntegerv(pname, &value);
        return value;
    }
    // A context made without rendering a frame, so a test can call `beginPass` and
    // `bindPassInputs` on their own. The images are those of the HDR pass layout, where Current is
    // Lighting.
    epriv::FrameContext frame() {
        // The values are positional and must follow the member order of `FrameContext`. WIDTH and
        // HEIGHT appear twice, for the frame and for its target, which are the same size until a
        // test changes one.
        return epriv::FrameContext{renderer(),      manager->glState(), gbuffer(), renderer().profiler(),
                                   *scene,          *camera,            WIDTH,     HEIGHT,
                                   true,            target->fbo,        0,         FrameImages::choose(false, false),
                                   glm::vec3(0.0f), WIDTH,              HEIGHT};
    }
};

} // namespace

TEST_F(PassBeginning, BindsItsTargetAppliesItsStateClearsUnderItsMasksAndSetsItsViewport) {
    // Bloom filled with one colour, then a pass that clears only its alpha at half size.
    epriv::GLStateCache& cache = manager->glState();
    gbuffer().start(GBufferType::Bloom, "RGBA", false);
    cache.setClearColor(0.2f, 0.4f, 0.6f, 0.8f);
    glClear(GL_COLOR_BUFFER_BIT);
    // Differs from the fill in every channel: if the clear ignored the colour mask, red would read
    // 1.0 instead of 0.2, and if it did not run, alpha would stay 0.8.
    cache.setClearColor(1.0f, 1.0f, 1.0f, 0.0f);
    // Blending has no effect on `glClear`; the additive state is here so that the blend queries
    // below have something to find.
    PassDeclaration pass{"alpha clear",
                         {},
                         PassTarget::small({PassTarget::Buffer::of(GBufferType::Bloom)}),
                         epriv::PassViewport::Half,
                         epriv::screenState(epriv::CHANNELS_A, epriv::BlendState::additive()),
                         epriv::ClearColor};
    // The fill left the small framebuffer bound. Without this line the binding check would pass
    // even if `beginPass` bound nothing.
    cache.bindFramebuffer(0);
    epriv::FrameContext context = frame();
    epriv::beginPass(context, pass);

    EXPECT_EQ(integer(GL_DRAW_FRAMEBUFFER_BINDING), static_cast<GLint>(gbuffer().getSmallFBO()->address()));
    EXPECT_EQ(integer(GL_DRAW_BUFFER0), static_cast<GLint>(epriv::GBuffer::attachmentOf(GBufferType::Bloom)));
    EXPECT_EQ(glIsEnabledi(GL_BLEND, 0), GL_TRUE);
    EXPECT_EQ(integer(GL_BLEND_DST_RGB), GL_ONE);
    EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST), GL_FALSE);
    // Origin x and y, then width and height.
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], static_cast<GLint>(WIDTH / 2));
    EXPECT_EQ(viewport[3], static_cast<GLint>(HEIGHT / 2));
    const Engine::test::Texel t = readTarget(GBufferType::Bloom, 1, 1);
    EXPECT_NEAR(t.r, 0.2f, 1.0f / 255.0f) << "the colour mask kept red";
    EXPECT_NEAR(t.b, 0.6f, 1.0f / 255.0f);
    EXPECT_NEAR(t.a, 0.0f, 1.0f / 255.0f) << "alpha cleared";

    // The frame's own target: bound, and cleared in every channel the state writes.
    PassDeclaration output{"to the target",         {}, PassTarget::output(), epriv::PassViewport::Full,
                           epriv::screenState(epriv::CHANNELS_RGBA), epriv::ClearColor};
    // Green shows that the previous pass's alpha-only mask is gone: with it still in force the
    // clear could not write the green byte.
    cache.setClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    epriv::beginPass(context, output);
    EXPECT_EQ(integer(GL_DRAW_FRAMEBUFFER_BINDING), static_cast<GLint>(target->fbo));
    EXPECT_EQ(glIsEnabledi(GL_BLEND, 0), GL_FALSE);
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], static_cast<GLint>(WIDTH));
    const std::vector<std::uint8_t> pixels = target->pixels();
    EXPECT_EQ(pixels[0], 0);
    EXPECT_EQ(pixels[1], 255);
    // GL keeps an error until it is asked for, so this covers the earlier calls of the test too.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(PassBeginning, InputsAreBoundOnTheirUnitsWithTheirSamplersPointedThere) {
    ShaderP& fxaa = *renderer().program(epriv::RendererProgram::DeferredFXAA);
    // `bindPassInputs` is given no program, so the one in use has to be the one whose samplers are
    // checked.
    fxaa.bind();
    epriv::FrameContext context = frame(); // current image: Lighting
    epriv::bindPassInputs(context, epriv::FXAAPass::declaration.inputs);
    epriv::GLStateCache& cache = manager->glState();
    EXPECT_EQ(cache.boundTexture(0, GL_TEXTURE_2D), gbuffer().getTexture(GBufferType::Lighting).address());
    EXPECT_EQ(cache.boundTexture(2, GL_TEXTURE_2D), gbuffer().getTexture(GBufferType::Depth).address());
    // A sampler uniform starts at 0, which is also the unit expected first; -1 at least tells a
    // failed query from a real 0. The depth sampler's 2 is the stronger check, as it can't be the
    // default.
    GLint unit = -1;
    glGetUniformiv(fxaa.program(), fxaa.uniformLocation("inTexture"), &unit);
    EXPECT_EQ(unit, 0);
    glGetUniformiv(fxaa.program(), fxaa.uniformLocation("depthTexture"), &unit);
    EXPECT_EQ(unit, 2);

    // Another layout puts another target behind the same image.
    context.images = FrameImages::choose(true, false);
    // Images are resolved when the inputs are bound, so changing `context.images` takes effect
    // only with this second call.
    epriv::bindPassInputs(context, epriv::FXAAPass::declaration.inputs);
    EXPECT_EQ(cache.boundTexture(0, GL_TEXTURE_2D), gbuffer().getTexture(GBufferType::Misc).address());
}

TEST_F(PassBeginning, ViewportsFollowTheFrameOrItsTarget) {
    // A frame drawn at 3/4 of its target: full and half follow the frame, output the target.
    epriv::FrameContext context = frame();
    // Multiplied before dividing, since 3 / 4 is 0 in integers. A width of 64, for example, would
    // give 48 for the frame and 24 for its half, the same as 64 * 3 / 8.
    context.width = WIDTH * 3 / 4;
    context.height = HEIGHT * 3 / 4;
    struct Case {
        const char* name;
        epriv::PassViewport viewport;
        unsigned width, height;
    };
    const Case cases[] = {{"full", epriv::PassViewport::Full, WIDTH * 3 / 4, HEIGHT * 3 / 4},
                          {"half", epriv::PassViewport::Half, WIDTH * 3 / 8, HEIGHT * 3 / 8},
                          {"output", epriv::PassViewport::Output, WIDTH, HEIGHT}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Target and state are the same for each case and nothing is cleared, so only the viewport
        // kind varies.
        const PassDeclaration pass{c.name, {}, PassTarget::output(), c.viewport, epriv::screenState(epriv::CHANNELS_RGBA),
                                   epriv::ClearNothing};
        epriv::beginPass(context, pass);
        GLint viewport[4] = {};
        glGetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ(viewport[2], static_cast<GLint>(c.width));
        EXPECT_EQ(viewport[3], static_cast<GLint>(c.height));
        // The size reported to callers must agree with the viewport GL was given, so both are held
        // to the same numbers.
        const epriv::PassSize size = epriv::viewportSize(context, c.viewport);
        EXPECT_EQ(size.width, c.width);
        EXPECT_EQ(size.height, c.height);
    }
}
