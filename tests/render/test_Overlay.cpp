// The 2D overlay on llvmpipe, read back from a 64 x 64 offscreen target with the frame's overlay
// state (depth test and writes, GL_LEQUAL, depth clamp, back-face culling, blending
// GL_SRC_ALPHA / GL_ONE_MINUS_SRC_ALPHA): text layout over lines, depth order of overlapping
// items, the pixel size of rectangles, queues gone after clearing, empty texts, characters the
// font lacks, fonts without 'X' and texts beyond the 16-bit index limit.
//
// Tolerances: colours within 2/255 per channel of the expected value; positions exact to the
// pixel (every edge lies on a pixel boundary, so pixel centres are never on an edge).

#include "RenderFixture.h"

#include "core/EventManager.h"
#include "render/Renderer.h"
#include "render/passes/OverlayPass.h"
#include "render/passes/TextLayout.h"
#include "resources/Font.h"
#include "resources/FontTestSupport.h"
#include "resources/Mesh.h"
#include "resources/ResourceManager.h"
#include "resources/Texture.h"
#include "resources/VertexData.h"
#include "support/CaptureStdout.h"

#include <SFML/Graphics/Image.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

using Engine::epriv::BuiltinMesh;
using Engine::epriv::GLCapability;
using Engine::epriv::OverlayPass;
using Engine::epriv::RendererProgram;

namespace {

constexpr int SIZE = 64;
using RGBA = std::array<int, 4>;
constexpr RGBA BLACK{0, 0, 0, 255};
constexpr RGBA RED{255, 0, 0, 255};
constexpr RGBA MAGENTA{255, 0, 255, 255};
constexpr RGBA GREEN{0, 255, 0, 255};
constexpr RGBA BLUE{0, 0, 255, 255};
constexpr int TOLERANCE = 2;

bool near(const RGBA& a, const RGBA& b) {
    for (int i = 0; i < 4; ++i)
        if (std::abs(a[i] - b[i]) > TOLERANCE) return false;
    return true;
}

/// The target read back, rows from the bottom, so that (x, y) are overlay coordinates.
struct Pixels {
    std::vector<std::uint8_t> bytes;

    [[nodiscard]] RGBA at(int x, int y) const {
        const std::size_t i = (static_cast<std::size_t>(y) * SIZE + static_cast<std::size_t>(x)) * 4;
        return {bytes[i], bytes[i + 1], bytes[i + 2], bytes[i + 3]};
    }
    [[nodiscard]] int count(const RGBA& color) const {
        int n = 0;
        for (int y = 0; y < SIZE; ++y)
            for (int x = 0; x < SIZE; ++x) n += near(at(x, y), color) ? 1 : 0;
        return n;
    }
    /// Pixels that are not the background.
    [[nodiscard]] int drawn() const { return SIZE * SIZE - count(BLACK); }
    /// Every pixel of [x0, x1) x [y0, y1) is `color`.
    [[nodiscard]] ::testing::AssertionResult filled(int x0, int y0, int x1, int y1, const RGBA& color) const {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (!near(at(x, y), color)) {
                    const RGBA p = at(x, y);
                    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is (" << p[0] << ", "
                                                         << p[1] << ", " << p[2] << ", " << p[3] << ")";
                }
        return ::testing::AssertionSuccess();
    }
    /// The smallest rectangle [x0, x1) x [y0, y1) holding every pixel of `color`, or with
    /// `drawnOnly` every pixel that is not the background, inside [fromX, toX).
    [[nodiscard]] std::array<int, 4> bounds(const RGBA& color, bool drawnOnly = false, int fromX = 0,
                                            int toX = SIZE) const {
        std::array<int, 4> b{SIZE, SIZE, 0, 0};
        for (int y = 0; y < SIZE; ++y)
            for (int x = fromX; x < toX; ++x)
                if (drawnOnly ? !near(at(x, y), BLACK) : near(at(x, y), color))
                    b = {std::min(b[0], x), std::min(b[1], y), std::max(b[2], x + 1), std::max(b[3], y + 1)};
        return b;
    }
};

/// A colour and depth target of SIZE x SIZE; frees its GL names even when a test fails.
class OffscreenTarget {
public:
    explicit OffscreenTarget(Engine::epriv::RenderManager& renderManager) : manager(renderManager) {
        glGenFramebuffers(1, &fbo);
        manager.bindFramebuffer(fbo);
        for (GLuint* rbo : {&color, &depth}) glGenRenderbuffers(1, rbo);
        manager.bindRenderbuffer(color);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, SIZE, SIZE);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
        manager.bindRenderbuffer(depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, SIZE, SIZE);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
        complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    ~OffscreenTarget() {
        manager.glState().deleteRenderbuffer(color);
        manager.glState().deleteRenderbuffer(depth);
        manager.glState().deleteFramebuffer(fbo);
    }
    OffscreenTarget(const OffscreenTarget&) = delete; // owns GL names
    OffscreenTarget& operator=(const OffscreenTarget&) = delete;

    /// Binds the target with the frame's overlay state and clears colour to black and depth.
    void begin() {
        auto& cache = manager.glState();
        manager.bindFramebuffer(fbo);
        cache.setViewport(0, 0, SIZE, SIZE);
        cache.setColorMask(true, true, true, true);
        cache.setClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        cache.enable(GLCapability::DepthTest);
        cache.enable(GLCapability::DepthMask);
        cache.enable(GLCapability::DepthClamp);
        cache.enable(GLCapability::CullFace);
        cache.setCullFront(false);
        cache.setDepthFunc(GL_LEQUAL);
        cache.disable(GLCapability::StencilTest);
        cache.enableBlend(0);
        cache.setBlendEquation(GL_FUNC_ADD);
        cache.setBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    [[nodiscard]] Pixels read() {
        manager.bindFramebuffer(fbo);
        Pixels p;
        p.bytes.assign(static_cast<std::size_t>(SIZE) * SIZE * 4, 0);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, SIZE, SIZE, GL_RGBA, GL_UNSIGNED_BYTE, p.bytes.data());
        return p;
    }

    bool complete = false;

private:
    Engine::epriv::RenderManager& manager;
    GLuint fbo = 0;
    GLuint color = 0;
    GLuint depth = 0;
};

// The test font: four 8 x 8 glyphs side by side on a 32 x 8 page, each advancing 10, so lines
// are 8 + 7 = 15 apart. 'A' is red over magenta (top half red), 'B' green, 'C' blue, 'X' white.
const char* const kDescription = "info face=\"Blocks\" size=8\r\n"
                                 "common lineHeight=10 base=8 scaleW=32 scaleH=8 pages=1\r\n"
                                 "page id=0 file=\"blocks.png\"\r\n"
                                 "chars count=4\r\n"
                                 "char id=65 x=0 y=0 width=8 height=8 xoffset=0 yoffset=0 xadvance=10 page=0 chnl=15\r\n"
                                 "char id=66 x=8 y=0 width=8 height=8 xoffset=0 yoffset=0 xadvance=10 page=0 chnl=15\r\n"
                                 "char id=67 x=16 y=0 width=8 height=8 xoffset=0 yoffset=0 xadvance=10 page=0 chnl=15\r\n"
                                 "char id=88 x=24 y=0 width=8 height=8 xoffset=0 yoffset=0 xadvance=10 page=0 chnl=15\r\n";

void paintBlocks(sf::Image& page) {
    Engine::test::fillRect(page, 0, 0, 8, 4, sf::Color::Red);
    Engine::test::fillRect(page, 0, 4, 8, 4, sf::Color::Magenta);
    Engine::test::fillRect(page, 8, 0, 8, 8, sf::Color::Green);
    Engine::test::fillRect(page, 16, 0, 8, 8, sf::Color::Blue);
    Engine::test::fillRect(page, 24, 0, 8, 8, sf::Color::White);
}

/// One renderer set up for the whole suite (set-up takes seconds on llvmpipe) and the fonts.
class OverlayTest : public Engine::test::GLTest {
protected:
    static void SetUpTestSuite() {
        if (!Engine::test::ensureGLContext()) return;
        Engine::test::CaptureStdout quiet;
        events = new Engine::epriv::EventManager();
        resources = new Engine::ResourceManager();
        manager = new Engine::epriv::RenderManager(SIZE, SIZE);
        manager->onContextCreated(SIZE, SIZE);
        manager->renderer().init();
        folder = new Engine::test::FontFolder();
        folder->writePage("blocks.png", 32, 8, paintBlocks);
        blocks = new Engine::Font(folder->write("blocks.fnt", kDescription));
        // The same page without 'X'.
        const std::string noX(kDescription, std::string(kDescription).find("char id=88"));
        folder->writePage("nox.png", 32, 8, paintBlocks);
        withoutX = new Engine::Font(folder->write("nox.fnt", noX));
    }
    static void TearDownTestSuite() {
        {
            Engine::test::CaptureStdout quiet;
            delete withoutX;
            delete blocks;
            delete manager; // the renderer's teardown, with the context still current
            delete resources;
            delete events;
            delete folder;
        }
        withoutX = blocks = nullptr;
        manager = nullptr;
        resources = nullptr;
        events = nullptr;
        folder = nullptr;
    }
    void SetUp() override {
        GLTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_NE(manager, nullptr);
        ASSERT_TRUE(blocks->isLoaded());
        target = std::make_unique<OffscreenTarget>(*manager);
        ASSERT_TRUE(target->complete);
        overlay = std::make_unique<OverlayPass>(*manager);
        while (glGetError() != GL_NO_ERROR) {}
        target->begin();
    }
    void TearDown() override {
        overlay.reset();
        target.reset();
    }

    /// The frame's overlay step: rectangles, then texts, with the renderer's program, meshes
    /// and projection.
    Pixels draw() {
        auto& r = manager->renderer();
        overlay->drawTextures(*r.program(RendererProgram::DeferredHUD), *r.builtinMesh(BuiltinMesh::Plane),
                              r.overlayProjection());
        overlay->drawTexts(*r.program(RendererProgram::DeferredHUD), *r.builtinMesh(BuiltinMesh::FontPlane),
                           r.overlayProjection());
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        return target->read();
    }
    void text(Engine::Font& font, const std::string& s, glm::vec2 position, float depth = 0.0f,
              glm::vec4 color = glm::vec4(1.0f)) {
        overlay->queueText(font, s, position, color, glm::vec2(1.0f), 0.0f, depth);
    }
    void rect(glm::vec2 position, glm::vec2 scale, glm::vec4 color, float depth = 0.0f, float angle = 0.0f,
              Engine::Texture* texture = nullptr) {
        overlay->queueTexture(texture, position, color, scale, angle, depth);
    }

    static inline Engine::epriv::EventManager* events = nullptr;
    static inline Engine::ResourceManager* resources = nullptr;
    static inline Engine::epriv::RenderManager* manager = nullptr;
    static inline Engine::test::FontFolder* folder = nullptr;
    static inline Engine::Font* blocks = nullptr;
    static inline Engine::Font* withoutX = nullptr;
    std::unique_ptr<OffscreenTarget> target;
    std::unique_ptr<OverlayPass> overlay;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Text layout
// ---------------------------------------------------------------------------------------------

TEST_F(OverlayTest, TextRunsRightAndALineBreakStartsBelowAtTheLeft) {
    text(*blocks, "AB\nC", {10, 50});
    const Pixels p = draw();
    // A hangs below the pen: x [10, 18), y [42, 50), its page's top half (red) on top.
    EXPECT_TRUE(p.filled(10, 46, 18, 50, RED));
    EXPECT_TRUE(p.filled(10, 42, 18, 46, MAGENTA));
    EXPECT_TRUE(p.filled(20, 42, 28, 50, GREEN)); // B one advance (10) to the right
    EXPECT_TRUE(p.filled(10, 27, 18, 35, BLUE));  // C at x = 0 of the pen, one line (8 + 7) lower
    EXPECT_EQ(p.drawn(), 3 * 64) << "nothing but the three glyphs";
}

TEST_F(OverlayTest, TextScaleAndRotationApplyAboutThePosition) {
    overlay->queueText(*blocks, "B", {10, 50}, glm::vec4(1.0f), {2.0f, 0.5f}, 0.0f, 0.0f);
    overlay->queueText(*blocks, "C", {40, 10}, glm::vec4(1.0f), {1.0f, 1.0f}, std::numbers::pi_v<float> / 2, 0.0f);
    const Pixels p = draw();
    // Twice as wide, half as high. Stretched, the outermost columns also sample the page's
    // neighbouring texels (linear filtering), so only the inner ones are checked for colour.
    EXPECT_EQ(p.bounds(GREEN, true, 0, 32), (std::array<int, 4>{10, 46, 26, 50}));
    EXPECT_TRUE(p.filled(11, 46, 25, 50, GREEN));
    // A quarter turn counter-clockwise: the glyph's top edge now faces left, its width goes up.
    EXPECT_EQ(p.bounds(BLUE), (std::array<int, 4>{40, 10, 48, 18}));
    EXPECT_EQ(p.drawn(), 16 * 4 + 64);
}

TEST_F(OverlayTest, ACharacterWithoutAGlyphIsSkipped) {
    text(*blocks, "A?\tB", {10, 50});
    const Pixels p = draw();
    EXPECT_TRUE(p.filled(10, 46, 18, 50, RED));
    EXPECT_TRUE(p.filled(20, 42, 28, 50, GREEN)); // right after A: the two bytes took no room
    EXPECT_EQ(p.drawn(), 2 * 64);
}

TEST_F(OverlayTest, AFontWithoutXSpacesLinesByTheFallbackHeight) {
    ASSERT_EQ(withoutX->glyph('X'), nullptr);
    text(*withoutX, "A\nB", {10, 50});
    const Pixels p = draw();
    const int down = static_cast<int>(Engine::epriv::FALLBACK_LINE_HEIGHT);
    EXPECT_TRUE(p.filled(10, 46, 18, 50, RED));
    EXPECT_TRUE(p.filled(10, 42 - down, 18, 50 - down, GREEN));
    EXPECT_EQ(p.drawn(), 2 * 64);
}

TEST_F(OverlayTest, AnEmptyTextDrawsNothing) {
    text(*blocks, "", {10, 50});
    text(*blocks, std::string(1, '\0') + "\n\n", {10, 50});
    const Pixels p = draw();
    EXPECT_EQ(p.drawn(), 0);
    EXPECT_TRUE(overlay->textIndices().empty());
    EXPECT_TRUE(manager->renderer().builtinMesh(BuiltinMesh::FontPlane)->getVertexData()->indices.empty());
}

TEST_F(OverlayTest, ATextBeyondTheIndexLimitIsCutNotWrapped) {
    // The first glyph of a line too long for 16-bit indices, then a second line that is cut.
    text(*blocks, std::string(Engine::epriv::MAX_TEXT_GLYPHS, 'B') + "\nC", {10, 50});
    const Pixels p = draw();
    EXPECT_TRUE(p.filled(10, 42, 18, 50, GREEN));
    EXPECT_TRUE(p.filled(20, 42, 28, 50, GREEN));
    EXPECT_EQ(p.count(BLUE), 0) << "the cut line is not drawn";
    const auto& indices = manager->renderer().builtinMesh(BuiltinMesh::FontPlane)->getVertexData()->indices;
    ASSERT_EQ(indices.size(), 6 * Engine::epriv::MAX_TEXT_GLYPHS);
    EXPECT_EQ(*std::max_element(indices.begin(), indices.end()), 65535);
    EXPECT_EQ(indices.back(), 65532); // the last quad's own corners, not wrapped to 0
}

// ---------------------------------------------------------------------------------------------
// Depth order
// ---------------------------------------------------------------------------------------------

namespace {

struct Item {
    bool isText;
    float depth;
};
struct DepthCase {
    const char* name;
    Item first;
    Item second;
    RGBA expected; // rectangles are blue, the text "A" shows red where they overlap
};

const DepthCase kDepthCases[] = {
    {"rectangles 0 then 5: the front one first", {false, 0.0f}, {false, 5.0f}, BLUE},
    {"rectangles 5 then 0: the front one last", {false, 5.0f}, {false, 0.0f}, GREEN},
    {"rectangles at equal depth: the later one", {false, 2.0f}, {false, 2.0f}, GREEN},
    {"text behind a rectangle, drawn after it", {false, 0.0f}, {true, 5.0f}, BLUE},
    {"text in front of a rectangle", {false, 5.0f}, {true, 0.0f}, RED},
    {"text and rectangle at equal depth: texts come last", {true, 1.0f}, {false, 1.0f}, RED},
};

} // namespace

TEST_F(OverlayTest, DepthZeroIsInFrontWhateverTheOrderAndEqualDepthsGoToTheLater) {
    for (const DepthCase& c : kDepthCases) {
        SCOPED_TRACE(c.name);
        overlay->clear();
        target->begin();
        // Rectangles: the first blue, the second green, both over A's top half (x [10, 18),
        // y [46, 50)).
        const glm::vec4 rectColors[2] = {{0, 0, 1, 1}, {0, 1, 0, 1}};
        int rectangles = 0;
        for (const Item& item : {c.first, c.second}) {
            if (item.isText) text(*blocks, "A", {10, 50}, item.depth);
            else rect({14, 48}, {8, 4}, rectColors[rectangles++], item.depth);
        }
        const Pixels p = draw();
        EXPECT_TRUE(p.filled(10, 46, 18, 50, c.expected));
    }
}

// ---------------------------------------------------------------------------------------------
// Rectangles
// ---------------------------------------------------------------------------------------------

namespace {

struct RectCase {
    const char* name;
    glm::vec2 position;
    glm::vec2 scale;
    float angle;
    bool textured; // a 4 x 2 white texture: the rectangle is that size times the scale
    std::array<int, 4> bounds;
};

const RectCase kRectCases[] = {
    {"plain", {32, 32}, {10, 6}, 0.0f, false, {27, 29, 37, 35}},
    {"plain, a quarter turn", {32, 32}, {10, 6}, std::numbers::pi_v<float> / 2, false, {29, 27, 35, 37}},
    {"plain, odd size at a half pixel", {20.5f, 40.5f}, {3, 5}, 0.0f, false, {19, 38, 22, 43}},
    {"textured", {32, 32}, {2, 3}, 0.0f, true, {28, 29, 36, 35}},
};

} // namespace

TEST_F(OverlayTest, ARectangleCoversScaleTimesTextureSizePixels) {
    sf::Image white;
    white.create(4, 2, sf::Color::White);
    Engine::Texture texture(white, "white4x2", GL_TEXTURE_2D, false, GL_RGBA8);
    const RGBA color{51, 153, 255, 255};
    for (const RectCase& c : kRectCases) {
        SCOPED_TRACE(c.name);
        overlay->clear();
        target->begin();
        rect(c.position, c.scale, glm::vec4(0.2f, 0.6f, 1.0f, 1.0f), 0.5f, c.angle, c.textured ? &texture : nullptr);
        const Pixels p = draw();
        const auto& b = c.bounds;
        EXPECT_EQ(p.bounds(color), b);
        EXPECT_EQ(p.count(color), (b[2] - b[0]) * (b[3] - b[1]));
        EXPECT_EQ(p.drawn(), p.count(color));
    }
}

// ---------------------------------------------------------------------------------------------
// Queues
// ---------------------------------------------------------------------------------------------

TEST_F(OverlayTest, ClearedRequestsAreGoneAndTheirStorageReleased) {
    text(*blocks, "AB", {10, 50});
    rect({32, 20}, {6, 6}, glm::vec4(1.0f));
    ASSERT_EQ(overlay->textQueue().size(), 1u);
    ASSERT_EQ(overlay->textureQueue().size(), 1u);
    EXPECT_EQ(draw().drawn(), 2 * 64 + 36) << "drawn while queued";
    EXPECT_EQ(overlay->textQueue().size(), 1u) << "drawing keeps the queue until it is cleared";

    overlay->clear();
    EXPECT_TRUE(overlay->textQueue().empty());
    EXPECT_TRUE(overlay->textureQueue().empty());
    EXPECT_EQ(overlay->textQueue().capacity(), 0u);
    EXPECT_EQ(overlay->textureQueue().capacity(), 0u);
    target->begin();
    EXPECT_EQ(draw().drawn(), 0) << "the next frame draws nothing";
}

TEST_F(OverlayTest, EndOfFrameEmptiesTheQueuesButKeepsTheirStorageForTheNextFrame) {
    text(*blocks, "A text longer than any short-string buffer", {10, 50});
    rect({32, 20}, {6, 6}, glm::vec4(1.0f));
    overlay->endFrame();
    EXPECT_TRUE(overlay->textQueue().empty());
    EXPECT_TRUE(overlay->textureQueue().empty());
    EXPECT_GE(overlay->textQueue().capacity(), 1u);
    EXPECT_GE(overlay->textureQueue().capacity(), 1u);
    target->begin();
    EXPECT_EQ(draw().drawn(), 0) << "the ended frame's requests are not drawn again";

    // The next frame's text reuses the buffer of the last one and is its own text, not that one.
    text(*blocks, "AB", {10, 50});
    ASSERT_EQ(overlay->textQueue().size(), 1u);
    EXPECT_EQ(overlay->textQueue().front().text, "AB");
    EXPECT_GE(overlay->textQueue().front().text.capacity(), std::string("A text longer than any short-string buffer").size());
    target->begin();
    EXPECT_EQ(draw().drawn(), 2 * 64) << "two glyphs of 8 x 8 pixels";
}
