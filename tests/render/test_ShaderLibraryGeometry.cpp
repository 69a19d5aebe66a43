// The "Deferred" program (geometry vertex and fragment sources) drawn into three RGBA32F
// targets, the way the geometry pass fills the geometry buffer: colour; encoded normal, material
// value and packed metalness/smoothness; glow, specular and packed god-ray colour. Checked
// against the same formulas on the CPU (tolerance 1e-5), shaded and shadeless.

#include "GBufferPacking.h"
#include "render/shaders/ShaderLibrary.h"
#include "test_ShaderLibrarySupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

using namespace Engine::test::shaderlib;
namespace shaders = Engine::epriv::shaders;
using shaders::BuiltinShader;

namespace {

// Renders one triangle through the geometry program into three small float targets and compares
// the texels read back with values worked out on the CPU. The fixture builds the program before
// each test; draw() then turns a Material into uniforms, creates its own targets and buffers,
// renders, and returns the three attachments as plain float vectors. Whatever reaches the checked
// outputs is constant over the triangle, so one set of expected values holds for the whole image.
// The tests steer the result only through the Material they pass.
constexpr int N = 4;

// Each test starts from these defaults and changes at most one field, so a changed output can be
// traced to that field.
struct Material {
    float glow = 0.25f, ao = 0.75f, metalness = 0.5f, smoothness = 0.25f;
    int shadeless = 0;
    bool aoMap = false;
    std::array<float, 4> color{0.8f, 0.6f, 0.4f, 1.0f};
    // The first three values multiply the object colour; the fourth is the material id, which
    // shares one output channel with the ambient occlusion.
    std::array<float, 4> f0AndId{0.5f, 0.5f, 0.5f, 3.0f};
    std::array<float, 3> godRays{0.4f, 0.8f, 0.3f};
};

float pack2FloatIntoFloat16(float x, float y) { return Engine::test::packMetalnessSmoothness(x, y); }

// Rounds each value to the nearest of the steps 0 to 15 and puts the second in the upper four
// bits. For the default god rays (0.4, 0.8) the steps are 6 and 12, so the result is (6 + 12 * 16)
// / 255 = 198 / 255.
float pack2Nibbles(float x, float y) {
    return (std::floor(x / 0.0666f + 0.5f) + std::floor(y / 0.0666f + 0.5f) * 16.0f) / 255.0f;
}

class GeometryProgram : public Engine::test::GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        // A fatal assertion only leaves the function it stands in, so a failed base SetUp would
        // otherwise run on into the program build.
        if (HasFatalFailure()) return;
        program = buildProgram(shaders::assembleShader(BuiltinShader::GeometryVertex),
                               shaders::assembleShader(BuiltinShader::GeometryFragment));
    }

    // Draws a full-screen triangle whose normal attribute, read back to front, is +z.
    std::array<std::vector<float>, 3> draw(const Material& m) {
        const GLuint p = program.get();
        std::array<GLName, 3> targets;
        GLuint fbo = 0;
        glGenFramebuffers(1, &fbo);
        GLName fboName(fbo, deleteFramebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        for (int i = 0; i < 3; ++i) {
            targets[std::size_t(i)] = makeFloatTexture(N, N, {});
            glFramebufferTexture2D(GL_FRAMEBUFFER, GLenum(GL_COLOR_ATTACHMENT0 + i), GL_TEXTURE_2D,
                                   targets[std::size_t(i)].get(), 0);
        }
        const GLenum buffers[3] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1,
                                   GL_COLOR_ATTACHMENT2};
        // A framebuffer object starts with only attachment 0 enabled for drawing; without this
        // call the second and third outputs would be dropped.
        glDrawBuffers(3, buffers);
        // EXPECT rather than ASSERT, because the fatal form needs a function returning void.
        EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));

        // position, uv, normal, binormal, tangent, BoneIDs, Weights
        struct Vertex {
            // 25 floats without padding, 100 bytes. The attribute loop below adds up its offsets
            // from the sizes alone, so order and sizes must stay in step with it.
            float p[3], uv[2], n[4], b[4], t[4], ids[4], w[4];
        };
        // The corners at -1 and 3 make the one triangle cover the whole clip square, with uv
        // running from 0 to 1 over the visible part. Bone ids and weights stay zero, as animation
        // is switched off below.
        const Vertex v[3] = {
            {{-1, -1, 0}, {0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {}, {}},
            {{3, -1, 0}, {2, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {}, {}},
            {{-1, 3, 0}, {0, 2}, {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {}, {}},
        };
        GLuint vao = 0, vbo = 0;
        glGenVertexArrays(1, &vao);
        GLName vaoName(vao, deleteVertexArray);
        glGenBuffers(1, &vbo);
        GLName vboName(vbo, deleteBuffer);
        glBindVertexArray(vao);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        glBufferData(GL_ARRAY_BUFFER, sizeof(v), v, GL_STATIC_DRAW);
        // Gives the byte offsets 0, 12, 20, 36, 52, 68 and 84 for attributes 0 to 6.
        const int sizes[7] = {3, 2, 4, 4, 4, 4, 4};
        std::size_t offset = 0;
        for (GLuint a = 0; a < 7; ++a) {
            glEnableVertexAttribArray(a);
            glVertexAttribPointer(a, sizes[a], GL_FLOAT, GL_FALSE, sizeof(Vertex),
                                  reinterpret_cast<const void*>(offset));
            offset += std::size_t(sizes[a]) * sizeof(float);
        }

        // Camera block: identity view-projection, camera at (0, 0, 5), far 100.
        std::array<float, 108> block{};
        const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        std::memcpy(&block[32], identity, sizeof identity); // CameraViewProj at byte 128
        // Float 96 starts the camera position, so 98 is its z; 99 is the near plane and 103 the
        // far plane.
        block[98] = 5.0f;
        block[99] = 0.1f;
        block[103] = 100.0f;
        GLuint ubo = 0;
        glGenBuffers(1, &ubo);
        GLName uboName(ubo, deleteBuffer);
        glBindBuffer(GL_UNIFORM_BUFFER, ubo);
        glBufferData(GL_UNIFORM_BUFFER, sizeof(block), block.data(), GL_STATIC_DRAW);
        // The block and the buffer meet at binding point 3; the number here and in
        // glBindBufferBase must be the same.
        glUniformBlockBinding(p, glGetUniformBlockIndex(p, "Camera"), 3);
        glBindBufferBase(GL_UNIFORM_BUFFER, 3, ubo);

        // Bound in each draw, yet it counts only when aoMap is set: the first test expects the
        // plain ao value with this texture in place.
        GLName aoTexture = makeConstantTexture(1, 1, 0.5f, 0.5f, 0.5f, 1.0f);
        // glUniform calls write to the program in use, so this has to come before them.
        glUseProgram(p);
        // Every sampler on a unit of its own: 2D and cube samplers must not share one.
        const char* samplers2D[] = {"DiffuseTexture",    "NormalTexture",        "GlowTexture",
                                    "SpecularTexture",   "AOTexture",            "MetalnessTexture",
                                    "SmoothnessTexture", "ReflectionTextureMap", "RefractionTextureMap",
                                    "HeightmapTexture"};
        // AOTexture is entry 4 of the list, which is why the occlusion texture is bound to unit 4
        // below. A name the linker removed gives location -1, which glUniform ignores.
        for (int i = 0; i < 10; ++i) glUniform1i(glGetUniformLocation(p, samplers2D[i]), i);
        glUniform1i(glGetUniformLocation(p, "ReflectionTexture"), 10);
        glUniform1i(glGetUniformLocation(p, "RefractionTexture"), 11);
        glActiveTexture(GL_TEXTURE4);
        glBindTexture(GL_TEXTURE_2D, aoTexture.get());
        glActiveTexture(GL_TEXTURE0);

        glUniformMatrix4fv(glGetUniformLocation(p, "Model"), 1, GL_FALSE, identity);
        const float normalMatrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        glUniformMatrix3fv(glGetUniformLocation(p, "NormalMatrix"), 1, GL_FALSE, normalMatrix);
        glUniform1i(glGetUniformLocation(p, "AnimationPlaying"), 0);
        glUniform1f(glGetUniformLocation(p, "fcoeff"), 1.0f / std::log2(101.0f));
        glUniform4f(glGetUniformLocation(p, "MaterialBasePropertiesOne"), m.glow, m.ao,
                    m.metalness, m.smoothness);
        glUniform1i(glGetUniformLocation(p, "Shadeless"), m.shadeless);
        glUniform4f(glGetUniformLocation(p, "MaterialDataA"), 0.0f, 1.0f, 0.0f, 0.0f);
        glUniform4f(glGetUniformLocation(p, "FirstConditionals"), 0.0f, 0.0f, 0.0f, 0.0f);
        glUniform4f(glGetUniformLocation(p, "SecondConditionals"), m.aoMap ? 1.0f : 0.0f, 0.0f,
                    0.0f, 0.0f);
        glUniform4f(glGetUniformLocation(p, "ThirdConditionals"), 0.0f, 0.0f, 0.0f, 0.0f);
        glUniform4fv(glGetUniformLocation(p, "Object_Color"), 1, m.color.data());
        glUniform4fv(glGetUniformLocation(p, "Material_F0AndID"), 1, m.f0AndId.data());
        glUniform3fv(glGetUniformLocation(p, "Gods_Rays_Color"), 1, m.godRays.data());

        // Blending would mix the outputs with the clear colour, and culling would make the result
        // depend on the triangle's winding.
        glDisable(GL_BLEND);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glViewport(0, 0, N, N);
        // No expected output is negative, so a texel the triangle missed shows up as a mismatch
        // instead of passing as zero.
        glClearColor(-7.0f, -7.0f, -7.0f, -7.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

        std::array<std::vector<float>, 3> out;
        for (int i = 0; i < 3; ++i) {
            out[std::size_t(i)].resize(std::size_t(N * N * 4));
            // glReadPixels reads one attachment at a time, the one selected here.
            glReadBuffer(GLenum(GL_COLOR_ATTACHMENT0 + i));
            glReadPixels(0, 0, N, N, GL_RGBA, GL_FLOAT, out[std::size_t(i)].data());
        }
        glUseProgram(0);
        glBindVertexArray(0);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glActiveTexture(GL_TEXTURE4);
        glBindTexture(GL_TEXTURE_2D, 0);
        glActiveTexture(GL_TEXTURE0);
        return out;
    }

    GLName program;
};

} // namespace

TEST_F(GeometryProgram, WritesTheThreeGeometryBufferOutputs) {
    const Material m;
    const auto out = draw(m);
    for (int t = 0; t < N * N; ++t) {
        SCOPED_TRACE("texel " + std::to_string(t));
        const float* c = &out[0][std::size_t(t * 4)];
        const float* n = &out[1][std::size_t(t * 4)];
        const float* g = &out[2][std::size_t(t * 4)];
        // No diffuse map: the object colour times the F0 colour.
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(c[k], m.color[k] * m.f0AndId[k], 1e-6f);
        EXPECT_NEAR(c[3], 1.0f, 1e-6f);
        // Normal +z encodes to (0, 0).
        EXPECT_NEAR(n[0], 0.0f, 1e-6f);
        EXPECT_NEAR(n[1], 0.0f, 1e-6f);
        EXPECT_NEAR(n[2], Engine::test::packMaterialValue(m.f0AndId[3], m.ao), 1e-6f);
        // The packed value is 16 * 64 + 16 = 1040, where neighbouring floats lie about 0.00012
        // apart, so this tolerance in effect asks for an exact match.
        EXPECT_NEAR(n[3], pack2FloatIntoFloat16(m.metalness, m.smoothness), 1e-5f);
        EXPECT_NEAR(g[0], m.glow, 1e-6f);
        EXPECT_EQ(g[1], 1.0f);
        EXPECT_NEAR(g[2], pack2Nibbles(m.godRays[0], m.godRays[1]), 1e-6f);
        EXPECT_NEAR(g[3], m.godRays[2], 1e-6f);
    }
}

TEST_F(GeometryProgram, ShadelessSurfacesCarryTheUnlitMarkAndTheirGlow) {
    Material m;
    m.shadeless = 1;
    const auto out = draw(m);
    for (int t = 0; t < N * N; ++t) {
        const float* c = &out[0][std::size_t(t * 4)];
        const float* n = &out[1][std::size_t(t * 4)];
        // Compared exactly because (1, 1) is a mark and not a direction; the encoder keeps real
        // normals from reaching it.
        EXPECT_EQ(n[0], 1.0f);
        EXPECT_EQ(n[1], 1.0f);
        // A shadeless surface has its glow multiplied into the colour: red is 0.8 * 0.5 * 1.25 =
        // 0.5.
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(c[k], m.color[k] * m.f0AndId[k] * (1.0f + m.glow), 1e-6f);
    }
}

TEST_F(GeometryProgram, AmbientOcclusionMapScalesTheStoredMaterialValue) {
    Material m;
    m.aoMap = true;
    const auto out = draw(m);
    // The map holds 0.5, so the occlusion packed beside id 3 falls from 0.75 to 0.375.
    for (int t = 0; t < N * N; ++t)
        EXPECT_NEAR(out[1][std::size_t(t * 4 + 2)], Engine::test::packMaterialValue(m.f0AndId[3], m.ao * 0.5f), 1e-6f);
}
