// Framebuffers and the geometry buffer on llvmpipe: sizes, completeness, alternating names,
// attachments, resizing, start/stop with the colour-mask cache; the camera uniform buffer's
// binding rule; the screen-covering meshes drawn and read back.

#include "RenderFixture.h"

#include "core/EngineGlobals.h"
#include "core/Event.h"
#include "render/FramebufferObject.h"
#include "render/FullscreenQuad.h"
#include "render/FullscreenTriangle.h"
#include "render/GBuffer.h"
#include "render/Shader.h"
#include "render/ShaderP.h"
#include "render/UniformBufferObject.h"
#include "resources/Texture.h"
#include "support/CaptureStdout.h"

#include <SFML/Graphics/Image.hpp>
#include <gtest/gtest.h>

#include <array>
#include <stdexcept>
#include <string>
#include <vector>

using Engine::Texture;
using Engine::epriv::FramebufferObject;
using Engine::epriv::GBuffer;
using Engine::epriv::GBufferType;

namespace {

// Checks the framebuffer wrappers, the uniform buffer binding rule and the screen-covering meshes
// against what GL itself reports, so a wrong value kept on the C++ side cannot pass unnoticed. The
// tests build their own objects in the fixture's context and then query GL, read pixels back or
// compare captured output text. The mesh tests share a helper that draws into a small target and
// returns its bytes. Raw binds go around the render manager's state cache, so several tests
// invalidate that cache at the end; otherwise a later cached bind could be skipped as already
// done.
class FramebufferTest : public Engine::test::RenderTest {
protected:
    Engine::test::CaptureStdout quiet; // texture load lines
};

// Asks GL for the size of level 0 instead of trusting the texture's own width(). The value starts
// at -1, so a query that fails cannot look like a real size. The texture stays bound afterwards,
// and the state cache does not know of it.
GLint levelWidth(const Texture& texture) {
    GLint value = -1;
    glBindTexture(GL_TEXTURE_2D, texture.address());
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &value);
    return value;
}

GLint levelHeight(const Texture& texture) {
    GLint value = -1;
    glBindTexture(GL_TEXTURE_2D, texture.address());
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &value);
    return value;
}

// The first four entries stand in the order of their colour attachments: the start test below
// finds Diffuse at attachment 0, Misc at 2 and Lighting at 3.
constexpr std::array<GBufferType, 7> kAll = {GBufferType::Diffuse, GBufferType::Normal, GBufferType::Misc,
                                              GBufferType::Lighting, GBufferType::Bloom, GBufferType::GodRays,
                                              GBufferType::Depth};

// These two targets live in the small framebuffer at half the window's size; the other five have
// the full size.
bool isSmall(GBufferType t) { return t == GBufferType::Bloom || t == GBufferType::GodRays; }

// Covers both ways a size gets in, init and resize. Small targets take half of each side, rounded
// down: 1024 x 768 gives 512 x 384.
TEST_F(FramebufferTest, GBufferSizesFollowTheWindow) {
    GBuffer gbuffer;
    // Captures what init prints, both to show it if init fails and to search it for an incomplete
    // framebuffer.
    Engine::test::CaptureStdout out;
    ASSERT_TRUE(gbuffer.init(1024, 768)) << out.text();
    EXPECT_EQ(out.text().find("incomplete"), std::string::npos) << "both framebuffers are complete on llvmpipe";
    EXPECT_EQ(gbuffer.getMainFBO()->name(), "GBuffer_FBO");
    EXPECT_EQ(gbuffer.getSmallFBO()->name(), "GBuffer_Small_FBO");
    EXPECT_EQ(gbuffer.getMainFBO()->names().size(), 2u);
    for (GBufferType t : kAll) {
        SCOPED_TRACE(static_cast<unsigned>(t));
        const Texture& texture = gbuffer.getTexture(t);
        EXPECT_EQ(levelWidth(texture), isSmall(t) ? 512 : 1024);
        EXPECT_EQ(levelHeight(texture), isSmall(t) ? 384 : 768);
    }

    // Odd sides show the rounding: 801 / 2 = 400.5 becomes 400, and 601 / 2 = 300.5 becomes 300.
    gbuffer.resize(801, 601);
    EXPECT_EQ(gbuffer.width(), 801u);
    EXPECT_EQ(gbuffer.getSmallFBO()->width(), 400u);
    EXPECT_EQ(gbuffer.getSmallFBO()->height(), 300u);
    for (GBufferType t : kAll) {
        SCOPED_TRACE(static_cast<unsigned>(t));
        const Texture& texture = gbuffer.getTexture(t);
        EXPECT_EQ(levelWidth(texture), isSmall(t) ? 400 : 801);
        EXPECT_EQ(levelHeight(texture), isSmall(t) ? 300 : 601);
        // The width the texture object remembers has to follow the resize too, not just the
        // storage in GL.
        EXPECT_EQ(texture.width(), isSmall(t) ? 400 : 801);
    }
    EXPECT_TRUE(gbuffer.getMainFBO()->check());
    EXPECT_TRUE(gbuffer.getSmallFBO()->check());
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(FramebufferTest, GBufferTexturesHaveTheirFormatsAndFilters) {
    GBuffer gbuffer(64, 32);
    const struct {
        GBufferType type;
        GLint internalFormat;
        GLint filter;
    } cases[] = {
        {GBufferType::Diffuse, GL_RGB8, GL_NEAREST},     {GBufferType::Normal, GL_RGBA16F, GL_NEAREST},
        {GBufferType::Misc, GL_RGBA8, GL_LINEAR},        {GBufferType::Lighting, GL_RGB16F, GL_LINEAR},
        {GBufferType::Bloom, GL_RGBA8, GL_LINEAR},       {GBufferType::GodRays, GL_RGBA8, GL_NEAREST},
        {GBufferType::Depth, GL_DEPTH24_STENCIL8, GL_NEAREST},
    };
    // Both filters are compared with one expected value, because each target uses the same filter
    // for shrinking and enlarging.
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<unsigned>(c.type));
        glBindTexture(GL_TEXTURE_2D, gbuffer.getTexture(c.type).address());
        GLint format = 0;
        GLint minFilter = 0;
        GLint magFilter = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
        EXPECT_EQ(format, c.internalFormat);
        EXPECT_EQ(minFilter, c.filter);
        EXPECT_EQ(magFilter, c.filter);
    }
    manager->glState().invalidate(); // the raw binds above went around the cache
}

// bind() moves to the next name before binding. With two names the index goes 0 to 1, then 0, then
// 1, so the first bind lands on names()[1].
TEST_F(FramebufferTest, BindsAlternateBetweenNamesStartingWithTheSecond) {
    FramebufferObject two("Two", 32, 16, 1.0f, 2);
    // With a single name, stepping wraps back to index 0 each time. The 0.5 scale makes the real
    // size 16 x 8, which the viewport check further down expects.
    FramebufferObject one("One", 32, 16, 0.5f, 1);
    EXPECT_EQ(two.currentIndex(), 0u);

    two.bind();
    EXPECT_EQ(integer(GL_DRAW_FRAMEBUFFER_BINDING), static_cast<GLint>(two.names()[1]));
    EXPECT_EQ(integer(GL_READ_FRAMEBUFFER_BINDING), static_cast<GLint>(two.names()[1]));
    GLint viewport[4];
    // GL returns x, y, width and height, so entries 2 and 3 are the size that bind() has set.
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 32);
    EXPECT_EQ(viewport[3], 16);
    two.bind();
    EXPECT_EQ(integer(GL_DRAW_FRAMEBUFFER_BINDING), static_cast<GLint>(two.names()[0]));
    two.bind();
    EXPECT_EQ(integer(GL_DRAW_FRAMEBUFFER_BINDING), static_cast<GLint>(two.names()[1]));
    two.unbind();
    EXPECT_EQ(integer(GL_DRAW_FRAMEBUFFER_BINDING), 0);

    for (int i = 0; i < 3; ++i) {
        one.bind();
        EXPECT_EQ(integer(GL_DRAW_FRAMEBUFFER_BINDING), static_cast<GLint>(one.names()[0]));
    }
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 16);
    EXPECT_EQ(viewport[3], 8);
    one.unbind();
}

TEST_F(FramebufferTest, AttachmentsAndCompletenessLines) {
    FramebufferObject fbo("Attachments", 16, 16, 1.0f, 2);
    Engine::test::CaptureStdout out;
    // Neither of the two framebuffers has an attachment yet, but the expected text holds one
    // report, for index 0: the check stops at the first incomplete one.
    EXPECT_FALSE(fbo.check()) << "no attachment: incomplete";
    EXPECT_EQ(out.text(), "Framebuffer completeness in FramebufferObject::impl _check() (index 0) is incomplete!\n"
                          "Error is: " +
                              std::to_string(GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT) + "\n");

    auto* colour = new Texture(16, 16, GL_UNSIGNED_BYTE, GL_RGBA, GL_RGBA8);
    ASSERT_NE(fbo.attatchTexture(colour, GL_COLOR_ATTACHMENT0), nullptr);
    EXPECT_EQ(integer(GL_DRAW_FRAMEBUFFER_BINDING), 0) << "attaching ends with framebuffer 0 bound";
    EXPECT_TRUE(fbo.check());
    // This texture can be a plain local because the refused call returns null and leaves the
    // attachment list as it was.
    Texture second(16, 16, GL_UNSIGNED_BYTE, GL_RGBA, GL_RGBA8);
    EXPECT_EQ(fbo.attatchTexture(&second, GL_COLOR_ATTACHMENT0), nullptr) << "an occupied point";
    EXPECT_EQ(fbo.attachments().size(), 1u);
    EXPECT_EQ(fbo.attachments().at(GL_COLOR_ATTACHMENT0)->address(), colour->address());

    // Draw into it through a bind, then read the colour back from the texture.
    fbo.bind();
    // The clear colour is set through the state cache, so cache and GL stay in step. The bind
    // above is this object's first and so selects the second name; finding red in the texture
    // shows that the attachment reached that framebuffer too.
    manager->glState().setClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    fbo.unbind();
    const auto& pixels = colour->pixels();
    ASSERT_EQ(pixels.size(), 16u * 16u * 4u);
    EXPECT_EQ(pixels[0], 255);
    EXPECT_EQ(pixels[1], 0);
    EXPECT_EQ(pixels[3], 255);
}

// A texture made from an image has pixels of its own and is not a render target. Resizing prints
// the error and leaves the texture at 4 x 4, while the framebuffer object still takes the new size
// of 8.
TEST_F(FramebufferTest, ResizingANonRenderTargetIsRefused) {
    sf::Image image;
    image.create(4, 4, sf::Color::White);
    FramebufferObject fbo("Resize", 4, 4);
    fbo.attatchTexture(new Texture(image, "Pixels", GL_TEXTURE_2D, false, GL_RGBA8), GL_COLOR_ATTACHMENT0);
    Engine::test::CaptureStdout out;
    fbo.resize(8, 8);
    EXPECT_EQ(out.text(), "Error: Non-framebuffer texture cannot be resized. Returning...\n");
    EXPECT_EQ(fbo.width(), 8u);
    // The list hands out a base type, so the cast is needed to reach the texture. It holds because
    // this attachment was made by attatchTexture.
    auto& attached = static_cast<Engine::epriv::FramebufferTexture&>(*fbo.attachments().at(GL_COLOR_ATTACHMENT0));
    EXPECT_EQ(levelWidth(attached.texture()), 4);
    manager->glState().invalidate(); // levelWidth binds around the cache
}

TEST_F(FramebufferTest, StartSelectsTheTargetAndTheChannels) {
    GBuffer gbuffer(32, 32);
    gbuffer.start(GBufferType::Lighting, "RGB", true);
    EXPECT_EQ(integer(GL_DRAW_BUFFER0), GL_COLOR_ATTACHMENT3);
    // The mask is read twice, from GL and from the cache. If the two disagreed, a later mask
    // change could be dropped as needless.
    GLboolean mask[4];
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    EXPECT_TRUE(mask[0] && mask[1] && mask[2]);
    EXPECT_FALSE(mask[3]);
    EXPECT_EQ(manager->glState().colorMask(), (std::array<bool, 4>{true, true, true, false}));

    // Clearing writes red, green and blue of the lighting target only.
    manager->glState().setClearColor(0.25f, 0.5f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    std::vector<float> rgb(32 * 32 * 3);
    // glReadPixels reads from the read buffer, which is chosen separately from the draw buffers,
    // so the lighting attachment has to be named here.
    glReadBuffer(GL_COLOR_ATTACHMENT3);
    glReadPixels(0, 0, 32, 32, GL_RGB, GL_FLOAT, rgb.data());
    EXPECT_NEAR(rgb[0], 0.25f, 1e-3f);
    EXPECT_NEAR(rgb[2], 1.0f, 1e-3f);

    gbuffer.start({GBufferType::Diffuse, GBufferType::Normal, GBufferType::Misc}, "RGBA", true);
    EXPECT_EQ(integer(GL_DRAW_BUFFER0), GL_COLOR_ATTACHMENT0);
    EXPECT_EQ(integer(GL_DRAW_BUFFER2), GL_COLOR_ATTACHMENT2);
    // Passing false selects the small framebuffer. The letter x matches no channel, so alpha alone
    // stays writable.
    gbuffer.start(GBufferType::GodRays, "xA", false);
    EXPECT_EQ(integer(GL_DRAW_FRAMEBUFFER_BINDING), static_cast<GLint>(gbuffer.getSmallFBO()->address()));
    EXPECT_EQ(manager->glState().colorMask(), (std::array<bool, 4>{false, false, false, true}));

    // stop() has to reopen all four channels as well as unbind, since a mask left behind would
    // also limit later clears and draws to the window.
    gbuffer.stop();
    EXPECT_EQ(integer(GL_DRAW_FRAMEBUFFER_BINDING), 0);
    EXPECT_EQ(manager->glState().colorMask(), (std::array<bool, 4>{true, true, true, true}));
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    EXPECT_TRUE(mask[0] && mask[1] && mask[2] && mask[3]);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// After destroy() the size is 0, the framebuffer pointer is null and asking for a texture throws.
// The same object can then be initialised again.
TEST_F(FramebufferTest, DestroyEmptiesTheGBuffer) {
    GBuffer gbuffer(16, 16);
    gbuffer.destroy();
    EXPECT_EQ(gbuffer.width(), 0u);
    EXPECT_EQ(gbuffer.getMainFBO(), nullptr);
    EXPECT_THROW((void)gbuffer.getTexture(GBufferType::Diffuse), std::out_of_range);
    EXPECT_TRUE(gbuffer.init(16, 16));
}

// -------------------------------------------------------------------------------------------------
// Camera uniform buffer
// -------------------------------------------------------------------------------------------------

TEST_F(FramebufferTest, UniformBuffersTakeBindingsFromTheTop) {
    using Engine::UniformBufferObject;
    // These counters are static and shared by all uniform buffers, so they are saved here and put
    // back at the end. The checks in between are EXPECTs, which do not leave the test early and
    // skip the restore.
    const auto savedCount = UniformBufferObject::CUSTOM_UBO_AUTOMATIC_COUNT;
    const auto savedMax = UniformBufferObject::MAX_UBO_BINDINGS;
    UniformBufferObject::CUSTOM_UBO_AUTOMATIC_COUNT = 0;
    // With the limit at 0, the first buffer built has to fetch it from GL again, which the check
    // on MAX_UBO_BINDINGS confirms.
    UniformBufferObject::MAX_UBO_BINDINGS = 0;
    {
        // Bindings count down from the top: the first buffer gets max - 1 and the second max - 2.
        // The enclosing block destroys the buffers before the counters are restored.
        UniformBufferObject first("Camera", UniformBufferObject::CAMERA_BLOCK_SIZE);
        const GLint max = integer(GL_MAX_UNIFORM_BUFFER_BINDINGS);
        EXPECT_EQ(UniformBufferObject::MAX_UBO_BINDINGS, max);
        EXPECT_EQ(first.bindingIndex(), max - 1);
        UniformBufferObject second("Other", 16);
        EXPECT_EQ(second.bindingIndex(), max - 2);
        GLint size = 0;
        glBindBuffer(GL_UNIFORM_BUFFER, first.address());
        glGetBufferParameteriv(GL_UNIFORM_BUFFER, GL_BUFFER_SIZE, &size);
        EXPECT_EQ(size, 432);
        GLint bound = 0;
        glGetIntegeri_v(GL_UNIFORM_BUFFER_BINDING, static_cast<GLuint>(max - 1), &bound);
        EXPECT_EQ(bound, static_cast<GLint>(first.address()));

        // 108 floats of 4 bytes fill the 432-byte block exactly, and element 96 starts at byte 96
        // * 4 = 384.
        std::array<float, 108> staging{};
        staging[96] = 7.0f; // CameraInfo1.x at byte 384
        first.update(staging.data());
        float readBack = 0.0f;
        glBindBuffer(GL_UNIFORM_BUFFER, first.address());
        glGetBufferSubData(GL_UNIFORM_BUFFER, 384, 4, &readBack);
        EXPECT_EQ(readBack, 7.0f);

        // Pretends that all bindings are taken. The next buffer then prints the warning and keeps
        // binding index 0.
        UniformBufferObject::CUSTOM_UBO_AUTOMATIC_COUNT = static_cast<std::uint32_t>(max);
        Engine::test::CaptureStdout out;
        UniformBufferObject tooMany("TooMany", 16);
        EXPECT_EQ(out.text(), "Warning: Max UBO Limit reached!\n");
        EXPECT_EQ(tooMany.bindingIndex(), 0);
    }
    UniformBufferObject::CUSTOM_UBO_AUTOMATIC_COUNT = savedCount;
    UniformBufferObject::MAX_UBO_BINDINGS = savedMax;
    manager->glState().invalidate();
}

// -------------------------------------------------------------------------------------------------
// Screen-covering meshes
// -------------------------------------------------------------------------------------------------

const char* const kScreenVertex = "\nlayout (location = 0) in vec3 position;\nlayout (location = 1) in vec2 uv;\n"
                                  "varying vec2 texcoords;\n"
                                  "void main(){ texcoords = uv; gl_Position = vec4(position, 1.0); }";
// Writes uv into red and green and 1 into alpha, so one read-back shows both where the mesh drew
// and which uv it had there.
const char* const kScreenFragment = "\nvarying vec2 texcoords;\n"
                                    "void main(){ gl_FragColor = vec4(texcoords, 1.0, 1.0); }";

/// Draws `mesh` into a 32 x 32 target and returns its RGBA bytes.
template <class Mesh> std::vector<std::uint8_t> drawToTarget(Mesh& mesh) {
    FramebufferObject fbo("Screen", 32, 32);
    auto* colour = new Texture(32, 32, GL_UNSIGNED_BYTE, GL_RGBA, GL_RGBA8);
    fbo.attatchTexture(colour, GL_COLOR_ATTACHMENT0);
    Engine::Shader vertex(kScreenVertex, Engine::ShaderType::Vertex);
    Engine::Shader fragment(kScreenFragment, Engine::ShaderType::Fragment);
    Engine::ShaderP program("Screen", vertex, fragment);
    fbo.bind();
    // Clearing alpha to 0 means that a pixel with alpha 255 must have been drawn by the mesh.
    Engine::epriv::Core::renderManager->glState().setClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    program.bind();
    mesh.render();
    program.unbind();
    fbo.unbind();
    // The bytes are copied into the returned vector before the framebuffer and the other locals
    // are destroyed.
    return colour->pixels();
}

TEST_F(FramebufferTest, FullscreenTriangleCoversTheTargetWithUvZeroToOne) {
    Engine::epriv::FullscreenTriangle triangle;
    ASSERT_EQ(triangle.indices().size(), 3u);
    EXPECT_NE(triangle.vertexArray(), 0u);
    const auto pixels = drawToTarget(triangle);
    ASSERT_EQ(pixels.size(), 32u * 32u * 4u);
    // Pixels lie row by row with four bytes each. The cast to int lets the tolerance checks
    // subtract without wrapping and print numbers instead of characters.
    const auto at = [&pixels](int x, int y, int c) { return static_cast<int>(pixels[(y * 32 + x) * 4 + c]); };
    // Every pixel is drawn; uv runs from about 0 at the first pixel to about 1 at the last.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) ASSERT_EQ(at(x, y, 3), 255) << x << "," << y;
    // uv is sampled at pixel centres: 0.5 / 32 * 255 is about 4 at the first pixel, and 31.5 / 32
    // * 255 is about 251 at the last.
    EXPECT_NEAR(at(0, 0, 0), 4, 4);
    EXPECT_NEAR(at(31, 0, 0), 251, 4);
    EXPECT_NEAR(at(0, 31, 1), 251, 4);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Sends the event by hand, without a real change of window. Vertex arrays are not shared between
// GL contexts, so they have to be built anew when the context is replaced.
TEST_F(FramebufferTest, ContextRecreationRebuildsBufferAndVertexArray) {
    const Engine::Event recreated(Engine::EventType::WindowFullscreenChanged);
    Engine::UniformBufferObject camera("Camera", Engine::UniformBufferObject::CAMERA_BLOCK_SIZE);
    camera.onEvent(recreated);
    ASSERT_NE(camera.address(), 0u);
    GLint bound = 0;
    glGetIntegeri_v(GL_UNIFORM_BUFFER_BINDING, static_cast<GLuint>(camera.bindingIndex()), &bound);
    EXPECT_EQ(bound, static_cast<GLint>(camera.address()));
    GLint size = 0;
    // This query looks at whatever is bound to the uniform buffer target, so it relies on the
    // rebuild leaving the new buffer bound there.
    glGetBufferParameteriv(GL_UNIFORM_BUFFER, GL_BUFFER_SIZE, &size);
    EXPECT_EQ(size, 432);

    Engine::epriv::FullscreenTriangle triangle;
    triangle.onEvent(recreated);
    EXPECT_NE(triangle.vertexArray(), 0u);
    const auto pixels = drawToTarget(triangle);
    EXPECT_EQ(pixels[3], 255) << "the rebuilt vertex array still draws";
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(FramebufferTest, FullscreenQuadCoversTheTarget) {
    Engine::epriv::FullscreenQuad quad;
    ASSERT_EQ(quad.indices().size(), 4u);
    const auto pixels = drawToTarget(quad);
    // Alpha is checked at every pixel, so a gap along the seam between the quad's two halves would
    // show.
    for (int p = 0; p < 32 * 32; ++p) ASSERT_EQ(pixels[p * 4 + 3], 255) << p;
    // Red of the last pixel, at byte (31 * 32 + 31) * 4 = 4092, where u is close to 1.
    EXPECT_NEAR(pixels[(31 * 32 + 31) * 4 + 0], 251, 4);
}

} // namespace
