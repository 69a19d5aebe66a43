// The numeric helpers and effect formulas of the shader library, run on the GPU in a full-screen
// pass into a small RGBA32F target and compared with a CPU reference of the same formula.
//
// Tolerances: 1e-5 absolute (or relative where values grow) for single-precision results of a
// few operations; exact where the formula must land exactly (the unlit mark, filmic zero,
// Reinhard at 1, the nibble packing of (1, 1)).

#include "GBufferPacking.h"
#include "render/shaders/ShaderLibrary.h"
#include "test_ShaderLibrarySupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace Engine::test::shaderlib;
namespace shaders = Engine::epriv::shaders;
using shaders::BuiltinShader;

namespace {

// Holds CPU versions of the shader formulas and the tests that run the GPU versions against them.
// A test builds a program, either from a built-in fragment shader or from shared shader code plus
// a small body of its own, and renders it through renderFullscreen with a callback that sets the
// uniforms. The texels come back as a flat float vector, which is compared with the CPU result for
// the same input. Often one pixel stands for one input, so a single small draw covers a whole
// table of cases. Tests that need a camera share the block made by makeCameraBlock and bound by
// attachCameraBlock.
struct Vec2 {
    float x, y;
};
// Must stay three packed floats: arrays of it are handed to glUniform3fv through the address of
// the first x.
struct Vec3 {
    float x, y, z;
};

// ---------------------------------------------------------------------------------------------
// CPU references
// ---------------------------------------------------------------------------------------------

float signNotZero(float v) {
    // Zero counts as positive. With a sign of 0, the normal (0, 0, -1) would fold to (0, 0), which
    // is the code of +z.
    return v >= 0.0f ? 1.0f : -1.0f;
}

// Divides by the sum of the absolute components, which leaves x and y inside a diamond, and folds
// the half facing -z out into the corners of the square. For (0.36, -0.48, -0.8) the sum is 1.64,
// x and y become (0.22, -0.29), and the fold gives about (0.71, -0.78).
Vec2 encodeOctahedron(Vec3 n) {
    // (1, 1, 1) is no unit normal but the sign of an unlit pixel. It must be caught before the
    // division, which would turn it into the ordinary code (1/3, 1/3).
    if (n.x > 0.9999f && n.y > 0.9999f && n.z > 0.9999f) return {1.0f, 1.0f};
    const float l1 = std::abs(n.x) + std::abs(n.y) + std::abs(n.z);
    const Vec2 p{n.x / l1, n.y / l1};
    Vec2 e = p;
    // At z = 0 the fold changes nothing, since |x| + |y| is already 1: (1, 0, 0) stays at (1, 0).
    if (n.z <= 0.0f)
        e = {(1.0f - std::abs(p.y)) * signNotZero(p.x), (1.0f - std::abs(p.x)) * signNotZero(p.y)};
    // Straight -z folds to exactly (1, 1), the unlit mark, so it is pulled back to 0.999. Both
    // components must be high for this, which leaves codes such as (1, 0) alone.
    if (e.x > 0.999f && e.y > 0.999f) e = {0.999f, 0.999f};
    return e;
}

// Rebuilds z as what |x| and |y| leave of 1; a negative z means the point lies in a folded corner.
// (0.5, -0.25) gives z = 0.25 and needs no unfolding, while (-0.9, 0.95) gives z = -0.85 and
// unfolds to x = -0.05, y = 0.1 before the vector is scaled to length 1.
Vec3 decodeOctahedron(Vec2 e) {
    if (e.x > 0.9999f && e.y > 0.9999f) return {1.0f, 1.0f, 1.0f};
    Vec3 v{e.x, e.y, 1.0f - std::abs(e.x) - std::abs(e.y)};
    if (v.z < 0.0f) {
        // Both new values need the old x and y, so they are held in locals until both are known.
        const float x = (1.0f - std::abs(v.y)) * signNotZero(v.x);
        const float y = (1.0f - std::abs(v.x)) * signNotZero(v.y);
        v.x = x;
        v.y = y;
    }
    const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return {v.x / len, v.y / len, v.z / len};
}

// The vector must not be zero, as its length is the divisor.
Vec3 normalized(Vec3 v) {
    const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return {v.x / len, v.y / len, v.z / len};
}

float pack2FloatIntoFloat16(float x, float y) { return Engine::test::packMetalnessSmoothness(x, y); }

Vec2 unpackFloat16Into2Floats(float i) {
    const Engine::test::PackedPair p = Engine::test::unpackMetalnessSmoothness(i);
    return {p.x, p.y};
}

// The second value takes the upper four bits. (0.5, 0.25) rounds to steps 8 and 4, giving (8 + 64)
// / 255 = 72 / 255, the last entry of the packed inputs in the float packing test.
float pack2Nibbles(float x, float y) {
    return (std::floor(x / 0.0666f + 0.5f) + std::floor(y / 0.0666f + 0.5f) * 16.0f) / 255.0f;
}

float smoothstep01(float x) {
    const float t = std::clamp(x, 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// The subtraction of E / F makes black stay black: at x = 0 the fraction is 0.004 / 0.06, the same
// as 0.02 / 0.3.
float uncharted(float x) {
    const float A = 0.15f, B = 0.5f, C = 0.1f, D = 0.2f, E = 0.02f, F = 0.3f;
    return ((x * (A * x + C * B) + D * E) / (x * (A * x + B) + D * F)) - E / F;
}

// The case numbers are the ones passed to the shader in HDRInfo.w, so both sides must number the
// curves alike. Exposure matters to curves 2 and 3 only.
float toneMap(int algorithm, float l, float exposure) {
    switch (algorithm) {
    case 0: return l / (l + 1.0f);
    case 1: {
        // Levels up to 0.004 become 0 here, and the curve below then returns 0 / 0.06 = 0.
        const float x = std::max(0.0f, l - 0.004f);
        return (x * (6.2f * x + 0.5f)) / (x * (6.2f * x + 1.7f) + 0.06f);
    }
    case 2: return 1.0f - std::exp(-l * exposure);
    // Dividing by the curve's value at 11.2 makes that level come out as the exposure itself, so
    // results can exceed 1.
    case 3: return exposure * uncharted(l) / uncharted(11.2f);
    default: return l;
    }
}

// ---------------------------------------------------------------------------------------------
// Helpers
// ---------------------------------------------------------------------------------------------

std::string fullscreenVertex() {
    return shaders::assembleShader(BuiltinShader::FullscreenVertex);
}

// A test fragment source assembled like a built-in one: empty first line, shared code, body.
std::string testFragment(std::initializer_list<std::string_view> shared, std::string_view body) {
    std::string text = "\n";
    // GLSL wants a function declared before it is used, so the shared pieces go in first, in the
    // order given, and the body last.
    for (std::string_view s : shared) text.append(s);
    text.append(body);
    return text;
}

// Rows of RGBA floats, with y = 0 the row where gl_FragCoord.y is smallest. In an 8 wide image
// texel (6, 1) starts at float (8 + 6) * 4 = 56. The pointer is good only as long as the vector
// is.
const float* texel(const std::vector<float>& texels, int width, int x, int y) {
    return &texels[std::size_t((y * width + x) * 4)];
}

// The camera block (std140, 432 bytes) with a chosen inverse view-projection, position, near and
// far; the rest zero.
GLName makeCameraBlock(const float invViewProj[16], Vec3 position, float nearPlane,
                       float farPlane) {
    std::array<float, 108> block{};
    std::memcpy(&block[80], invViewProj, 16 * sizeof(float)); // CameraInvViewProj at byte 320
    // The same matrix serves as inverse projection and inverse view-projection, so a position
    // comes out alike whichever of the two the shader uses.
    std::memcpy(&block[64], invViewProj, 16 * sizeof(float)); // CameraInvProj at byte 256
    block[96] = position.x;                                   // CameraInfo1 at byte 384
    block[97] = position.y;
    block[98] = position.z;
    block[99] = nearPlane;
    block[103] = farPlane; // CameraInfo2.w at byte 412
    GLuint ubo = 0;
    glGenBuffers(1, &ubo);
    glBindBuffer(GL_UNIFORM_BUFFER, ubo);
    glBufferData(GL_UNIFORM_BUFFER, sizeof(block), block.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_UNIFORM_BUFFER, 0);
    // The caller owns the buffer and has to keep it until the draw that reads it is done.
    return GLName(ubo, deleteBuffer);
}

void attachCameraBlock(GLuint program, GLuint ubo) {
    const GLuint index = glGetUniformBlockIndex(program, "Camera");
    // A failure leaves only this function; the calling test carries on with its draw.
    ASSERT_NE(index, GL_INVALID_INDEX);
    // The binding point here must be the one the buffer is bound to on the next line.
    glUniformBlockBinding(program, index, 3);
    glBindBufferBase(GL_UNIFORM_BUFFER, 3, ubo);
}

// Maps every reconstructed position to the origin, so that the distance to the camera is the
// camera position's length whatever the depth.
constexpr float COLLAPSE_TO_ORIGIN[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};

// Adds nothing to GLTest but a suite name of its own and a base for the tone mapping fixture.
class ShaderHelpersGL : public Engine::test::GLTest {};

} // namespace

// ---------------------------------------------------------------------------------------------
// Normal encoding
// ---------------------------------------------------------------------------------------------

TEST_F(ShaderHelpersGL, OctahedralEncodingMatchesTheReferenceAndRoundTrips) {
    // Later checks address entries by position: 0 to 5 are unit normals that must survive the
    // round trip, 6 is -z, which the 0.999 cap shifts slightly, and 7 is the unlit mark.
    const std::array<Vec3, 8> normals = {{{1, 0, 0},
                                          {0, 1, 0},
                                          {0, 0, 1},
                                          normalized({0.36f, -0.48f, -0.8f}),
                                          normalized({-0.3f, 0.5f, -0.8f}),
                                          normalized({-0.7f, -0.2f, 0.4f}),
                                          {0, 0, -1},
                                          {1, 1, 1}}};
    // Codes for the decoder alone. Entry 0 is the mark, entries 4 and 6 lie in the folded corners,
    // and entry 7 sits just below the mark and must decode as a normal.
    const std::array<Vec2, 8> encoded = {{{1, 1},
                                          {1, 0},
                                          {0, 0},
                                          {0.5f, -0.25f},
                                          {-0.9f, 0.95f},
                                          {0.2f, 0.3f},
                                          {-0.6f, -0.7f},
                                          {0.999f, 0.999f}}};

    // The pixel column picks the input and the row picks the operation: encode, encode then
    // decode, decode alone. Pixel centres lie at .5, so the cast to int yields the index.
    const std::string body = R"GLSL(
uniform vec3 normalsIn[8];
uniform vec2 encodedIn[8];
varying vec2 texcoords;
void main(){
    int i = int(gl_FragCoord.x);
    int row = int(gl_FragCoord.y);
    if(row == 0)
        gl_FragColor = vec4(EncodeOctahedron(normalsIn[i]), 0.0, 0.0);
    else if(row == 1)
        gl_FragColor = vec4(DecodeOctahedron(EncodeOctahedron(normalsIn[i])), 0.0);
    else
        gl_FragColor = vec4(DecodeOctahedron(encodedIn[i]), 0.0);
}
)GLSL";
    GLName program = buildProgram(
        fullscreenVertex(),
        testFragment({shaders::constantsCode, shaders::normalEncodingFunctions}, body));
    ASSERT_NE(program.get(), 0u);
    const auto out = renderFullscreen(program.get(), 8, 3, {}, [&](GLuint p) {
        // Eight consecutive Vec3 are read as 24 floats, the layout glUniform3fv expects for a vec3
        // array.
        glUniform3fv(glGetUniformLocation(p, "normalsIn"), 8, &normals[0].x);
        glUniform2fv(glGetUniformLocation(p, "encodedIn"), 8, &encoded[0].x);
    });

    constexpr float TOL = 1e-5f;
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE("entry " + std::to_string(i));
        const Vec2 e = encodeOctahedron(normals[std::size_t(i)]);
        EXPECT_NEAR(texel(out, 8, i, 0)[0], e.x, TOL);
        EXPECT_NEAR(texel(out, 8, i, 0)[1], e.y, TOL);
        const Vec3 d = decodeOctahedron(e);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(texel(out, 8, i, 1)[k], (&d.x)[k], TOL);
        // The third row starts from given codes, so an encoder and a decoder that are wrong in
        // matching ways cannot hide behind the round trip.
        const Vec3 d2 = decodeOctahedron(encoded[std::size_t(i)]);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(texel(out, 8, i, 2)[k], (&d2.x)[k], TOL);
    }
    // Unit normals other than -z come back unchanged.
    for (int i = 0; i < 6; ++i) {
        const Vec3 n = normals[std::size_t(i)];
        // Compared with the input itself and not with the CPU reference, so a mistake shared by
        // both versions would show here.
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(texel(out, 8, i, 1)[k], (&n.x)[k], TOL) << "normal " << i;
    }
    // (1,0,0) encodes to (1,0); the mark (1,1) decodes to exactly (1,1,1) and (1,1,1) encodes
    // to it.
    EXPECT_EQ(texel(out, 8, 0, 0)[0], 1.0f);
    EXPECT_EQ(texel(out, 8, 0, 0)[1], 0.0f);
    EXPECT_EQ(texel(out, 8, 7, 0)[0], 1.0f);
    EXPECT_EQ(texel(out, 8, 7, 0)[1], 1.0f);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(texel(out, 8, 0, 2)[k], 1.0f);
    // A real normal facing -z stays away from the mark (even after 16-bit float storage) and
    // decodes close to -z.
    EXPECT_LE(texel(out, 8, 6, 0)[0], 0.999f);
    // The code (0.999, 0.999) unfolds to (0.001, 0.001, -0.998). Scaled to length 1, x is about
    // 0.001 and z about -0.999999, which the two tolerances leave room for.
    EXPECT_NEAR(texel(out, 8, 6, 1)[2], -1.0f, 2e-5f);
    EXPECT_NEAR(texel(out, 8, 6, 1)[0], 0.0f, 0.002f);
}

// ---------------------------------------------------------------------------------------------
// Float packing
// ---------------------------------------------------------------------------------------------

TEST_F(ShaderHelpersGL, FloatPackingMatchesTheReference) {
    // Entries 0 and 1 have spot checks of their own at the end of the test, so their places
    // matter.
    const std::array<Vec2, 6> pairs = {
        {{0.5f, 0.25f}, {1.0f, 1.0f}, {0.0f, 0.0f}, {0.3f, 0.9f}, {0.04f, 0.6f}, {0.999f, 0.001f}}};
    // 0.04 as a packed F0 (R = G = B = 10), the image-based factors all at 1, and two plain values.
    const std::array<float, 6> packed = {657930.0f / 16777216.0f, 0.99999994f, 0.5f, 0.25f, 1.0f,
                                         72.0f / 255.0f};

    // Row 0 packs a pair, unpacks it again and adds the nibble packing in the fourth channel. Row
    // 1 holds the three unpacked floats, and row 2 the two nibbles followed by x and y of the
    // signed unpacking.
    const std::string body = R"GLSL(
uniform vec2 pairsIn[6];
uniform float packedIn[6];
varying vec2 texcoords;
void main(){
    int i = int(gl_FragCoord.x);
    int row = int(gl_FragCoord.y);
    if(row == 0){
        float p = Pack2FloatIntoFloat16(pairsIn[i].x, pairsIn[i].y);
        gl_FragColor = vec4(p, UnpackFloat16Into2Floats(p), Pack2NibblesInto8BitChannel(pairsIn[i].x, pairsIn[i].y));
    }else if(row == 1){
        gl_FragColor = vec4(Unpack3FloatsInto1FloatUnsigned(packedIn[i]), 0.0);
    }else{
        gl_FragColor = vec4(Unpack2NibblesFrom8BitChannel(packedIn[i]), Unpack3FloatsInto1Float(packedIn[i]).xy);
    }
}
)GLSL";
    GLName program =
        buildProgram(fullscreenVertex(), testFragment({shaders::floatPackingCode}, body));
    ASSERT_NE(program.get(), 0u);
    const auto out = renderFullscreen(program.get(), 6, 3, {}, [&](GLuint p) {
        glUniform2fv(glGetUniformLocation(p, "pairsIn"), 6, &pairs[0].x);
        glUniform1fv(glGetUniformLocation(p, "packedIn"), 6, packed.data());
    });

    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE("entry " + std::to_string(i));
        const Vec2 in = pairs[std::size_t(i)];
        const float p = pack2FloatIntoFloat16(in.x, in.y);
        EXPECT_NEAR(texel(out, 6, i, 0)[0], p, 2e-5f);
        const Vec2 back = unpackFloat16Into2Floats(p);
        EXPECT_NEAR(texel(out, 6, i, 0)[1], back.x, 2e-5f);
        EXPECT_NEAR(texel(out, 6, i, 0)[2], back.y, 2e-5f);
        EXPECT_NEAR(texel(out, 6, i, 0)[3], pack2Nibbles(in.x, in.y), 1e-6f);

        const float v = packed[std::size_t(i)];
        // Each factor of 256 moves the next eight bits up to the binary point, and fmod drops what
        // lies above it. 657930 is 10 * 65536 + 10 * 256 + 10, so the three parts come out near
        // 0.039.
        const float u[3] = {std::fmod(v, 1.0f), std::fmod(v * 256.0f, 1.0f),
                            std::fmod(v * 65536.0f, 1.0f)};
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(texel(out, 6, i, 1)[k], u[k], 1e-5f);
        const float d = v * 255.0f;
        // The fraction of d / 16 is the lower nibble in sixteenths. For 72 / 255, d is 72, so y =
        // 0.5 and the remaining 64 / 255 is about 0.251.
        const float y = d / 16.0f - std::floor(d / 16.0f);
        EXPECT_NEAR(texel(out, 6, i, 2)[0], y, 1e-5f);
        EXPECT_NEAR(texel(out, 6, i, 2)[1], (d - y * 16.0f) / 255.0f, 1e-5f);
        // The signed variant stretches the range 0 to 1 over -1 to 1.
        EXPECT_NEAR(texel(out, 6, i, 2)[2], u[0] * 2.0f - 1.0f, 1e-5f);
    }
    // Known spot values: metalness 0.5 is step 16 of 31, smoothness 0.25 step 16 of 63.
    EXPECT_NEAR(texel(out, 6, 0, 0)[0], 16.0f * 64.0f + 16.0f, 1e-5f);
    // Quantising is not undone by unpacking: 0.5 comes back as 16 / 31, about 0.516, and 0.25 as
    // 16 / 63, about 0.254.
    EXPECT_NEAR(texel(out, 6, 0, 0)[1], 16.0f / 31.0f, 1e-5f);
    EXPECT_NEAR(texel(out, 6, 0, 0)[2], 16.0f / 63.0f, 1e-5f);
    // 1 / 0.0666 is just over 15, which rounds down to step 15, and 15 + 15 * 16 is 255.
    EXPECT_EQ(texel(out, 6, 1, 0)[3], 1.0f) << "Pack2NibblesInto8BitChannel(1, 1) is 255 / 255";
    EXPECT_NEAR(texel(out, 6, 0, 1)[0], 10.0f / 255.0f, 1e-3f)
        << "packed F0 of 0.04 unpacks to 10/256";
}

// ---------------------------------------------------------------------------------------------
// HDR tone mapping
// ---------------------------------------------------------------------------------------------

class ToneMapping : public ShaderHelpersGL {
protected:
    // One pixel for each light level, so the width and the length of the level table are the same
    // constant.
    static constexpr int W = 8;
    static constexpr float EXPOSURE = 3.0f;
    // The first three lie at or below the 0.004 cut of curve 1, entry 3 is the first above it, and
    // entry 5 is the 1.0 that the Reinhard check looks up by index. Values above 1 show that
    // nothing is clamped.
    const std::array<float, W> levels = {0.0f, 0.002f, 0.004f, 0.1f, 0.5f, 1.0f, 2.0f, 8.0f};

    std::vector<float> run(float hdrOn, int algorithm, int godRays, int lighting,
                           Vec2 normal = {0.0f, 0.0f}) {
        std::vector<float> light;
        // Pixel i of the output depends on level i alone, so one draw samples the whole curve.
        for (float l : levels) light.insert(light.end(), {l, l, l, 1.0f});
        GLName lightingTex = makeFloatTexture(W, 1, light);
        GLName diffuseTex = makeConstantTexture(W, 1, 0.3f, 0.2f, 0.1f, 1.0f);
        // The default (0, 0) is a lit surface facing +z; passing (1, 1) marks the pixels as unlit.
        GLName normalTex = makeConstantTexture(W, 1, normal.x, normal.y, 0.5f, 0.5f);
        GLName raysTex = makeConstantTexture(W, 1, 0.5f, 0.25f, 0.125f, 1.0f);
        GLName program =
            buildProgram(fullscreenVertex(), shaders::assembleShader(BuiltinShader::HDRFragment));
        // The result is already in CPU memory when this returns, so the textures and the program
        // can go out of scope with the function.
        return renderFullscreen(program.get(), W, 1,
                                {{0, "lightingBuffer", lightingTex.get()},
                                 {1, "gDiffuseMap", diffuseTex.get()},
                                 {2, "gNormalMap", normalTex.get()},
                                 {3, "gGodsRaysMap", raysTex.get()}},
                                [&](GLuint p) {
                                    // 0.7 is the factor on the god rays, and the expected values
                                    // in GodRaysAddAfterToneMapping repeat it.
                                    glUniform4f(glGetUniformLocation(p, "HDRInfo"), EXPOSURE, hdrOn,
                                                0.7f, float(algorithm));
                                    glUniform2i(glGetUniformLocation(p, "Has"), godRays, lighting);
                                });
    }
};

TEST_F(ToneMapping, EachCurveMatchesItsFormula) {
    for (int algorithm = 0; algorithm < 4; ++algorithm) {
        SCOPED_TRACE("algorithm " + std::to_string(algorithm));
        const auto out = run(1.0f, algorithm, 0, 1);
        for (int i = 0; i < W; ++i) {
            const float expected = toneMap(algorithm, levels[std::size_t(i)], EXPOSURE);
            // The tolerance grows with the value once it passes 1: curve 3 reaches about 2.75 at
            // level 8.
            EXPECT_NEAR(out[std::size_t(i * 4)], expected,
                        1e-5f * std::max(1.0f, std::abs(expected)))
                << "level " << levels[std::size_t(i)];
            EXPECT_EQ(out[std::size_t(i * 4 + 3)], 1.0f);
        }
    }
}

TEST_F(ToneMapping, ReinhardHalvesOneAndFilmicCutsTheToe) {
    const auto reinhard = run(1.0f, 0, 0, 1);
    // Entry 5 is level 1, and 1 / (1 + 1) is 0.5; the 4 skips over the RGBA channels.
    EXPECT_FLOAT_EQ(reinhard[5 * 4], 0.5f);
    const auto filmic = run(1.0f, 1, 0, 1);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(filmic[std::size_t(i * 4)], 0.0f) << "level " << levels[std::size_t(i)];
    EXPECT_GT(filmic[3 * 4], 0.0f);
}

TEST_F(ToneMapping, GodRaysAddAfterToneMapping) {
    const auto out = run(1.0f, 0, 1, 1);
    for (int i = 0; i < W; ++i) {
        const float base = toneMap(0, levels[std::size_t(i)], EXPOSURE);
        // At level 1 this is 0.5 + 0.35 = 0.85. Adding the rays before the curve would give 1.35 /
        // 2.35, about 0.57, so the check tells the two orders apart.
        EXPECT_NEAR(out[std::size_t(i * 4 + 0)], base + 0.5f * 0.7f, 1e-5f);
        EXPECT_NEAR(out[std::size_t(i * 4 + 2)], base + 0.125f * 0.7f, 1e-5f);
    }
}

TEST_F(ToneMapping, UnlitPixelsAndDisabledLightingShowTheDiffuseColour) {
    struct Case {
        const char* name;
        int lighting;
        Vec2 normal;
        float hdrOn;
        float expectedRed;
    };
    const Case cases[] = {
        // Only light is tone mapped: a colour shown as it is stays as it is.
        {"lighting off, HDR on", 0, {0.0f, 0.0f}, 1.0f, 0.3f},
        {"unlit mark, HDR on", 1, {1.0f, 1.0f}, 1.0f, 0.3f},
        {"unlit mark, HDR off", 1, {1.0f, 1.0f}, 0.0f, 0.3f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto out = run(c.hdrOn, 3, 0, c.lighting, c.normal);
        // The light level differs from pixel to pixel, so a constant 0.3 shows that neither the
        // light nor the curve has touched the colour.
        for (int i = 0; i < W; ++i) EXPECT_NEAR(out[std::size_t(i * 4)], c.expectedRed, 1e-5f);
    }
    // HDR off and lit: the light passes unchanged.
    const auto passThrough = run(0.0f, 3, 0, 1);
    // Level 8 must come back as 8: without HDR there is no curve and no clamping to 1.
    for (int i = 0; i < W; ++i)
        EXPECT_NEAR(passThrough[std::size_t(i * 4)], levels[std::size_t(i)], 1e-6f);
}

// ---------------------------------------------------------------------------------------------
// Blur and bloom
// ---------------------------------------------------------------------------------------------

TEST_F(ShaderHelpersGL, BlurOfAConstantImageGainsTwiceTheWeightSum) {
    // Twice a weight sum of 1.0936. On a constant image every sample reads the same value, so the
    // output is that value times the gain, whatever the sample spacing or direction.
    constexpr float GAIN = 2.1872f;
    GLName image = makeConstantTexture(8, 8, 0.2f, 0.4f, 0.6f, 0.8f);
    GLName colour =
        buildProgram(fullscreenVertex(), shaders::assembleShader(BuiltinShader::BlurFragment));
    GLName alpha =
        buildProgram(fullscreenVertex(), shaders::assembleShader(BuiltinShader::BlurSSAOFragment));
    for (const Vec2 dir : {Vec2{1, 0}, Vec2{0, 1}}) {
        SCOPED_TRACE(dir.x > 0 ? "horizontal" : "vertical");
        const auto c =
            renderFullscreen(colour.get(), 8, 8, {{0, "image", image.get()}}, [&](GLuint p) {
                // The last two numbers are the blur direction; the SSAO variant below takes it in
                // the same places of its own uniform.
                glUniform4f(glGetUniformLocation(p, "DataA"), 1.24f, 0.0f, dir.x, dir.y);
                glUniform4f(glGetUniformLocation(p, "strengthModifier"), 1.0f, 1.0f, 1.0f, 1.0f);
                glUniform2i(glGetUniformLocation(p, "Resolution"), 8, 8);
            });
        const auto a =
            renderFullscreen(alpha.get(), 8, 8, {{0, "image", image.get()}}, [&](GLuint p) {
                glUniform4f(glGetUniformLocation(p, "Data"), 0.66f, 0.0f, dir.x, dir.y);
                glUniform1f(glGetUniformLocation(p, "strengthModifier"), 1.0f);
                glUniform2i(glGetUniformLocation(p, "Resolution"), 8, 8);
            });
        for (int t = 0; t < 64; ++t) {
            const float in[4] = {0.2f, 0.4f, 0.6f, 0.8f};
            for (int k = 0; k < 4; ++k)
                ASSERT_NEAR(c[std::size_t(t * 4 + k)], in[k] * GAIN, 1e-5f) << "texel " << t;
            // The SSAO variant blurs alpha only and leaves red at 0. The expected alpha is 0.8 *
            // 2.1872, about 1.75, which only a float target can hold.
            ASSERT_NEAR(a[std::size_t(t * 4 + 3)], 0.8f * GAIN, 1e-5f) << "texel " << t;
            ASSERT_EQ(a[std::size_t(t * 4)], 0.0f);
        }
    }
}

TEST_F(ShaderHelpersGL, BloomKeepsOnlyWhatExceedsTheThreshold) {
    const std::array<float, 6> levels = {0.0f, 0.3f, 0.49f, 0.6f, 1.0f, 5.0f};
    std::vector<float> scene;
    // Green carries half the red level, which doubles the number of inputs tested per pixel.
    for (float l : levels) scene.insert(scene.end(), {l, l * 0.5f, 0.0f, 1.0f});
    GLName sceneTex = makeFloatTexture(6, 1, scene);
    GLName program =
        buildProgram(fullscreenVertex(), shaders::assembleShader(BuiltinShader::BloomFragment));
    const float scale = 0.27f, threshold = 0.55f, exposure = 1.6f;
    const auto out =
        renderFullscreen(program.get(), 6, 1, {{0, "SceneTexture", sceneTex.get()}}, [&](GLuint p) {
            glUniform4f(glGetUniformLocation(p, "Data"), scale, threshold, exposure, 0.0f);
        });
    for (int i = 0; i < 6; ++i) {
        for (int k = 0; k < 2; ++k) {
            const float in = scene[std::size_t(i * 4 + k)];
            // At level 1 the exposed value is 1 - exp(-1.6), about 0.798; less 0.55 and times 0.27
            // that leaves about 0.067.
            const float expected =
                std::max(0.0f, 1.0f - std::exp(-in * exposure) - threshold) * scale;
            EXPECT_NEAR(out[std::size_t(i * 4 + k)], expected, 1e-6f) << "level " << in;
        }
    }
    // 1 - exp(-1.6 x) stays below 0.55 up to x = 0.499: nothing blooms there.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(out[std::size_t(i * 4)], 0.0f);
    EXPECT_GT(out[3 * 4], 0.0f);
}

// ---------------------------------------------------------------------------------------------
// Fog in the final pass
// ---------------------------------------------------------------------------------------------

TEST_F(ShaderHelpersGL, FogFollowsTheDistanceRamp) {
    // The ramp runs from distance 5 to 5 + 65 = 70.
    const float fogNull = 5.0f, fogBlend = 65.0f;
    const float fog[4] = {1.0f, 1.0f, 1.0f, 0.95f};
    const float sceneColour[3] = {0.2f, 0.4f, 0.6f};
    GLName sceneTex =
        makeConstantTexture(4, 4, sceneColour[0], sceneColour[1], sceneColour[2], 1.0f);
    GLName bloomTex = makeConstantTexture(4, 4, 0.1f, 0.1f, 0.1f, 1.0f);
    // The depth value has no influence here, because the matrix used below sends every position to
    // the origin.
    GLName depthTex = makeConstantTexture(4, 4, 0.5f, 0.5f, 0.5f, 0.5f);
    GLName program =
        buildProgram(fullscreenVertex(), shaders::assembleShader(BuiltinShader::FinalFragment));
    ASSERT_NE(program.get(), 0u);

    struct Case {
        float distance;
        int bloom;
    };
    // Covers a point before the ramp, one inside it, its exact end, one beyond it, and the inside
    // point again with bloom.
    for (const Case c :
         {Case{4.0f, 0}, Case{40.0f, 0}, Case{70.0f, 0}, Case{100.0f, 0}, Case{40.0f, 1}}) {
        SCOPED_TRACE("distance " + std::to_string(c.distance) + (c.bloom ? " with bloom" : ""));
        // The camera sits on the x axis, so its x coordinate is the fog distance.
        GLName camera = makeCameraBlock(COLLAPSE_TO_ORIGIN, {c.distance, 0.0f, 0.0f}, 0.1f, 100.0f);
        const auto out =
            renderFullscreen(program.get(), 4, 4,
                             {{0, "SceneTexture", sceneTex.get()},
                              {1, "gBloomMap", bloomTex.get()},
                              {2, "gDepthMap", depthTex.get()}},
                             [&](GLuint p) {
                                 attachCameraBlock(p, camera.get());
                                 glUniform1i(glGetUniformLocation(p, "HasBloom"), c.bloom);
                                 glUniform1i(glGetUniformLocation(p, "HasFog"), 1);
                                 glUniform4fv(glGetUniformLocation(p, "FogColor"), 1, fog);
                                 glUniform1f(glGetUniformLocation(p, "FogDistNull"), fogNull);
                                 glUniform1f(glGetUniformLocation(p, "FogDistBlend"), fogBlend);
                             });
        // At distance 40 the ramp input is 35 / 65, about 0.538, and the smoothstep gives about
        // 0.558.
        const float omega = smoothstep01((c.distance - fogNull) / fogBlend);
        const float fogAlpha = fog[3] * omega;
        for (int k = 0; k < 3; ++k) {
            // Bloom joins the scene colour before the fog, so the fog dims it too.
            const float scene = sceneColour[k] + (c.bloom ? 0.1f : 0.0f);
            // The ramp enters twice, once in the fog colour and once in the fog alpha. At distance
            // 40 alpha is 0.95 * 0.558 = 0.53, and red without bloom is 0.558 * 0.53 + 0.2 * 0.47,
            // about 0.389.
            const float expected = fog[k] * omega * fogAlpha + scene * (1.0f - fogAlpha);
            EXPECT_NEAR(out[std::size_t(k)], expected, 1e-5f);
        }
        EXPECT_NEAR(out[3], 1.0f, 1e-6f);
    }
}

// Nearer than the null distance nothing changes; beyond null + blend the full fog colour.
TEST_F(ShaderHelpersGL, FogEndsOfTheRampAreExact) {
    GLName sceneTex = makeConstantTexture(2, 2, 0.2f, 0.4f, 0.6f, 1.0f);
    GLName depthTex = makeConstantTexture(2, 2, 0.5f, 0.5f, 0.5f, 0.5f);
    GLName program =
        buildProgram(fullscreenVertex(), shaders::assembleShader(BuiltinShader::FinalFragment));
    const auto at = [&](float distance) {
        // The camera is on the y axis here, as only the length of its position counts. The buffer
        // lives until the lambda returns, which is after the draw.
        GLName camera = makeCameraBlock(COLLAPSE_TO_ORIGIN, {0.0f, distance, 0.0f}, 0.1f, 100.0f);
        return renderFullscreen(
            program.get(), 2, 2,
            {{0, "SceneTexture", sceneTex.get()}, {2, "gDepthMap", depthTex.get()}}, [&](GLuint p) {
                attachCameraBlock(p, camera.get());
                glUniform1i(glGetUniformLocation(p, "HasBloom"), 0);
                glUniform1i(glGetUniformLocation(p, "HasFog"), 1);
                glUniform4f(glGetUniformLocation(p, "FogColor"), 1.0f, 1.0f, 1.0f, 0.95f);
                glUniform1f(glGetUniformLocation(p, "FogDistNull"), 5.0f);
                glUniform1f(glGetUniformLocation(p, "FogDistBlend"), 65.0f);
            });
    };
    const auto near = at(4.0f);
    // Below the ramp the fog alpha is 0, so the scene colour must come through with no more than
    // float rounding.
    EXPECT_FLOAT_EQ(near[0], 0.2f);
    EXPECT_FLOAT_EQ(near[2], 0.6f);
    const auto far = at(70.0f);
    // At 70 the ramp is exactly 1, but the fog alpha is 0.95, so a twentieth of the scene still
    // shows: 0.95 + 0.01 = 0.96.
    EXPECT_NEAR(far[0], 0.95f + 0.2f * 0.05f, 1e-6f);
}

// ---------------------------------------------------------------------------------------------
// Light attenuation
// ---------------------------------------------------------------------------------------------

// A point light 2 units above a pixel at the origin facing it. With the attenuation model
// changed alone, the result scales by the model's factor; model 5 and above give no light. The
// Blinn-Phong-only variant gives the same light for a Blinn-Phong material with no diffuse model.
TEST_F(ShaderHelpersGL, PointLightAttenuationModels) {
    constexpr int W = 2;
    GLName diffuse = makeConstantTexture(W, W, 0.8f, 0.6f, 0.4f, 1.0f);
    // Normal +z (encoded (0,0)); material 0 with ao 0.5; metalness 0, smoothness 0.5.
    const float packedMS = pack2FloatIntoFloat16(0.0001f, 0.5f);
    GLName normal = makeConstantTexture(W, W, 0.0f, 0.0f, 0.5f, packedMS);
    GLName misc = makeConstantTexture(W, W, 0.0f, 1.0f, 0.0f, 0.0f); // no glow, full specular
    GLName depth = makeConstantTexture(W, W, 0.5f, 0.5f, 0.5f, 0.5f);
    GLName ssao = makeConstantTexture(W, W, 0.0f, 0.0f, 0.0f, 0.0f);
    // The collapse matrix puts the lit point at the origin, so this position only sets the viewing
    // direction.
    GLName camera = makeCameraBlock(COLLAPSE_TO_ORIGIN, {0.0f, 1.0f, 3.0f}, 0.1f, 100.0f);

    GLName full = buildProgram(shaders::assembleShader(BuiltinShader::FullscreenVertex),
                               shaders::assembleShader(BuiltinShader::LightFragment));
    GLName optimized = buildProgram(shaders::assembleShader(BuiltinShader::FullscreenVertex),
                                    shaders::assembleShader(BuiltinShader::LightOptimizedFragment));
    ASSERT_NE(full.get(), 0u);

    // Everything but the program and the attenuation model is fixed in here, so two results can
    // differ only through those two arguments.
    const auto light = [&](GLuint program, float model) {
        return renderFullscreen(
            program, W, W,
            {{0, "gDiffuseMap", diffuse.get()},
             {1, "gNormalMap", normal.get()},
             {2, "gMiscMap", misc.get()},
             {3, "gDepthMap", depth.get()},
             {4, "gSSAOMap", ssao.get()}},
            [&](GLuint p) {
                attachCameraBlock(p, camera.get());
                // The first number is the packed F0 of 0.04 from the float packing test.
                const float material[4] = {657930.0f / 16777216.0f, 0.5f, 1.0f, 0.0f};
                glUniform4fv(glGetUniformLocation(p, "materials"), 1, material);
                glUniform4f(glGetUniformLocation(p, "ScreenData"), 0.0f, 2.2f, float(W), float(W));
                glUniform4f(glGetUniformLocation(p, "LightDataA"), 0.005f, 2.0f, 1.0f, 0.0f);
                glUniform4f(glGetUniformLocation(p, "LightDataB"), 0.0f, 0.0f, 1.0f, 0.5f);
                // 0.25 is the quadratic term used by model 3, and the last three numbers place the
                // light at (0, 0, 2), which makes the distance 2.
                glUniform4f(glGetUniformLocation(p, "LightDataC"), 0.25f, 0.0f, 0.0f, 2.0f);
                glUniform4f(glGetUniformLocation(p, "LightDataD"), 1.0f, 1.0f, 1.0f, 1.0f);
                glUniform4f(glGetUniformLocation(p, "LightDataE"), 0.0f, 0.0f, model, 0.0f);
            });
    };

    const auto unattenuated = light(full.get(), 0.0f); // 1 / max(1, constant 1)
    // The later checks compare multiples of this value, so a black baseline would let them pass
    // without testing anything.
    ASSERT_GT(unattenuated[0], 0.0f);
    struct Case {
        float model;
        float factor;
    };
    // d = 2: 1/2, 1/4, 1/(1 + 0.5*2 + 0.25*4) = 1/3, 1/(2/1 + 1)^2 = 1/9, then nothing.
    for (const Case c : {Case{1, 0.5f}, Case{2, 0.25f}, Case{3, 1.0f / 3.0f}, Case{4, 1.0f / 9.0f},
                         Case{5, 0.0f}, Case{7, 0.0f}}) {
        SCOPED_TRACE("model " + std::to_string(int(c.model)));
        const auto out = light(full.get(), c.model);
        // Comparing ratios to the baseline keeps the lighting formula itself out of the expected
        // values; only the attenuation factor is tested.
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(out[std::size_t(k)], unattenuated[std::size_t(k)] * c.factor, 1e-5f);
    }
    // Model 0 suffices here: the optimised program is held against the full program's baseline and
    // not against a CPU formula.
    const auto fast = light(optimized.get(), 0.0f);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(fast[std::size_t(k)], unattenuated[std::size_t(k)], 1e-5f);
}
