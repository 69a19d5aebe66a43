// Screen-space effect sources run on llvmpipe against CPU references: the split-sum BRDF table,
// god rays, depth of field, FXAA, greyscale and the overlay's alpha discard.
//
// Tolerances are stated per test: 1e-5 for a few float operations, 2e-3 for the 64-sample BRDF
// integral (single-precision sums on the GPU against the same sums in double on the CPU).

#include "BRDFReference.h"
#include "GBufferPacking.h"
#include "render/shaders/ShaderLibrary.h"
#include "test_ShaderLibrarySupport.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <glm/mat4x4.hpp>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace Engine::test::shaderlib;
namespace shaders = Engine::epriv::shaders;
using shaders::BuiltinShader;

namespace {

class EffectShaders : public Engine::test::GLTest {};

std::string fullscreenVertex() {
    return shaders::assembleShader(BuiltinShader::FullscreenVertex);
}

// Rounds each value to a step from 0 to 15, puts x in the low nibble and y in the high one, and
// scales the byte to 0..1. For 0.4 and 0.8 the steps are 6 and 12, giving (6 + 12 * 16) / 255 =
// 198 / 255. Inputs must stay within 0..1, or x would spill into the high nibble.
float pack2Nibbles(float x, float y) {
    return (std::floor(x / 0.0666f + 0.5f) + std::floor(y / 0.0666f + 0.5f) * 16.0f) / 255.0f;
}

} // namespace

TEST_F(EffectShaders, BRDFTableMatchesTheSplitSumIntegral) {
    constexpr int N = 8;
    constexpr int SAMPLES = 64;
    GLName program = buildProgram(fullscreenVertex(),
                                  shaders::assembleShader(BuiltinShader::BRDFPrecomputeFragment));
    ASSERT_NE(program.get(), 0u);
    const auto out = renderFullscreen(program.get(), N, N, {}, [](GLuint p) {
        glUniform1i(glGetUniformLocation(p, "NUM_SAMPLES"), SAMPLES);
        // The shader takes its sample directions from the CPU as a uniform array. The upload reads
        // the vector as one run of floats, which works because glm::vec3 is three packed floats,
        // and the count must equal NUM_SAMPLES.
        const std::vector<glm::vec3> points = shaders::brdfSamplePoints(SAMPLES);
        glUniform3fv(glGetUniformLocation(p, "SamplePoints[0]"), SAMPLES, &points[0].x);
    });
    for (int y = 0; y < N; ++y) {
        for (int x = 0; x < N; ++x) {
            // The reference is evaluated at pixel centres, where the fullscreen pass shades: texel
            // 0 stands for 0.0625 and texel 7 for 0.9375, never for 0 or 1.
            const auto expected = Engine::test::brdf::integrate((x + 0.5) / N, (y + 0.5) / N, SAMPLES);
            const std::size_t at = std::size_t((y * N + x) * 4);
            EXPECT_NEAR(out[at], expected[0], 2e-3) << "texel " << x << ", " << y;
            EXPECT_NEAR(out[at + 1], expected[1], 2e-3) << "texel " << x << ", " << y;
        }
    }
    // Smooth surface seen head-on: scale near 1, bias near 0.
    const std::size_t headOn = std::size_t((0 * N + (N - 1)) * 4);
    EXPECT_GT(out[headOn], 0.9f);
    EXPECT_LT(out[headOn + 1], 0.05f);
}

TEST_F(EffectShaders, GodRaysSumTheDecayingSeries) {
    const float red = 0.4f, green = 0.8f, blue = 0.3f;
    // One colour everywhere makes each step along a ray read the same value, so the shader's loop
    // reduces to a geometric series with a closed form. Red and green share the third channel, and
    // blue sits in the fourth.
    GLName firstPass = makeConstantTexture(4, 4, 0.0f, 0.0f, pack2Nibbles(red, green), blue);
    GLName program =
        buildProgram(fullscreenVertex(), shaders::assembleShader(BuiltinShader::GodRaysFragment));
    const float exposure = 0.03f, decay = 0.97f, density = 1.5f, weight = 0.567f, alpha = 0.8f;
    const int samples = 80;
    const auto out =
        renderFullscreen(program.get(), 4, 4, {{0, "firstPass", firstPass.get()}}, [&](GLuint p) {
            glUniform4f(glGetUniformLocation(p, "RaysInfo"), exposure, decay, density, weight);
            // The expected value uses neither the light position nor the density: they only move
            // the sample points, which makes no difference on a constant texture.
            glUniform2f(glGetUniformLocation(p, "lightPositionOnScreen"), 0.3f, 0.6f);
            glUniform1i(glGetUniformLocation(p, "samples"), samples);
            glUniform1f(glGetUniformLocation(p, "alpha"), alpha);
        });
    // The stored byte holds red and green as nibbles; unpacking gives (low nibble / 16,
    // high nibble * 16 / 255).
    const float packed = pack2Nibbles(red, green) * 255.0f;
    // With the packed byte at 198, 198 / 16 = 12.375 leaves low = 0.375, and the high part is (198
    // - 6) / 255 = 0.753. The originals 0.4 and 0.8 do not come back, so the test has to compare
    // against the unpacked values.
    const float low = packed / 16.0f - std::floor(packed / 16.0f);
    const float rays[3] = {low, (packed - low * 16.0f) / 255.0f, blue};
    // Sum of weight * decay^i for i from 0 to 79, so the first sample is not decayed. Here it is
    // about 17.25, which gives red 0.375 * 17.25 * 0.8 * 0.03, or about 0.155.
    const float series = weight * (1.0f - std::pow(decay, float(samples))) / (1.0f - decay);
    for (int t = 0; t < 16; ++t)
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(out[std::size_t(t * 4 + k)], rays[k] * series * alpha * exposure, 1e-5f)
                << "texel " << t;
}

TEST_F(EffectShaders, DepthOfFieldKeepsTheFocusPlaneSharp) {
    constexpr int N = 8;
    std::vector<float> checker;
    // Only red alternates between 0 and 1; green and blue are constant, so blurring shows up in
    // red alone.
    for (int y = 0; y < N; ++y)
        for (int x = 0; x < N; ++x)
            checker.insert(checker.end(), {float((x + y) % 2), 0.5f, 0.25f, 1.0f});
    GLName image = makeFloatTexture(N, N, checker);
    GLName program =
        buildProgram(fullscreenVertex(), shaders::assembleShader(BuiltinShader::DOFFragment));
    // Renders the checkerboard with one depth for the whole screen. The depth is copied to all
    // four channels, and the texture is released when the call returns, after the pixels have been
    // read back.
    const auto at = [&](float depth) {
        GLName depthTex = makeConstantTexture(N, N, depth, depth, depth, depth);
        return renderFullscreen(
            program.get(), N, N,
            {{0, "inTexture", image.get()}, {1, "depthTexture", depthTex.get()}},
            [](GLuint p) { glUniform4f(glGetUniformLocation(p, "Data"), 3.0f, 0.6f, 0.5f, 1.0f); });
    };
    // At the focus depth every tap reads the centre: 41 taps x 0.02439.
    const auto sharp = at(0.5f);
    for (std::size_t i = 0; i < checker.size(); i += 4) {
        // 41 * 0.02439 is 0.99999, not 1. That gap is as large as the tolerance, so the factor has
        // to be part of the expected value.
        for (std::size_t k = 0; k < 3; ++k)
            EXPECT_NEAR(sharp[i + k], checker[i + k] * 41.0f * 0.02439f, 1e-5f);
        // Exactly 1, where a weighted tap sum would have given 0.99999: alpha does not go through
        // the blur.
        EXPECT_EQ(sharp[i + 3], 1.0f);
    }
    // Far from it the checkerboard is mixed: the red channel leaves 0 and 1.
    const auto blurred = at(100.0f);
    int mixed = 0;
    for (std::size_t i = 0; i < checker.size(); i += 4)
        mixed += (blurred[i] > 0.05f && blurred[i] < 0.95f) ? 1 : 0;
    // At least 33 of the 64 pixels must be mixed. A count is used because the test makes no claim
    // about the exact blurred values.
    EXPECT_GT(mixed, N * N / 2);
}

TEST_F(EffectShaders, FXAAPassesSkyThroughAndLeavesFlatAreasAlone) {
    constexpr int N = 8;
    std::vector<float> checker;
    // Integer division makes the cells two texels wide and one high: row 0 has red 0, 0, 1, 1, 0,
    // 0, 1, 1 and row 1 the reverse. Alpha is 0.6 so that a pass-through can be told from an
    // output forced to 1.
    for (int y = 0; y < N; ++y)
        for (int x = 0; x < N; ++x)
            checker.insert(checker.end(), {float((x / 2 + y) % 2), 0.2f, 0.7f, 0.6f});
    // Linear filtering, because FXAA blends by sampling between texel centres.
    GLName image = makeFloatTexture(N, N, checker, GL_LINEAR);
    GLName flat = makeConstantTexture(N, N, 0.3f, 0.6f, 0.9f, 1.0f);
    GLName program =
        buildProgram(fullscreenVertex(), shaders::assembleShader(BuiltinShader::FXAAFragment));
    // Runs the filter on a given colour texture with one depth for the whole screen. The caller
    // keeps ownership of the input; the depth texture lives only for this call.
    const auto run = [&](GLuint input, float depth) {
        GLName depthTex = makeConstantTexture(N, N, depth, depth, depth, depth);
        return renderFullscreen(
            program.get(), N, N, {{0, "inTexture", input}, {2, "depthTexture", depthTex.get()}},
            [](GLuint p) {
                glUniform1f(glGetUniformLocation(p, "FXAA_REDUCE_MIN"), 1.0f / 128.0f);
                glUniform1f(glGetUniformLocation(p, "FXAA_REDUCE_MUL"), 1.0f / 8.0f);
                glUniform1f(glGetUniformLocation(p, "FXAA_SPAN_MAX"), 8.0f);
                // One texel in texture coordinates, so it has to change together with N.
                glUniform2f(glGetUniformLocation(p, "invRes"), 1.0f / 8.0f, 1.0f / 8.0f);
            });
    };
    // A depth this close to 1 counts as sky: all four components, the 0.6 alpha included, must
    // come back bit for bit.
    const auto sky = run(image.get(), 0.999f);
    for (std::size_t i = 0; i < checker.size(); ++i)
        ASSERT_EQ(sky[i], checker[i]) << "component " << i;

    // The same filter below the sky depth, on an image without contrast. Averaging equal values
    // may still round, hence a small tolerance on colour where the sky case needs none.
    const auto flatOut = run(flat.get(), 0.5f);
    for (std::size_t i = 0; i < flatOut.size(); i += 4) {
        EXPECT_NEAR(flatOut[i], 0.3f, 1e-6f);
        EXPECT_NEAR(flatOut[i + 2], 0.9f, 1e-6f);
        EXPECT_EQ(flatOut[i + 3], 1.0f);
    }

    // The checkerboard again, now at an ordinary depth. One changed red value is enough to show
    // that the exact sky result came from the depth and not from a filter that does nothing.
    const auto smoothed = run(image.get(), 0.5f);
    int changed = 0;
    for (std::size_t i = 0; i < checker.size(); i += 4)
        changed += std::abs(smoothed[i] - checker[i]) > 0.01f ? 1 : 0;
    EXPECT_GT(changed, 0);
}

TEST_F(EffectShaders, GreyscaleUsesTheLumaWeights) {
    // Pure red, green and blue isolate one weight each (0.299, 0.587, 0.114). The fourth texel
    // mixes them: 0.0598 + 0.2348 + 0.0684 = 0.363.
    const std::vector<float> colours = {1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 1, 0.2f, 0.4f, 0.6f, 0.5f};
    GLName image = makeFloatTexture(4, 1, colours);
    GLName program =
        buildProgram(fullscreenVertex(), shaders::assembleShader(BuiltinShader::GreyscaleFragment));
    const auto out = renderFullscreen(program.get(), 4, 1, {{0, "textureMap", image.get()}}, {});
    for (int i = 0; i < 4; ++i) {
        const float* c = &colours[std::size_t(i * 4)];
        const float lum = c[0] * 0.299f + c[1] * 0.587f + c[2] * 0.114f;
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(out[std::size_t(i * 4 + k)], lum, 1e-6f);
        // The fourth input has alpha 0.5, so this also shows that the shader writes 1 and does not
        // copy the input alpha.
        EXPECT_EQ(out[std::size_t(i * 4 + 3)], 1.0f);
    }
}

TEST_F(EffectShaders, OverlayDiscardsNearlyTransparentTexels) {
    // Two alphas at or below 0.1 and two well above it; the 0.1 texel pins the discard limit to
    // include that value.
    const std::vector<float> texels = {1,    1,    1,    0.05f, 1, 1, 1, 0.1f,
                                       0.5f, 0.5f, 0.5f, 0.5f,  1, 0, 1, 1};
    GLName texture = makeFloatTexture(4, 1, texels);
    GLName program = buildProgram(shaders::assembleShader(BuiltinShader::OverlayVertex),
                                  shaders::assembleShader(BuiltinShader::OverlayFragment));
    const auto out =
        renderFullscreen(program.get(), 4, 1, {{0, "DiffuseTexture", texture.get()}}, [](GLuint p) {
            glUniform1i(glGetUniformLocation(p, "DiffuseTextureEnabled"), 1);
            glUniform4f(glGetUniformLocation(p, "Object_Color"), 0.8f, 0.6f, 0.4f, 1.0f);
        });
    // Alpha 0.05 and 0.1 are discarded: the target keeps its clear value (-7).
    EXPECT_EQ(out[0], -7.0f);
    // No colour drawn here can be negative, so -7 proves that the pixel was never written, which a
    // black or transparent result would not.
    EXPECT_EQ(out[4], -7.0f);
    // Texture times Object_Color: 0.5 * 0.8 = 0.4 for red, while alpha stays at 0.5 * 1. A
    // surviving texel therefore keeps its partial alpha.
    EXPECT_NEAR(out[8], 0.8f * 0.5f, 1e-6f);
    EXPECT_NEAR(out[11], 0.5f, 1e-6f);
    EXPECT_NEAR(out[12], 0.8f, 1e-6f);
    EXPECT_NEAR(out[13], 0.0f, 1e-6f);
}

// SSAO over a depth step seen by a perspective camera (identity view, 60-degree field of view,
// near 0.1, far 100), every normal +z, towards the camera. The left half (smaller logarithmic
// depth: about 7 units away against the right half's 9) rises towards the camera along the
// normal: it occludes the right-half pixels next to the step and is not occluded itself; flat
// areas get no occlusion at all; a sample count above the 16 directions of the table behaves
// like 16.
TEST_F(EffectShaders, SSAODarkensOnlyBesideADepthStep) {
    constexpr int N = 32;
    // The Camera block as 108 floats, 432 bytes. An index here is the std140 byte offset divided
    // by 4, so these positions must follow the block's declaration in the shaders.
    std::array<float, 108> block{};
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::memcpy(&block[0], identity, sizeof identity);  // CameraView at byte 0
    const glm::mat4 inverseProjection = glm::inverse(glm::perspective(glm::radians(60.0f), 1.0f, 0.1f, 100.0f));
    std::memcpy(&block[64], glm::value_ptr(inverseProjection), sizeof identity); // CameraInvProj at byte 256
    // Byte 396: std140 lets a float fill the last four bytes of a vec3's slot, here right behind
    // the camera position at floats 96 to 98. The position stays zero, which agrees with the
    // identity view.
    block[99] = 0.1f;                                   // near
    block[103] = 100.0f;                                // far
    GLuint ubo = 0;
    glGenBuffers(1, &ubo);
    // Takes ownership at once, so the buffer is deleted even if an ASSERT leaves the test early.
    // The raw name is still used below and stays valid as long as this object lives.
    GLName camera(ubo, deleteBuffer);
    glBindBuffer(GL_UNIFORM_BUFFER, ubo);
    glBufferData(GL_UNIFORM_BUFFER, sizeof(block), block.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_UNIFORM_BUFFER, 0);

    std::vector<float> depth;
    for (int y = 0; y < N; ++y)
        for (int x = 0; x < N; ++x) {
            // Logarithmic depth with far 100 turns back into a distance as 101^d - 1: 0.45 gives
            // about 7.0 and 0.5 about 9.0.
            const float d = x < N / 2 ? 0.45f : 0.5f;
            depth.insert(depth.end(), {d, d, d, d});
        }
    GLName depthTex = makeFloatTexture(N, N, depth);
    GLName normals = makeConstantTexture(N, N, 0.0f, 0.0f, 0.0f, 0.0f); // (0,0) decodes to +z
    // A unit vector (0.36 + 0.64 = 1), the same for each pixel, so differences in the result come
    // from depth alone.
    GLName noise = makeConstantTexture(4, 4, 0.6f, 0.8f, 0.0f, 0.0f);
    GLName program =
        buildProgram(fullscreenVertex(), shaders::assembleShader(BuiltinShader::SSAOFragment));
    ASSERT_NE(program.get(), 0u);
    const auto run = [&](int samples) {
        return renderFullscreen(program.get(), N, N,
                                {{0, "gNormalMap", normals.get()},
                                 {1, "gRandomMap", noise.get()},
                                 {2, "gDepthMap", depthTex.get()}},
                                [&](GLuint p) {
                                    const GLuint index = glGetUniformBlockIndex(p, "Camera");
                                    // Binding point 3 links the two calls: the program's block is
                                    // mapped to it, then the buffer is attached to it. Both must
                                    // use the same number.
                                    glUniformBlockBinding(p, index, 3);
                                    glBindBufferBase(GL_UNIFORM_BUFFER, 3, ubo);
                                    glUniform2f(glGetUniformLocation(p, "ScreenSize"), float(N),
                                                float(N));
                                    glUniform4f(glGetUniformLocation(p, "SSAOInfo"), 0.175f, 1.8f,
                                                0.048f, 1.0f);
                                    // The third value is the sample count under test.
                                    glUniform4i(glGetUniformLocation(p, "SSAOInfoA"), 0, 0, samples,
                                                16);
                                });
    };
    const auto ao = run(8);
    float nearStep = 0.0f;
    for (int y = 0; y < N; ++y) {
        for (int x = 0; x < N; ++x) {
            // The occlusion is in the alpha channel, with 0 meaning none.
            const float a = ao[std::size_t((y * N + x) * 4 + 3)];
            // Checked first and fatally: a NaN would fail the comparisons below without saying
            // why.
            ASSERT_TRUE(std::isfinite(a));
            EXPECT_GE(a, 0.0f);
            // Columns 0 to 12 and 20 to 31 are out of reach of the step, so they must be exactly
            // 0, not just small.
            if (std::abs(x - N / 2) > 3) {
                EXPECT_EQ(a, 0.0f) << "pixel " << x << ", " << y;
            }
            // Also covers columns 13 to 15, which leaves only columns 16 to 19 free to be
            // occluded.
            if (x < N / 2) {
                EXPECT_EQ(a, 0.0f) << "the raised half is not occluded: " << x << ", " << y;
            }
            // Looks at the first column of the lower half. Three rows at the top and bottom are
            // left out, to keep clear of the screen border.
            if (x == N / 2 && y > 2 && y < N - 3) nearStep = std::max(nearStep, a);
        }
    }
    EXPECT_GT(nearStep, 0.0f) << "pixels beside the step are occluded";
    // Compares the complete images, component by component, without tolerance: a count of 32 must
    // take exactly the same samples as 16.
    EXPECT_EQ(run(32), run(16));
}

namespace {

// Returns an owning handle to a cube map with 4 x 4 texels per face, one colour throughout.
GLName makeConstantCubeMap(float r, float g, float b) {
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_CUBE_MAP, name);
    std::vector<float> texels;
    for (int i = 0; i < 16; ++i) texels.insert(texels.end(), {r, g, b, 1.0f});
    // The six face targets have consecutive enum values starting at POSITIVE_X, so adding f visits
    // each face; they all share the same 16 texels.
    for (int f = 0; f < 6; ++f)
        glTexImage2D(GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f), 0, GL_RGBA32F, 4, 4, 0, GL_RGBA,
                     GL_FLOAT, texels.data());
    // The mipmap filter below needs a full chain, or the texture would be incomplete and read as
    // black. Averaging one colour keeps it, so a lookup at any level gives the same value.
    glGenerateMipmap(GL_TEXTURE_CUBE_MAP);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    return GLName(name, deleteTexture);
}

// Draws with a cube sampler named `sampler` on unit 0 (renderFullscreen binds 2D textures only).
std::vector<float> renderWithCubeMap(GLuint program, GLuint cube, const char* sampler,
                                     const std::function<void(GLuint)>& setUniforms) {
    glActiveTexture(GL_TEXTURE0);
    // Bound before the draw and left alone by it, because the texture list passed to
    // renderFullscreen is empty.
    glBindTexture(GL_TEXTURE_CUBE_MAP, cube);
    const auto out = renderFullscreen(program, 4, 4, {}, [&](GLuint p) {
        glUniform1i(glGetUniformLocation(p, sampler), 0);
        // Calling an empty std::function throws, and the irradiance pass passes {} since it has
        // nothing more to set.
        if (setUniforms) setUniforms(p);
    });
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    return out;
}

} // namespace

// A uniform environment of radiance c: the cosine-weighted hemisphere sum of the irradiance
// convolution gives c x pi x mean(cos sin) over its grid (c within 0.1 %), and the prefiltered
// environment, a normalised weighted mean, gives c itself at any roughness.
TEST_F(EffectShaders, UniformEnvironmentConvolvesToItself) {
    const float c[3] = {0.2f, 0.4f, 0.6f};
    GLName cube = makeConstantCubeMap(c[0], c[1], c[2]);
    const std::string cubemapVertex = shaders::assembleShader(BuiltinShader::CubemapVertex);
    GLName convolude = buildProgram(
        cubemapVertex, shaders::assembleShader(BuiltinShader::CubemapConvoludeFragment));
    GLName prefilter = buildProgram(
        cubemapVertex, shaders::assembleShader(BuiltinShader::CubemapPrefilterEnvFragment));

    // The same sum as the shader, in float: the midpoints of 126 x 32 steps over the hemisphere.
    constexpr int PHI_STEPS = 126;
    constexpr int THETA_STEPS = 32;
    double sum = 0.0;
    const float pi = 3.1415926535898f;
    for (int i = 0; i < PHI_STEPS; ++i) {
        for (int j = 0; j < THETA_STEPS; ++j) {
            // Midpoint of step j: with 32 steps over a quarter turn, theta runs from about 0.025
            // to 1.546. It does not depend on i, so the outer loop only repeats the sum to match
            // the shader's sample count.
            const float theta = (static_cast<float>(j) + 0.5f) * (0.5f * pi / THETA_STEPS);
            sum += std::cos(theta) * std::sin(theta);
        }
    }
    // The mean of cos * sin over a quarter turn is 1 / pi, so the gain would be 1 for an endless
    // grid; this grid gives about 1.0004.
    const double gain = pi * sum / (PHI_STEPS * THETA_STEPS);
    // Checks the reference itself before it is used, so a slip in the loops above is not blamed on
    // the shader.
    ASSERT_NEAR(gain, 1.0, 0.001);

    const auto irradiance = renderWithCubeMap(convolude.get(), cube.get(), "cubemap", {});
    for (int t = 0; t < 16; ++t)
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(irradiance[std::size_t(t * 4 + k)], c[k] * gain, 1e-4) << "texel " << t;

    // Covers both ends of the range and the middle. Roughness 0 is the delicate one, since a2 is
    // then 0 as well.
    for (const float roughness : {0.0f, 0.5f, 1.0f}) {
        SCOPED_TRACE("roughness " + std::to_string(roughness));
        const auto env = renderWithCubeMap(prefilter.get(), cube.get(), "cubemap", [&](GLuint p) {
            const float a = roughness * roughness;
            glUniform1f(glGetUniformLocation(p, "roughness"), roughness);
            // The fourth power of roughness: 0.5 gives a = 0.25 and a2 = 0.0625.
            glUniform1f(glGetUniformLocation(p, "a2"), a * a);
            // The full sphere, 4 pi, divided by the 6 * 4 * 4 texels of the cube: about 0.131 per
            // texel. It has to follow the face size in makeConstantCubeMap.
            glUniform1f(glGetUniformLocation(p, "PiFourDividedByResSquaredTimesSix"),
                        4.0f * pi / (6.0f * 4.0f * 4.0f));
            glUniform1i(glGetUniformLocation(p, "NUM_SAMPLES"), 64);
        });
        for (int t = 0; t < 16; ++t)
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(env[std::size_t(t * 4 + k)], c[k], 1e-5f) << "texel " << t;
    }
}

// The image-based ambient term against its formula for a uniform environment, and nothing at all
// from black maps (a scene without a skybox).
TEST_F(EffectShaders, ImageBasedLightFollowsTheSplitSum) {
    constexpr int W = 2;
    const float albedo[3] = {0.8f, 0.6f, 0.4f};
    const float metalness = 0.2f, smoothness = 0.6f;
    // The metalness the shader unpacks from the 16-bit channel (head-on, the smoothness does not
    // enter the result: the Fresnel term is F0 and both maps are uniform).
    const float packedMS = Engine::test::packMetalnessSmoothness(metalness, smoothness);
    // Packing into 16 bits rounds, so the expected colour is built from the unpacked value and not
    // from 0.2 itself.
    const float m = Engine::test::unpackMetalnessSmoothness(packedMS).x;
    GLName diffuse = makeConstantTexture(W, W, albedo[0], albedo[1], albedo[2], 1.0f);
    // The zero x and y decode to a normal of +z, and the last channel carries the packed metalness
    // and smoothness.
    GLName normal = makeConstantTexture(W, W, 0.0f, 0.0f, 0.5f, packedMS);
    GLName depth = makeConstantTexture(W, W, 0.5f, 0.5f, 0.5f, 0.5f);
    GLName ssao = makeConstantTexture(W, W, 0.0f, 0.0f, 0.0f, 0.0f);
    // Stands in for the BRDF table with scale 0.7 and bias 0.1 at each lookup.
    GLName brdf = makeConstantTexture(W, W, 0.7f, 0.1f, 0.0f, 1.0f);
    GLName black = makeConstantTexture(W, W, 0.0f, 0.0f, 0.0f, 1.0f);
    // Differs from the prefiltered 0.5 below, so exchanging the two maps would change the result.
    GLName irradiance = makeConstantCubeMap(0.3f, 0.3f, 0.3f);
    GLName prefiltered = makeConstantCubeMap(0.5f, 0.5f, 0.5f);

    std::array<float, 108> block{};
    // Only the last element is set, so any point with w = 1 lands on (0, 0, 0, 1). Each pixel is
    // then at the origin whatever its depth, and with the camera on the +z axis the view direction
    // equals the normal.
    const float collapse[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    std::memcpy(&block[80], collapse, sizeof collapse); // pixels at the origin
    block[98] = 5.0f;                                   // camera at (0, 0, 5)
    block[99] = 0.1f;
    block[103] = 100.0f;
    GLuint ubo = 0;
    glGenBuffers(1, &ubo);
    GLName camera(ubo, deleteBuffer);
    glBindBuffer(GL_UNIFORM_BUFFER, ubo);
    glBufferData(GL_UNIFORM_BUFFER, sizeof(block), block.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_UNIFORM_BUFFER, 0);

    GLName program =
        buildProgram(fullscreenVertex(), shaders::assembleShader(BuiltinShader::LightGIFragment));
    // 657930 is 10 * 65536 + 10 * 256 + 10, so the fmod steps further down give about 10 / 256 =
    // 0.039 for each of the three channels.
    const float f0Packed = 657930.0f / 16777216.0f;
    // The largest float below 1. The fmod steps turn it into factors of about 1, 0.99998 and
    // 0.996, whereas 1.0 itself would give 0 for all three and blank the image.
    const float factorsPacked = 0.99999994f;
    const auto run = [&](bool environment) {
        // renderFullscreen binds only 2D textures, so the cube maps go by hand onto units 4 and 5,
        // which its list leaves free. A unit has a separate binding for each target: without an
        // environment the cube target stays empty, and GL returns black colour for it.
        glActiveTexture(GL_TEXTURE4);
        if (environment) glBindTexture(GL_TEXTURE_CUBE_MAP, irradiance.get());
        else glBindTexture(GL_TEXTURE_2D, black.get());
        glActiveTexture(GL_TEXTURE5);
        if (environment) glBindTexture(GL_TEXTURE_CUBE_MAP, prefiltered.get());
        else glBindTexture(GL_TEXTURE_2D, black.get());
        const auto out = renderFullscreen(
            program.get(), W, W,
            {{0, "gDiffuseMap", diffuse.get()},
             {1, "gNormalMap", normal.get()},
             {2, "gDepthMap", depth.get()},
             {3, "gSSAOMap", ssao.get()},
             {6, "brdfLUT", brdf.get()}},
            [&](GLuint p) {
                glUniformBlockBinding(p, glGetUniformBlockIndex(p, "Camera"), 3);
                glBindBufferBase(GL_UNIFORM_BUFFER, 3, ubo);
                glUniform1i(glGetUniformLocation(p, "irradianceMap"), 4);
                glUniform1i(glGetUniformLocation(p, "prefilterMap"), 5);
                const float material[4] = {f0Packed, 0.5f, 1.0f, 0.0f};
                glUniform4fv(glGetUniformLocation(p, "materials"), 1, material);
                glUniform4f(glGetUniformLocation(p, "ScreenData"), factorsPacked, 2.2f, float(W),
                            float(W));
            });
        // Clears both targets, since a run may have used either. Without this the cube maps of the
        // lit run would still be bound during the dark one. Unit 0 is made active again
        // afterwards.
        for (GLenum unit : {GL_TEXTURE4, GL_TEXTURE5}) {
            glActiveTexture(unit);
            glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
            glBindTexture(GL_TEXTURE_2D, 0);
        }
        glActiveTexture(GL_TEXTURE0);
        return out;
    };

    const float factors[3] = {std::fmod(factorsPacked, 1.0f),
                              std::fmod(factorsPacked * 256.0f, 1.0f),
                              std::fmod(factorsPacked * 65536.0f, 1.0f)};
    const float f0Unpacked[3] = {std::fmod(f0Packed, 1.0f), std::fmod(f0Packed * 256.0f, 1.0f),
                                 std::fmod(f0Packed * 65536.0f, 1.0f)};
    // The same 0.5 that is uploaded as the second value of the material. The small offset must
    // match the shader, as it goes into the result before the gamma step.
    const float ao = Engine::test::unpackMaterialValue(0.5f).y + 0.0001f; // material 0
    const auto lit = run(true);
    for (int k = 0; k < 3; ++k) {
        // Head-on view (V = N): the Fresnel term is F0 itself.
        const float f0 = f0Unpacked[k] + (albedo[k] - f0Unpacked[k]) * m;
        // Energy left for diffuse light: what is not reflected, and less of it for metals. For red
        // with m near 0.2, f0 is about 0.191 and kD about 0.81 * 0.8 = 0.647.
        const float kD = (1.0f - f0) * (1.0f - m);
        const float diffuseTerm = 0.3f * albedo[k] * kD * factors[0];
        // Prefiltered colour times (F0 * scale + bias). For red this is 0.5 * (0.191 * 0.7 + 0.1),
        // or about 0.117, next to a diffuse term of about 0.155.
        const float specularTerm = 0.5f * (f0 * 0.7f + 0.1f) * factors[1];
        // The order matters: occlusion is applied in linear light, then gamma, and the third
        // factor scales the result after gamma.
        const float expected = std::pow((diffuseTerm + specularTerm) * ao, 1.0f / 2.2f) * factors[2];
        EXPECT_NEAR(lit[std::size_t(k)], expected, 1e-4f) << "channel " << k;
    }
    EXPECT_EQ(lit[3], 1.0f);

    // Exactly 0, not merely small: zero stays zero through the gamma power, so any constant
    // ambient term added by the shader would show here.
    const auto dark = run(false);
    for (int t = 0; t < W * W; ++t)
        for (int k = 0; k < 3; ++k) EXPECT_EQ(dark[std::size_t(t * 4 + k)], 0.0f);
}
