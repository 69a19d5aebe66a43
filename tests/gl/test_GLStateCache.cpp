/*
 * Checks a cache of OpenGL state against a real context: state is changed through the cache and
 * then read back from GL, so a call wrongly skipped shows up as a disagreement. Some tests also
 * change GL directly, which separates a call the cache issued from one it left out as redundant.
 * The cache is new for each test but the context is shared, so state that a test changes may have
 * to be put back before the next one.
 */
#include "gl/GLStateCache.h"

#include "support/GLContext.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

using Engine::epriv::GLCapability;
using Engine::epriv::GLStateCache;

namespace {

class GLStateCacheTest : public Engine::test::GLTest {
protected:
    void SetUp() override {
        // The base class goes first because the cache issues GL calls as soon as it is told of a
        // context, and those need a current one.
        GLTest::SetUp();
        cache.onContextCreated(64, 64);
    }
    void TearDown() override {
        // Leave the shared context as a fresh one would be for the next test.
        cache.disable(GLCapability::Blend);
        cache.disable(GLCapability::DepthTest);
        cache.enable(GLCapability::DepthMask);
        cache.bindTextureUnit(0, GL_TEXTURE_2D, 0);
        cache.bindTextureUnit(1, GL_TEXTURE_2D, 0);
        // Comes last because binding on a unit also makes that unit active; the line above leaves
        // unit 1 selected.
        cache.setActiveTexture(0);
    }
    static GLint integer(GLenum pname) {
        // A failed query leaves the value untouched, and -1 cannot be mistaken for GL_FALSE or for
        // binding 0.
        GLint value = -1;
        glGetIntegerv(pname, &value);
        return value;
    }
    GLStateCache cache;
};

} // namespace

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
        EXPECT_EQ(glIsEnabled(c.glEnum) == GL_TRUE, before);
        cache.enable(c.capability);
        EXPECT_TRUE(cache.isEnabled(c.capability));
        EXPECT_EQ(glIsEnabled(c.glEnum), GL_TRUE);
        cache.disable(c.capability);
        EXPECT_FALSE(cache.isEnabled(c.capability));
        EXPECT_EQ(glIsEnabled(c.glEnum), GL_FALSE);
        // The checks end with the capability off, so only one that was on at the start needs
        // restoring.
        if (before) cache.enable(c.capability);
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A core profile no longer accepts these two in glEnable and answers with GL_INVALID_ENUM. The
// cache must therefore remember the flag without passing it on.
TEST_F(GLStateCacheTest, FixedFunctionCapabilitiesRaiseNoErrorOnACoreContext) {
    cache.enable(GLCapability::Texture2D);
    cache.enable(GLCapability::AlphaTest);
    EXPECT_TRUE(cache.isEnabled(GLCapability::Texture2D));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    cache.disable(GLCapability::Texture2D);
    cache.disable(GLCapability::AlphaTest);
}

// GL itself starts with depth writes on. A cache that started with the flag off would take the
// first disable as redundant and skip it, leaving writes on.
TEST_F(GLStateCacheTest, DepthWritesStartEnabledSoTheFirstDisableReachesGL) {
    EXPECT_TRUE(cache.isEnabled(GLCapability::DepthMask));
    cache.disable(GLCapability::DepthMask);
    EXPECT_EQ(integer(GL_DEPTH_WRITEMASK), GL_FALSE);
    cache.enable(GLCapability::DepthMask);
    EXPECT_EQ(integer(GL_DEPTH_WRITEMASK), GL_TRUE);
}

TEST_F(GLStateCacheTest, BlendAllOnlyTouchesTheDrawBuffersInTheOtherState) {
    cache.enableBlend(2);
    glDisablei(GL_BLEND, 2); // behind the cache's back: a redundant enable would not fix it
    cache.enable(GLCapability::Blend);
    EXPECT_TRUE(cache.isEnabled(GLCapability::Blend));
    EXPECT_EQ(glIsEnabledi(GL_BLEND, 2), GL_FALSE);
    for (GLuint i : {0u, 1u, 3u, 7u}) EXPECT_EQ(glIsEnabledi(GL_BLEND, i), GL_TRUE) << "draw buffer " << i;

    // One buffer off is enough to make the overall flag false. The disable that follows must still
    // reach the other buffers, so it cannot be skipped on the strength of that flag.
    cache.disableBlend(5);
    EXPECT_FALSE(cache.isEnabled(GLCapability::Blend));
    cache.disable(GLCapability::Blend);
    for (GLuint i = 0; i < 8; ++i) EXPECT_EQ(glIsEnabledi(GL_BLEND, i), GL_FALSE) << "draw buffer " << i;
}

TEST_F(GLStateCacheTest, ANewContextGetsTheRememberedCapabilitiesAndSettings) {
    cache.enable(GLCapability::DepthTest);
    cache.setDepthFunc(GL_LEQUAL);
    cache.setClearColor(0.25f, 0.5f, 0.75f, 1.0f);
    glDisable(GL_DEPTH_TEST); // stands for the defaults of a re-created context
    glDepthFunc(GL_LESS);
    glClearColor(0, 0, 0, 0);

    // Depth test, depth function and clear colour are replayed from the cache, while the viewport
    // comes from the size passed here.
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
    // TearDown does not restore the depth function, so the test does it.
    cache.setDepthFunc(GL_LESS);
}

TEST_F(GLStateCacheTest, DepthFunctionStartsAtLessSoSwitchingToLequalIsIssued) {
    GLStateCache fresh;
    EXPECT_EQ(fresh.depthFunc(), static_cast<std::uint32_t>(GL_LESS));
    fresh.setDepthFunc(GL_LEQUAL);
    EXPECT_EQ(integer(GL_DEPTH_FUNC), GL_LEQUAL);
    // Brings GL back to what the fixture's own cache, which saw none of these calls, still
    // believes.
    fresh.setDepthFunc(GL_LESS);
}

TEST_F(GLStateCacheTest, TexturesAreCachedPerUnit) {
    GLuint texture = cache.genAndBindTexture(GL_TEXTURE_2D);
    ASSERT_NE(texture, 0u);
    EXPECT_EQ(integer(GL_TEXTURE_BINDING_2D), static_cast<GLint>(texture));

    // The same name on another unit must still be bound there.
    cache.bindTextureUnit(1, GL_TEXTURE_2D, texture);
    EXPECT_EQ(integer(GL_ACTIVE_TEXTURE), GL_TEXTURE1);
    // GL answers for the active unit, so this reads unit 1.
    EXPECT_EQ(integer(GL_TEXTURE_BINDING_2D), static_cast<GLint>(texture));
    EXPECT_EQ(cache.boundTexture(0, GL_TEXTURE_2D), texture);
    EXPECT_EQ(cache.boundTexture(1, GL_TEXTURE_2D), texture);

    const GLuint deleted = texture;
    cache.deleteTexture(texture);
    EXPECT_EQ(texture, 0u);
    // GL unbinds a deleted texture from the units of the current context. The cache must forget it
    // on both, or a new texture given the same name would seem bound already.
    EXPECT_EQ(cache.boundTexture(0, GL_TEXTURE_2D), 0u);
    EXPECT_EQ(cache.boundTexture(1, GL_TEXTURE_2D), 0u);
    EXPECT_EQ(glIsTexture(deleted), GL_FALSE);
}

TEST_F(GLStateCacheTest, VertexArrayBindsAndDeletesFollowGL) {
    GLuint vao = 0;
    glGenVertexArrays(1, &vao);
    EXPECT_TRUE(cache.bindVertexArray(vao));
    // The result tells whether the binding changed, so repeating it gives false.
    EXPECT_FALSE(cache.bindVertexArray(vao));
    EXPECT_EQ(integer(GL_VERTEX_ARRAY_BINDING), static_cast<GLint>(vao));
    cache.deleteVertexArray(vao);
    EXPECT_EQ(vao, 0u);
    EXPECT_EQ(cache.vertexArray(), 0u);
    EXPECT_EQ(integer(GL_VERTEX_ARRAY_BINDING), 0);
}

TEST_F(GLStateCacheTest, FramebufferTargetsAreCachedSeparately) {
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    cache.bindReadFramebuffer(fbo);
    EXPECT_EQ(integer(GL_READ_FRAMEBUFFER_BINDING), static_cast<GLint>(fbo));
    EXPECT_EQ(integer(GL_DRAW_FRAMEBUFFER_BINDING), 0);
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
    cache.invalidate();
    cache.setViewport(0, 0, 10, 10);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 10);
    // Zero would be wrong here, since it is a real binding that could make a later bind of 0 look
    // redundant.
    EXPECT_EQ(cache.vertexArray(), GLStateCache::UNKNOWN);
}
