/*
 * Drives a GLStateCache against a real context, then asks GL itself what it holds, so that the
 * cache's record and the driver's state are compared. Many tests change GL directly, behind the
 * cache: a foreign value that survives the next setter shows that the call was skipped, and one
 * that is replaced shows that it was issued. The fixture gives each test a cache that has taken
 * over the shared context, and puts that context back through the same cache afterwards. Tests
 * that read the stencil reference also keep a framebuffer with stencil bits bound while they do.
 */
#include "gl/GLStateCache.h"

#include "gl/GLExtensions.h"
#include "gl/PassState.h"

#include "support/GLContext.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <string>

using Engine::epriv::BlendEquation;
using Engine::epriv::BlendFactor;
using Engine::epriv::BlendState;
using Engine::epriv::CompareFunc;
using Engine::epriv::CullMode;
using Engine::epriv::GLCapability;
using Engine::epriv::GLStateCache;
using Engine::epriv::PassState;
using Engine::epriv::StencilOp;

namespace {

// googletest builds a new fixture object for each test, so `cache` starts without memory of
// earlier tests, while the state of the shared GL context carries over. TearDown therefore has to
// undo changes in GL itself; dropping the cache would not be enough.
class GLStateCacheTest : public Engine::test::GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        // Runs after the base class has set up, because taking over a context already issues GL
        // calls. The two numbers become the viewport size.
        cache.onContextCreated(64, 64);
    }
    // The resets pass through the cache, which skips a value it already has on record. A test that
    // changes GL directly must therefore end with a record that matches GL or differs from the
    // value reset here, or its change outlives it.
    void TearDown() override {
        // Leave the shared context as a fresh one would be for the next test.
        cache.disable(GLCapability::Blend);
        cache.disable(GLCapability::DepthTest);
        cache.disable(GLCapability::StencilTest);
        cache.disable(GLCapability::CullFace);
        // Depth writes are on in a fresh context, unlike the four capabilities above, so this one
        // is enabled.
        cache.enable(GLCapability::DepthMask);
        cache.setColorMask(true, true, true, true);
        cache.setDepthFunc(GL_LESS);
        cache.setCullFront(false);
        cache.setBlendFunc(GL_ONE, GL_ZERO);
        cache.setBlendEquation(GL_FUNC_ADD);
        cache.setStencilFunc(GL_ALWAYS, 0, 0xFFFFFFFFu);
        cache.setStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
        cache.setStencilMask(0xFFFFFFFFu);
        // Units 0 and 1 are the ones the texture test binds. Unit 0 is selected last because
        // binding to a unit can leave that unit active.
        cache.bindTextureUnit(0, GL_TEXTURE_2D, 0);
        cache.bindTextureUnit(1, GL_TEXTURE_2D, 0);
        cache.setActiveTexture(0);
    }
    // For state with a single value only: a query such as GL_VIEWPORT writes four integers and
    // would run past `value`. A query that GL rejects writes nothing, so the -1 remains and cannot
    // be taken for 0 or GL_FALSE.
    static GLint integer(GLenum pname) {
        GLint value = -1;
        glGetIntegerv(pname, &value);
        return value;
    }
    GLStateCache cache;
};

/// A small framebuffer with an 8-bit stencil, bound while it lives: GL reports the stencil
/// reference clamped to the stencil bits of the bound framebuffer, and the shared context's
/// window has none.
struct StencilTarget {
    // The order matters: storage is given to the renderbuffer that is bound, and the attachment
    // goes to the framebuffer that is bound. Both binds go through the cache, so its record of the
    // bindings stays true.
    explicit StencilTarget(GLStateCache& stateCache) : cache(stateCache) {
        glGenRenderbuffers(1, &stencil);
        cache.bindRenderbuffer(stencil);
        // Depth and stencil share one renderbuffer, which is why a single
        // GL_DEPTH_STENCIL_ATTACHMENT is enough. Eight stencil bits hold references up to 255,
        // above the largest used here, and 4 by 4 pixels suffice because nothing is drawn.
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, 4, 4);
        glGenFramebuffers(1, &fbo);
        cache.bindFramebuffer(fbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, stencil);
    }
    // Goes back to the window's framebuffer before the names are deleted. The cache is only
    // borrowed and must outlive the target; in the tests the target is a local variable and the
    // cache a fixture member, so the target goes first.
    ~StencilTarget() {
        cache.bindFramebuffer(0);
        cache.deleteFramebuffer(fbo);
        cache.deleteRenderbuffer(stencil);
    }
    StencilTarget(const StencilTarget&) = delete; // owns GL names
    StencilTarget& operator=(const StencilTarget&) = delete;
    GLStateCache& cache;
    GLuint fbo = 0;
    GLuint stencil = 0;
};

} // namespace

// Switches each capability on and off and compares the flag with GL at every step. The starting
// state is put back inside the loop because TearDown does not reset depth clamp, seamless cube
// maps, dithering or the scissor test.
TEST_F(GLStateCacheTest, CapabilitiesReachGLAndFollowTheirFlags) {
    const struct {
        const char* name;
        GLCapability capability;
        GLenum glEnum;
    } cases[] = {
        {"cull face", GLCapability::CullFace, GL_CULL_FACE},
        {"depth test", GLCapability::DepthTest, GL_DEPTH_TEST},
        {"depth clamp", GLCapability::DepthClamp, GL_DEPTH_CLAMP},
        {"stencil test", GLCapability::StencilTest, GL_STENCIL_TEST},
        {"seamless cube maps", GLCapability::TextureCubeMapSeamless, GL_TEXTURE_CUBE_MAP_SEAMLESS},
        {"dither", GLCapability::Dither, GL_DITHER},
        {"scissor test", GLCapability::ScissorTest, GL_SCISSOR_TEST},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool before = cache.isEnabled(c.capability);
        // Checks agreement rather than a fixed value, since GL's own defaults differ: dithering
        // starts enabled, the others disabled.
        EXPECT_EQ(glIsEnabled(c.glEnum) == GL_TRUE, before);
        cache.enable(c.capability);
        EXPECT_TRUE(cache.isEnabled(c.capability));
        EXPECT_EQ(glIsEnabled(c.glEnum), GL_TRUE);
        cache.disable(c.capability);
        EXPECT_FALSE(cache.isEnabled(c.capability));
        EXPECT_EQ(glIsEnabled(c.glEnum), GL_FALSE);
        // The steps above leave the capability off, so only one that was on at the start needs
        // another call.
        if (before) cache.enable(c.capability);
    }
    // One check serves the whole table: GL keeps an error flag until it is read, so an enum
    // rejected in any row still shows here.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The core profile has no GL_TEXTURE_2D or GL_ALPHA_TEST capability, and glEnable with either
// raises GL_INVALID_ENUM. The cache's flag must still follow the request while GL reports no
// error.
TEST_F(GLStateCacheTest, FixedFunctionCapabilitiesRaiseNoErrorOnACoreContext) {
    cache.enable(GLCapability::Texture2D);
    cache.enable(GLCapability::AlphaTest);
    EXPECT_TRUE(cache.isEnabled(GLCapability::Texture2D));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    cache.disable(GLCapability::Texture2D);
    cache.disable(GLCapability::AlphaTest);
}

// If the cache's record started as off, the first disable would look like a repeat and be skipped,
// and GL would go on writing depth.
TEST_F(GLStateCacheTest, DepthWritesStartEnabledSoTheFirstDisableReachesGL) {
    EXPECT_TRUE(cache.isEnabled(GLCapability::DepthMask));
    cache.disable(GLCapability::DepthMask);
    EXPECT_EQ(integer(GL_DEPTH_WRITEMASK), GL_FALSE);
    cache.enable(GLCapability::DepthMask);
    EXPECT_EQ(integer(GL_DEPTH_WRITEMASK), GL_TRUE);
}

// Blending is recorded per draw buffer. Buffer 2 is already on record as enabled, so enabling
// blending for all must pass it over, and the GL_FALSE planted there stays; buffers on record as
// disabled are switched on.
TEST_F(GLStateCacheTest, BlendAllOnlyTouchesTheDrawBuffersInTheOtherState) {
    cache.enableBlend(2);
    glDisablei(GL_BLEND, 2); // behind the cache's back: a redundant enable would not fix it
    cache.enable(GLCapability::Blend);
    EXPECT_TRUE(cache.isEnabled(GLCapability::Blend));
    EXPECT_EQ(glIsEnabledi(GL_BLEND, 2), GL_FALSE);
    for (GLuint i : {0u, 1u, 3u, 7u}) EXPECT_EQ(glIsEnabledi(GL_BLEND, i), GL_TRUE) << "draw buffer " << i;

    // One buffer off is enough for the capability as a whole to read as off. The disable that
    // follows must still reach the buffers that are on, so it cannot be dropped as a repeat of
    // that overall flag.
    cache.disableBlend(5);
    EXPECT_FALSE(cache.isEnabled(GLCapability::Blend));
    cache.disable(GLCapability::Blend);
    for (GLuint i = 0; i < 8; ++i) EXPECT_EQ(glIsEnabledi(GL_BLEND, i), GL_FALSE) << "draw buffer " << i;
}

// The cache's record already holds these values while GL is back at its defaults. Taking over a
// context must therefore send them without the usual comparison, which would find nothing changed.
TEST_F(GLStateCacheTest, ANewContextGetsTheRememberedCapabilitiesAndSettings) {
    cache.enable(GLCapability::DepthTest);
    cache.setDepthFunc(GL_LEQUAL);
    cache.setClearColor(0.25f, 0.5f, 0.75f, 1.0f);
    glDisable(GL_DEPTH_TEST); // stands for the defaults of a re-created context
    glDepthFunc(GL_LESS);
    glClearColor(0, 0, 0, 0);

    // The new size replaces the 64 by 64 from SetUp; the other values read below come from the
    // cache's memory.
    cache.onContextCreated(32, 16);
    EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST), GL_TRUE);
    EXPECT_EQ(integer(GL_DEPTH_FUNC), GL_LEQUAL);
    GLfloat clear[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_FLOAT_EQ(clear[2], 0.75f);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 32);
    EXPECT_EQ(viewport[3], 16);
    cache.setDepthFunc(GL_LESS);
}

// `fresh` has not taken over a context, so its record holds only its initial values. Had it
// started at GL_LEQUAL, the request for GL_LEQUAL would be skipped as a repeat and GL would stay
// at GL_LESS.
TEST_F(GLStateCacheTest, DepthFunctionStartsAtLessSoSwitchingToLequalIsIssued) {
    GLStateCache fresh;
    EXPECT_EQ(fresh.depthFunc(), static_cast<std::uint32_t>(GL_LESS));
    fresh.setDepthFunc(GL_LEQUAL);
    EXPECT_EQ(integer(GL_DEPTH_FUNC), GL_LEQUAL);
    // Has to go through `fresh`: the fixture's cache saw neither change, still has GL_LESS on
    // record and would skip its own reset in TearDown.
    fresh.setDepthFunc(GL_LESS);
}

// GL keeps texture bindings per unit, so the cache needs a record for each unit. With a single
// record, binding the same name to unit 1 would look like a repeat and be skipped.
TEST_F(GLStateCacheTest, TexturesAreCachedPerUnit) {
    GLuint texture = cache.genAndBindTexture(GL_TEXTURE_2D);
    ASSERT_NE(texture, 0u);
    EXPECT_EQ(integer(GL_TEXTURE_BINDING_2D), static_cast<GLint>(texture));

    // The same name on another unit must still be bound there.
    cache.bindTextureUnit(1, GL_TEXTURE_2D, texture);
    // GL_TEXTURE_BINDING_2D reports the active unit only, so the next check says something about
    // unit 1 only once this one holds.
    EXPECT_EQ(integer(GL_ACTIVE_TEXTURE), GL_TEXTURE1);
    EXPECT_EQ(integer(GL_TEXTURE_BINDING_2D), static_cast<GLint>(texture));
    EXPECT_EQ(cache.boundTexture(0, GL_TEXTURE_2D), texture);
    EXPECT_EQ(cache.boundTexture(1, GL_TEXTURE_2D), texture);

    // Keeps the name for the glIsTexture check, because deleteTexture sets the caller's variable
    // to 0.
    const GLuint deleted = texture;
    cache.deleteTexture(texture);
    EXPECT_EQ(texture, 0u);
    // Deleting must clear the name from both units. GL may hand the same name out again, and a
    // stale record would make the first bind of the new texture look like a repeat.
    EXPECT_EQ(cache.boundTexture(0, GL_TEXTURE_2D), 0u);
    EXPECT_EQ(cache.boundTexture(1, GL_TEXTURE_2D), 0u);
    EXPECT_EQ(glIsTexture(deleted), GL_FALSE);
}

// bindVertexArray returns true when the binding changes and false for a repeat. Deleting the bound
// vertex array makes GL fall back to 0, and the cache's record has to follow.
TEST_F(GLStateCacheTest, VertexArrayBindsAndDeletesFollowGL) {
    GLuint vao = 0;
    glGenVertexArrays(1, &vao);
    EXPECT_TRUE(cache.bindVertexArray(vao));
    EXPECT_FALSE(cache.bindVertexArray(vao));
    EXPECT_EQ(integer(GL_VERTEX_ARRAY_BINDING), static_cast<GLint>(vao));
    cache.deleteVertexArray(vao);
    EXPECT_EQ(vao, 0u);
    EXPECT_EQ(cache.vertexArray(), 0u);
    EXPECT_EQ(integer(GL_VERTEX_ARRAY_BINDING), 0);
}

// GL has separate read and draw bindings, and binding to GL_FRAMEBUFFER sets both.
TEST_F(GLStateCacheTest, FramebufferTargetsAreCachedSeparately) {
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    cache.bindReadFramebuffer(fbo);
    EXPECT_EQ(integer(GL_READ_FRAMEBUFFER_BINDING), static_cast<GLint>(fbo));
    EXPECT_EQ(integer(GL_DRAW_FRAMEBUFFER_BINDING), 0);
    // Only the draw half still differs here. A cache with one record for both targets would take
    // this for a repeat, and drawing would stay on framebuffer 0.
    cache.bindFramebuffer(fbo);
    EXPECT_EQ(integer(GL_DRAW_FRAMEBUFFER_BINDING), static_cast<GLint>(fbo));
    cache.deleteFramebuffer(fbo);
    EXPECT_EQ(cache.readFramebuffer(), 0u);
    EXPECT_EQ(cache.drawFramebuffer(), 0u);
    cache.bindFramebuffer(0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GLStateCacheTest, InvalidatedValuesAreIssuedAgain) {
    cache.setViewport(0, 0, 10, 10);
    glViewport(0, 0, 20, 20); // changed behind the cache
    // Without this, the next setViewport would match the record of 10 by 10 and be skipped,
    // leaving GL at 20 by 20.
    cache.invalidate();
    cache.setViewport(0, 0, 10, 10);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 10);
    // Forgotten bindings read as UNKNOWN rather than 0, because 0 is a real binding: recorded as
    // 0, a later bind of 0 could be skipped while GL still had something else bound.
    EXPECT_EQ(cache.vertexArray(), GLStateCache::UNKNOWN);
}

TEST_F(GLStateCacheTest, BlendAndStencilSettersReachGLOnlyWhenTheValueChanges) {
    // Each case sets a value, changes GL behind the cache's back, sets the same value again (which
    // must not reach GL, so GL keeps the foreign value), then sets another (which must).
    const struct {
        const char* name;
        // The lambdas in the table capture nothing, which lets them convert to plain function
        // pointers. `other` picks the second of the two values the row sets.
        void (*set)(GLStateCache&, bool other);
        void (*changeBehind)();
        GLenum query;
        // These three must differ within a row, or a skipped call could not be told from an issued
        // one. In the stencil reference row the cache sets 1, GL is changed to 2, repeating 1 must
        // leave 2 in place, and asking for 3 must give 3.
        GLint cachedValue;
        GLint foreignValue;
        GLint otherValue;
    } cases[] = {
        {"blend function", [](GLStateCache& c, bool o) { c.setBlendFunc(GL_ONE, o ? GL_ONE_MINUS_SRC_ALPHA : GL_ONE); },
         [] { glBlendFunc(GL_ONE, GL_ZERO); }, GL_BLEND_DST_RGB, GL_ONE, GL_ZERO, GL_ONE_MINUS_SRC_ALPHA},
        {"blend function, alpha apart",
         [](GLStateCache& c, bool o) { c.setBlendFunc(GL_SRC_ALPHA, GL_ONE, GL_ONE, o ? GL_DST_ALPHA : GL_ZERO); },
         [] { glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ONE, GL_ONE); }, GL_BLEND_DST_ALPHA, GL_ZERO, GL_ONE,
         GL_DST_ALPHA},
        {"blend equation", [](GLStateCache& c, bool o) { c.setBlendEquation(o ? GL_MAX : GL_FUNC_SUBTRACT); },
         [] { glBlendEquation(GL_FUNC_ADD); }, GL_BLEND_EQUATION_RGB, GL_FUNC_SUBTRACT, GL_FUNC_ADD, GL_MAX},
        {"stencil function", [](GLStateCache& c, bool o) { c.setStencilFunc(o ? GL_EQUAL : GL_NOTEQUAL, 1, 0xFF); },
         [] { glStencilFunc(GL_ALWAYS, 1, 0xFF); }, GL_STENCIL_FUNC, GL_NOTEQUAL, GL_ALWAYS, GL_EQUAL},
        {"stencil reference", [](GLStateCache& c, bool o) { c.setStencilFunc(GL_EQUAL, o ? 3 : 1, 0xFF); },
         [] { glStencilFunc(GL_EQUAL, 2, 0xFF); }, GL_STENCIL_REF, 1, 2, 3},
        {"stencil operations",
         [](GLStateCache& c, bool o) { c.setStencilOp(GL_KEEP, GL_KEEP, o ? GL_INCR : GL_INCR_WRAP); },
         [] { glStencilOp(GL_KEEP, GL_KEEP, GL_ZERO); }, GL_STENCIL_PASS_DEPTH_PASS, GL_INCR_WRAP, GL_ZERO, GL_INCR},
        {"stencil back-face operations",
         [](GLStateCache& c, bool o) { c.setStencilOp(o ? GL_REPLACE : GL_INVERT, GL_KEEP, GL_KEEP); },
         [] { glStencilOp(GL_ZERO, GL_KEEP, GL_KEEP); }, GL_STENCIL_BACK_FAIL, GL_INVERT, GL_ZERO, GL_REPLACE},
        {"stencil mask", [](GLStateCache& c, bool o) { c.setStencilMask(o ? 0x0Fu : 0xF0u); },
         [] { glStencilMask(0xFF); }, GL_STENCIL_WRITEMASK, 0xF0, 0xFF, 0x0F},
    };
    // Stays bound for the whole loop, since the reference row reads GL_STENCIL_REF.
    const StencilTarget target(cache);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.set(cache, false);
        EXPECT_EQ(integer(c.query), c.cachedValue);
        c.changeBehind();
        c.set(cache, false);
        EXPECT_EQ(integer(c.query), c.foreignValue) << "a repeated value reached GL";
        c.set(cache, true);
        EXPECT_EQ(integer(c.query), c.otherValue);
        cache.invalidate();
        c.set(cache, true); // unknown after invalidation: issued again, same value
        EXPECT_EQ(integer(c.query), c.otherValue);
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Values such as the reference 2, the write mask 0x3C and front-face culling differ from GL's
// initial ones, so a field that apply passed over would show in the queries.
TEST_F(GLStateCacheTest, APassStateReachesGLWhole) {
    const StencilTarget target(cache);
    PassState state;
    state.blend = BlendState::on(BlendFactor::SrcAlpha, BlendFactor::OneMinusSrcAlpha, BlendEquation::ReverseSubtract);
    // In order: the test is on, its comparison, and depth writes off.
    state.depth = {true, CompareFunc::GreaterEqual, false};
    // In order: test on, comparison, reference, read mask, then the operations for stencil fail,
    // depth fail and depth pass, and last the write mask. The two masks differ, so swapping them
    // would be noticed.
    state.stencil = {true,           CompareFunc::NotEqual, 2, 0x0F, StencilOp::Keep, StencilOp::Zero,
                     StencilOp::IncrementWrap, 0x3C};
    state.colorMask = {true, false, true, false};
    state.cull = CullMode::Front;
    cache.apply(state);

    EXPECT_EQ(glIsEnabledi(GL_BLEND, 0), GL_TRUE);
    EXPECT_EQ(glIsEnabledi(GL_BLEND, 1), GL_FALSE) << "only the first draw buffer blends";
    // Source is read for colour and destination for alpha, because one pair of factors has to
    // reach both.
    EXPECT_EQ(integer(GL_BLEND_SRC_RGB), GL_SRC_ALPHA);
    EXPECT_EQ(integer(GL_BLEND_DST_ALPHA), GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(integer(GL_BLEND_EQUATION_ALPHA), GL_FUNC_REVERSE_SUBTRACT);
    EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST), GL_TRUE);
    EXPECT_EQ(integer(GL_DEPTH_FUNC), GL_GEQUAL);
    EXPECT_EQ(integer(GL_DEPTH_WRITEMASK), GL_FALSE);
    EXPECT_EQ(glIsEnabled(GL_STENCIL_TEST), GL_TRUE);
    EXPECT_EQ(integer(GL_STENCIL_FUNC), GL_NOTEQUAL);
    EXPECT_EQ(integer(GL_STENCIL_REF), 2);
    EXPECT_EQ(integer(GL_STENCIL_VALUE_MASK), 0x0F);
    // Depth fail is read for front faces and depth pass for back faces, as the same operations
    // must apply to both.
    EXPECT_EQ(integer(GL_STENCIL_PASS_DEPTH_FAIL), GL_ZERO);
    EXPECT_EQ(integer(GL_STENCIL_BACK_PASS_DEPTH_PASS), GL_INCR_WRAP);
    EXPECT_EQ(integer(GL_STENCIL_WRITEMASK), 0x3C);
    GLboolean mask[4] = {};
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    EXPECT_EQ(mask[0], GL_TRUE);
    EXPECT_EQ(mask[1], GL_FALSE);
    EXPECT_EQ(mask[3], GL_FALSE);
    EXPECT_EQ(glIsEnabled(GL_CULL_FACE), GL_TRUE);
    EXPECT_EQ(integer(GL_CULL_FACE_MODE), GL_FRONT);

    // The default state: opaque, no tests, depth writes off, every channel, back faces culled.
    cache.apply(PassState{});
    EXPECT_EQ(glIsEnabledi(GL_BLEND, 0), GL_FALSE);
    EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST), GL_FALSE);
    EXPECT_EQ(glIsEnabled(GL_STENCIL_TEST), GL_FALSE);
    // Compares only the 8 bits the target's stencil buffer has, so the check does not depend on
    // how an all-ones mask reads back in a signed integer.
    EXPECT_EQ(integer(GL_STENCIL_WRITEMASK) & 0xFF, 0xFF);
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    EXPECT_TRUE(mask[0] && mask[1] && mask[2] && mask[3]);
    EXPECT_EQ(integer(GL_CULL_FACE_MODE), GL_BACK);
    PassState unculled;
    unculled.cull = CullMode::None;
    cache.apply(unculled);
    EXPECT_EQ(glIsEnabled(GL_CULL_FACE), GL_FALSE);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GLStateCacheTest, APassStateSetsOnlyWhatDiffersFromTheCache) {
    PassState lighting;
    lighting.blend = BlendState::additive();
    lighting.stencil = {true, CompareFunc::NotEqual, 0, 0xFFFFFFFFu, StencilOp::Keep, StencilOp::Keep,
                        StencilOp::Keep, 0xFFFFFFFFu};
    cache.apply(lighting);

    // Behind the cache's back: values the next state repeats keep these, values it changes don't.
    glBlendFunc(GL_ZERO, GL_ZERO);
    glStencilFunc(GL_NEVER, 0, 0xFFFFFFFFu);
    // GL_ZERO is planted in the stencil-fail slot, which `next` leaves at Keep. One GL call
    // carries all three operations, so the change to depthPass also overwrites this value, while
    // the planted stencil function stays.
    glStencilOp(GL_ZERO, GL_KEEP, GL_KEEP);
    PassState next = lighting;
    next.blend.equation = BlendEquation::Max; // same factors, another equation
    next.stencil.depthPass = StencilOp::Replace;
    next.depth.test = true;
    cache.apply(next);

    EXPECT_EQ(integer(GL_BLEND_SRC_RGB), GL_ZERO) << "unchanged blend factors reached GL";
    EXPECT_EQ(integer(GL_STENCIL_FUNC), GL_NEVER) << "an unchanged stencil function reached GL";
    EXPECT_EQ(integer(GL_BLEND_EQUATION_RGB), GL_MAX);
    EXPECT_EQ(integer(GL_STENCIL_PASS_DEPTH_PASS), GL_REPLACE);
    EXPECT_EQ(integer(GL_STENCIL_FAIL), GL_KEEP) << "changed operations go to GL together";
    EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST), GL_TRUE);
}

// Functions have no effect while their test is off, so apply leaves them alone in GL and in the
// cache. If only the record moved to the defaults, a later request for a default would be skipped
// although GL still held the old function.
TEST_F(GLStateCacheTest, FunctionsOfATestThatIsOffAreLeftAsTheyAre) {
    cache.setBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    cache.setStencilFunc(GL_EQUAL, 1, 1);
    cache.setDepthFunc(GL_GEQUAL);
    cache.apply(PassState{}); // blending, depth and stencil tests off, with default functions
    EXPECT_EQ(integer(GL_BLEND_SRC_RGB), GL_SRC_ALPHA);
    EXPECT_EQ(integer(GL_STENCIL_FUNC), GL_EQUAL);
    EXPECT_EQ(integer(GL_DEPTH_FUNC), GL_GEQUAL);
    // Element 0 is the source colour factor.
    EXPECT_EQ(cache.blendFunc()[0], static_cast<std::uint32_t>(GL_SRC_ALPHA));
}

TEST_F(GLStateCacheTest, ANewContextGetsTheRememberedBlendAndStencilState) {
    // Each value queried at the end differs from the default written below, so one that is not
    // sent again shows up as a default.
    cache.setBlendFunc(GL_ONE, GL_ONE);
    cache.setBlendEquation(GL_FUNC_REVERSE_SUBTRACT);
    cache.setStencilFunc(GL_NOTEQUAL, 4, 0x7F);
    cache.setStencilOp(GL_KEEP, GL_INCR_WRAP, GL_INCR_WRAP);
    cache.setStencilMask(0x1F);
    // The defaults of a re-created context.
    glBlendFunc(GL_ONE, GL_ZERO);
    glBlendEquation(GL_FUNC_ADD);
    glStencilFunc(GL_ALWAYS, 0, 0xFFFFFFFFu);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    glStencilMask(0xFFFFFFFFu);

    cache.onContextCreated(64, 64);
    // The reference was set while the window's framebuffer, which has no stencil bits, was bound.
    // With 8 bits bound, the 4 reads back unclamped.
    const StencilTarget target(cache);
    EXPECT_EQ(integer(GL_BLEND_DST_RGB), GL_ONE);
    EXPECT_EQ(integer(GL_BLEND_EQUATION_RGB), GL_FUNC_REVERSE_SUBTRACT);
    EXPECT_EQ(integer(GL_STENCIL_FUNC), GL_NOTEQUAL);
    EXPECT_EQ(integer(GL_STENCIL_REF), 4);
    EXPECT_EQ(integer(GL_STENCIL_VALUE_MASK), 0x7F);
    EXPECT_EQ(integer(GL_STENCIL_PASS_DEPTH_FAIL), GL_INCR_WRAP);
    EXPECT_EQ(integer(GL_STENCIL_WRITEMASK), 0x1F);
}

TEST_F(GLStateCacheTest, TheContextsFactsAreReadWhenItIsTakenOver) {
    const Engine::epriv::GLContextFacts& facts = cache.contextFacts();
    EXPECT_EQ(facts.extensions, Engine::epriv::queryGLExtensions());
    EXPECT_EQ(facts.renderer, std::string(reinterpret_cast<const char*>(glGetString(GL_RENDERER))));
    // Without the extension the expected maximum is 1, meaning no anisotropy, and GL is not asked
    // because the enum would be an error there.
    GLfloat largest = 1.0f;
    if (Engine::epriv::hasAnisotropicFiltering(facts.extensions)) glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY, &largest);
    EXPECT_FLOAT_EQ(facts.maxAnisotropy, largest);
    EXPECT_FALSE(facts.renderer.empty());

    // Without a current cache, the current context is asked directly; with one, its facts hold.
    GLStateCache* published = GLStateCache::current();
    GLStateCache::setCurrent(nullptr);
    EXPECT_EQ(Engine::epriv::currentGLContextFacts().renderer, facts.renderer);
    GLStateCache::setCurrent(&cache);
    EXPECT_EQ(&cache.contextFacts(), &facts) << "the facts are read once and kept";
    EXPECT_EQ(Engine::epriv::currentGLContextFacts().extensions, facts.extensions);
    GLStateCache::setCurrent(published);
}
