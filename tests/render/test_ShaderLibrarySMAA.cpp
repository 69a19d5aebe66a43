// The three SMAA passes run end to end on llvmpipe with the generated area and search tables:
// an image without edges comes out unchanged, and aliased lines of several directions (shallow,
// steep, rising, falling, diagonal) come out closer to their ideal coverage than the aliased
// input. A search or blend that went the wrong vertical way would make them worse, not better.

#include "render/SMAATables.h"
#include "render/shaders/ShaderLibrary.h"
#include "test_ShaderLibrarySupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace Engine::test::shaderlib;
namespace shaders = Engine::epriv::shaders;
namespace smaa = Engine::epriv::smaa;
using shaders::BuiltinShader;

namespace {

constexpr int SIZE = 96;

GLName makeByteTexture(int width, int height, GLint internalFormat, GLenum format,
                       const std::vector<std::uint8_t>& bytes) {
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, width, height, 0, format, GL_UNSIGNED_BYTE,
                 bytes.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
    glBindTexture(GL_TEXTURE_2D, 0);
    return GLName(name, deleteTexture);
}

struct SMAAResult {
    std::vector<float> edges;
    std::vector<float> weights;
    std::vector<float> output;
};

class SMAAPasses : public Engine::test::GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        if (HasFatalFailure()) return;
        edgeProgram = buildProgram(shaders::assembleShader(BuiltinShader::SMAAEdgeVertex),
                                   shaders::assembleShader(BuiltinShader::SMAAEdgeFragment));
        weightProgram =
            buildProgram(shaders::assembleShader(BuiltinShader::SMAABlendingWeightVertex),
                         shaders::assembleShader(BuiltinShader::SMAABlendingWeightFragment));
        blendProgram =
            buildProgram(shaders::assembleShader(BuiltinShader::SMAANeighborhoodBlendingVertex),
                         shaders::assembleShader(BuiltinShader::SMAANeighborhoodBlendingFragment));
        areaTex = makeByteTexture(smaa::AREATEX_WIDTH, smaa::AREATEX_HEIGHT, GL_RG8, GL_RG,
                                  smaa::generateAreaTexture());
        searchTex = makeByteTexture(smaa::SEARCHTEX_WIDTH, smaa::SEARCHTEX_HEIGHT, GL_R8, GL_RED,
                                    smaa::generateSearchTexture());
    }

    // The renderer's default settings (threshold 0.05, 32 search steps, 16 diagonal steps,
    // corner rounding 25).
    SMAAResult run(const std::vector<float>& image) {
        SMAAResult r;
        GLName source = makeFloatTexture(SIZE, SIZE, image, GL_LINEAR);
        GLName edges = makeFloatTexture(SIZE, SIZE, {}, GL_LINEAR);
        GLName weights = makeFloatTexture(SIZE, SIZE, {}, GL_LINEAR);
        GLName output = makeFloatTexture(SIZE, SIZE, {});
        const auto pixelSize = [](GLuint p) {
            glUniform4f(glGetUniformLocation(p, "SMAA_PIXEL_SIZE"), 1.0f / SIZE, 1.0f / SIZE,
                        float(SIZE), float(SIZE));
        };
        r.edges = renderFullscreenInto(
            edges.get(), edgeProgram.get(), SIZE, SIZE,
            {{0, "textureMap", source.get()}, {1, "texturePredication", source.get()}},
            [&](GLuint p) {
                pixelSize(p);
                glUniform4f(glGetUniformLocation(p, "SMAAInfo1Floats"), 0.05f, 0.005f, 2.0f, 0.01f);
                glUniform2f(glGetUniformLocation(p, "SMAAInfo1FloatsA"), 2.0f, 0.4f);
                glUniform1i(glGetUniformLocation(p, "SMAA_PREDICATION"), 0);
            });
        r.weights = renderFullscreenInto(
            weights.get(), weightProgram.get(), SIZE, SIZE,
            {{0, "edge_tex", edges.get()},
             {1, "area_tex", areaTex.get()},
             {2, "search_tex", searchTex.get()}},
            [&](GLuint p) {
                pixelSize(p);
                glUniform1i(glGetUniformLocation(p, "SMAA_MAX_SEARCH_STEPS"), 32);
                glUniform4i(glGetUniformLocation(p, "SMAAInfo2Ints"), 16, 16, 20, 25);
                glUniform4f(glGetUniformLocation(p, "SMAAInfo2Floats"), 1.0f / 160.0f,
                            1.0f / 560.0f, 1.0f / 7.0f, 0.25f);
            });
        r.output =
            renderFullscreenInto(output.get(), blendProgram.get(), SIZE, SIZE,
                                 {{0, "textureMap", source.get()}, {1, "blend_tex", weights.get()}},
                                 [&](GLuint p) { pixelSize(p); });
        return r;
    }

    GLName edgeProgram;
    GLName weightProgram;
    GLName blendProgram;
    GLName areaTex;
    GLName searchTex;
};

// A white half-plane {inside(x, y)} on black, in pixel units with y up (texture row 0 at the
// bottom): the aliased image takes the pixel centre, the ideal one the covered fraction.
struct Shape {
    const char* name;
    double a, b, c; // inside when a x + b y + c > 0
};

double coverage(const Shape& s, int px, int py, int samples) {
    int inside = 0;
    for (int i = 0; i < samples; ++i) {
        for (int j = 0; j < samples; ++j) {
            const double x = px + (i + 0.5) / samples;
            const double y = py + (j + 0.5) / samples;
            if (s.a * x + s.b * y + s.c > 0.0) ++inside;
        }
    }
    return double(inside) / double(samples * samples);
}

std::vector<float> image(const Shape& s, bool ideal) {
    std::vector<float> texels;
    for (int y = 0; y < SIZE; ++y) {
        for (int x = 0; x < SIZE; ++x) {
            const float v = float(ideal ? coverage(s, x, y, 32) : coverage(s, x, y, 1));
            texels.insert(texels.end(), {v, v, v, 1.0f});
        }
    }
    return texels;
}

// Mean absolute difference from the ideal image over the inner pixels (away from the image
// border, where the line ends), counting only pixels the ideal image has partly covered.
double edgeError(const std::vector<float>& got, const std::vector<float>& ideal) {
    double sum = 0.0;
    int count = 0;
    for (int y = 6; y < SIZE - 6; ++y) {
        for (int x = 6; x < SIZE - 6; ++x) {
            const std::size_t at = std::size_t((y * SIZE + x) * 4);
            if (ideal[at] <= 0.0f || ideal[at] >= 1.0f) continue;
            sum += std::abs(double(got[at]) - double(ideal[at]));
            ++count;
        }
    }
    return count > 0 ? sum / count : 0.0;
}

} // namespace

TEST_F(SMAAPasses, AnImageWithoutEdgesPassesUnchanged) {
    std::vector<float> flat;
    for (int i = 0; i < SIZE * SIZE; ++i) flat.insert(flat.end(), {0.25f, 0.5f, 0.75f, 1.0f});
    const SMAAResult r = run(flat);
    for (std::size_t i = 0; i < flat.size(); ++i) {
        ASSERT_EQ(r.edges[i], 0.0f) << "edge texel " << i / 4;
        ASSERT_EQ(r.weights[i], 0.0f) << "weight texel " << i / 4;
        ASSERT_EQ(r.output[i], flat[i]) << "output texel " << i / 4;
    }
}

// Edges that are not 45 degrees: SMAA reconstructs the line from the staircase and should land
// well closer to the true coverage than the aliased input.
TEST_F(SMAAPasses, AliasedLinesMoveTowardsTheirCoverage) {
    const Shape shapes[] = {
        {"shallow rising (horizontal edges)", -1.0, 8.0, -8.0 * 20.3},
        {"shallow falling", 1.0, 8.0, -8.0 * 26.7},
        {"steep rising (vertical edges)", -8.0, 1.0, 8.0 * 21.3},
        {"steep falling", 8.0, 1.0, -8.0 * 26.1},
        {"slope one third", -1.0, 3.0, -3.0 * 12.2},
    };
    for (const Shape& s : shapes) {
        SCOPED_TRACE(s.name);
        const std::vector<float> aliased = image(s, false);
        const std::vector<float> ideal = image(s, true);
        const SMAAResult r = run(aliased);
        const double before = edgeError(aliased, ideal);
        const double after = edgeError(r.output, ideal);
        EXPECT_GT(before, 0.1);
        EXPECT_LT(after, before * 0.6) << "error before " << before << ", after " << after;
        // Far from the line nothing changes.
        for (int y = 0; y < SIZE; ++y) {
            for (int x = 0; x < SIZE; ++x) {
                const std::size_t at = std::size_t((y * SIZE + x) * 4);
                const double distance =
                    std::abs(s.a * (x + 0.5) + s.b * (y + 0.5) + s.c) / std::hypot(s.a, s.b);
                if (distance > 3.0) {
                    ASSERT_EQ(r.output[at], aliased[at]) << "pixel " << x << ", " << y;
                }
            }
        }
    }
}

// A 45-degree staircase is ambiguous; SMAA's diagonal patterns average the two candidate lines,
// so every step blends the same way: the same grey on all dark step pixels, the same on all
// light ones, and the light and dark values summing to one.
TEST_F(SMAAPasses, DiagonalStaircasesBlendEvenly) {
    const Shape shapes[] = {
        {"diagonal rising", -1.0, 1.0, 0.3},
        {"diagonal falling", 1.0, 1.0, -(SIZE - 0.3)},
    };
    for (const Shape& s : shapes) {
        SCOPED_TRACE(s.name);
        const std::vector<float> aliased = image(s, false);
        const SMAAResult r = run(aliased);
        std::vector<float> dark;
        std::vector<float> light;
        // Pixels further than the 16-step diagonal search from where the line leaves the image.
        for (int y = SIZE / 2 - 14; y < SIZE / 2 + 14; ++y) {
            for (int x = SIZE / 2 - 14; x < SIZE / 2 + 14; ++x) {
                const std::size_t at = std::size_t((y * SIZE + x) * 4);
                if (r.output[at] == aliased[at]) continue;
                (aliased[at] < 0.5f ? dark : light).push_back(r.output[at]);
            }
        }
        ASSERT_GE(dark.size(), 10u);
        ASSERT_GE(light.size(), 10u);
        for (float v : dark) EXPECT_NEAR(v, dark.front(), 0.02f);
        for (float v : light) EXPECT_NEAR(v, light.front(), 0.02f);
        EXPECT_GT(dark.front(), 0.1f);
        EXPECT_LT(light.front(), 0.9f);
        EXPECT_NEAR(dark.front() + light.front(), 1.0f, 0.03f);
    }
}

// Predication lowers the colour threshold where the predication texture (the diffuse colour)
// steps: 2.0 x 0.05 x (1 - 0.4) = 0.06 there, 0.1 elsewhere. A colour step of 0.08 is an edge
// without predication (threshold 0.05), an edge with predication where the diffuse red steps by
// at least 0.01, and no edge with predication over a flat diffuse.
TEST_F(SMAAPasses, PredicationMovesTheColourThreshold) {
    constexpr int N = 16;
    const auto halves = [](float left, float right) {
        std::vector<float> texels;
        for (int y = 0; y < N; ++y)
            for (int x = 0; x < N; ++x) {
                const float v = x < N / 2 ? left : right;
                texels.insert(texels.end(), {v, v, v, 1.0f});
            }
        return texels;
    };
    GLName colour = makeFloatTexture(N, N, halves(0.3f, 0.38f));
    GLName steppedDiffuse = makeFloatTexture(N, N, halves(0.5f, 0.52f));
    GLName flatDiffuse = makeFloatTexture(N, N, halves(0.5f, 0.5f));
    struct Case {
        const char* name;
        int predication;
        GLuint diffuse;
        float expectedEdge;
    };
    const Case cases[] = {
        {"no predication", 0, flatDiffuse.get(), 1.0f},
        {"predication over a diffuse step", 1, steppedDiffuse.get(), 1.0f},
        {"predication over a flat diffuse", 1, flatDiffuse.get(), 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GLName edges = makeFloatTexture(N, N, {});
        const auto out = renderFullscreenInto(
            edges.get(), edgeProgram.get(), N, N,
            {{0, "textureMap", colour.get()}, {1, "texturePredication", c.diffuse}},
            [&](GLuint p) {
                glUniform4f(glGetUniformLocation(p, "SMAA_PIXEL_SIZE"), 1.0f / N, 1.0f / N,
                            float(N), float(N));
                glUniform4f(glGetUniformLocation(p, "SMAAInfo1Floats"), 0.05f, 0.005f, 2.0f,
                            0.01f);
                glUniform2f(glGetUniformLocation(p, "SMAAInfo1FloatsA"), 2.0f, 0.4f);
                glUniform1i(glGetUniformLocation(p, "SMAA_PREDICATION"), c.predication);
            });
        for (int y = 0; y < N; ++y) {
            for (int x = 0; x < N; ++x) {
                const std::size_t at = std::size_t((y * N + x) * 4);
                const float expected = x == N / 2 ? c.expectedEdge : 0.0f;
                EXPECT_EQ(out[at], expected) << "left edge at " << x << ", " << y;
                EXPECT_EQ(out[at + 1], 0.0f) << "top edge at " << x << ", " << y;
            }
        }
    }
}
