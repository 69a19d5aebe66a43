// The cost of one frame of the game, against the cheapest full-screen pass this machine can run
// and, pass by pass, against a floor of the pass's own shape.
//
// Runs Quorvo Space as the player starts it (its scene, assets from the build's data/, default
// settings, 1024 x 768, timing overlay shown) with a fixed step, then:
//   1. WARM_UP frames that are not measured;
//   2. MEASURED frames timed from one frame's start to the next and counted for heap allocations;
//   3. PROFILED frames with the GPU pass profiler on, for the time of each pass;
//   4. the floor: one full-screen pass that samples one RGBA16F texture and writes RGBA8 at the
//      window's size, drawn FLOOR_DRAWS times;
//   5. each pass's floor: the full-screen draws the pass makes, each with the same target size
//      (the window's, or a half, quarter, ... of it), the same target formats and the same number
//      of texture reads per pixel,
//      and nothing else (no blending, depth or stencil, no arithmetic beyond summing the reads).
//   6. between 3 and 4: each quality preset (low, medium, high) for PRESET_WARM_UP frames and
//      PRESET_MEASURED measured ones, then the high preset holding 30 frames a second by dynamic
//      resolution (DYNAMIC_WARM_UP frames to settle, DYNAMIC_MEASURED measured), each timed by
//      the wall clock from one frame's start to the next, and set against the floor of 4.
// Passes and their floors are timed alike: by the process's CPU time between two glFinish calls
// (on llvmpipe that is the rasteriser threads' work, whatever else the machine runs). A
// GL_TIME_ELAPSED query around a single draw closes before those threads have finished it, so
// queries undercount one-draw floors many times over; the wall clock counts the time other
// programs take from the process, so passes and floors timed minutes apart on a shared machine
// are not comparable by it. The frame is timed by both clocks.
// It prints the median frame time, each pass's median beside its floor and their ratio, the
// floor, the ratio frame / floor, the allocations per steady frame, the start-up time and the
// resident memory.
//
// Needs a display (run it under tools/with-display.sh) and the baked data/ directory; without
// either it prints why and exits with 0.

#include "Game.h"

#include "engine/EngineCore.h"
#include "core/EngineGlobals.h"
#include "core/platform/ProcessClock.h"
#include "render/GpuPassProfiler.h"
#include "render/Renderer.h"
#include "render/RenderQuality.h"
#include "render/passes/BloomChainPass.h"
#include "support/AllocationCounter.h"

#include <GL/glew.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr unsigned WIDTH = 1024;
constexpr unsigned HEIGHT = 768;
constexpr std::size_t WARM_UP = 120;
constexpr std::size_t MEASURED = 120;
constexpr std::size_t PROFILED = 120;
constexpr std::size_t PRESET_WARM_UP = 20;
constexpr std::size_t PRESET_MEASURED = 60;
constexpr std::size_t DYNAMIC_WARM_UP = 90;
constexpr std::size_t DYNAMIC_MEASURED = 120;
constexpr double DYNAMIC_TARGET_FPS = 30.0;
constexpr std::array<Engine::epriv::RenderQuality, 3> PRESETS = {
    Engine::epriv::RenderQuality::Low, Engine::epriv::RenderQuality::Medium, Engine::epriv::RenderQuality::High};
constexpr std::size_t FLOOR_WARM_UP = 10;
constexpr std::size_t FLOOR_DRAWS = 60;

using Clock = std::chrono::steady_clock;

double milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

/// The CPU time of the whole process (every thread) in milliseconds.
double processCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1.0e3 + static_cast<double>(t.tv_nsec) / 1.0e6;
}

template <class T> double median(std::vector<T> values) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    if (values.size() % 2 == 1) return static_cast<double>(values[mid]);
    return (static_cast<double>(values[mid - 1]) + static_cast<double>(values[mid])) / 2.0;
}

template <class T> double percentile95(std::vector<T> values) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    const auto rank = static_cast<std::size_t>(std::ceil(0.95 * static_cast<double>(values.size())));
    return static_cast<double>(values[std::clamp<std::size_t>(rank, 1, values.size()) - 1]);
}

/// "VmRSS" or "VmHWM" of /proc/self/status in megabytes; 0 where unknown.
double memoryMegabytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.rfind(prefix, 0) == 0) return std::strtod(line.c_str() + prefix.size(), nullptr) / 1024.0;
    return 0.0;
}

// -------------------------------------------------------------------------------------------------
// The floor pass
// -------------------------------------------------------------------------------------------------

constexpr const char* FLOOR_VERTEX = R"(#version 330 core
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

constexpr const char* FLOOR_FRAGMENT = R"(#version 330 core
uniform sampler2D source;
out vec4 colour;
void main() { colour = texture(source, gl_FragCoord.xy / vec2(textureSize(source, 0))); }
)";

struct FloorTimes {
    double wallMs = 0.0;
    double cpuMs = 0.0;
    bool ok = false;
};

GLuint compile(GLenum type, const char* text) {
    const GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        std::array<char, 1024> log{};
        glGetShaderInfoLog(shader, static_cast<GLsizei>(log.size()), nullptr, log.data());
        std::printf("bench_frame: floor shader did not compile: %s\n", log.data());
    }
    return shader;
}

/// Draws the floor pass with its own GL objects, deleted again before it returns. Runs while the
/// engine still owns the context, just before it shuts down; the GL state it leaves behind is
/// not used again.
FloorTimes measureFloor() {
    FloorTimes result;
    std::vector<std::uint16_t> halfs(static_cast<std::size_t>(WIDTH) * HEIGHT * 4, 0x3800); // 0.5
    GLuint source = 0;
    GLuint target = 0;
    GLuint framebuffer = 0;
    GLuint vertexArray = 0;
    glGenTextures(1, &source);
    glBindTexture(GL_TEXTURE_2D, source);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA16F, WIDTH, HEIGHT, 0, GL_RGBA, GL_HALF_FLOAT, halfs.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glGenTextures(1, &target);
    glBindTexture(GL_TEXTURE_2D, target);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, WIDTH, HEIGHT, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    glGenVertexArrays(1, &vertexArray);
    glBindVertexArray(vertexArray);

    const GLuint vertex = compile(GL_VERTEX_SHADER, FLOOR_VERTEX);
    const GLuint fragment = compile(GL_FRAGMENT_SHADER, FLOOR_FRAGMENT);
    const GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);

    if (linked == GL_TRUE && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
        glUseProgram(program);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, source);
        glUniform1i(glGetUniformLocation(program, "source"), 0);
        glViewport(0, 0, WIDTH, HEIGHT);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_STENCIL_TEST);
        glDisable(GL_BLEND);
        glDisable(GL_CULL_FACE);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        std::vector<double> wall;
        std::vector<double> cpu;
        for (std::size_t i = 0; i < FLOOR_WARM_UP + FLOOR_DRAWS; ++i) {
            glFinish();
            const Clock::time_point start = Clock::now();
            const double cpuStart = processCpuMs();
            glDrawArrays(GL_TRIANGLES, 0, 3);
            glFinish();
            const double cpuEnd = processCpuMs();
            const Clock::time_point end = Clock::now();
            if (i < FLOOR_WARM_UP) continue;
            wall.push_back(milliseconds(end - start));
            cpu.push_back(cpuEnd - cpuStart);
        }
        result = {median(wall), median(cpu), true};
    } else {
        std::puts("bench_frame: the floor pass could not be set up");
    }

    glUseProgram(0);
    glDeleteProgram(program);
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteTextures(1, &source);
    glDeleteTextures(1, &target);
    glBindVertexArray(0);
    glDeleteVertexArrays(1, &vertexArray);
    return result;
}

// -------------------------------------------------------------------------------------------------
// Each pass's floor
// -------------------------------------------------------------------------------------------------

/// One full-screen draw of a pass's floor: its target size, formats and reads per pixel.
struct FloorDraw {
    unsigned divisor = 1;                ///< the window's size divided by this on each side
    std::vector<GLenum> formats;         ///< one colour target per format
    int reads = 0;                       ///< texture reads per pixel
    int count = 1;                       ///< how many times the pass draws this
};

/// The floor of one timed pass: the draws it makes, in order.
struct PassFloor {
    Engine::epriv::GpuPass pass;
    std::vector<FloorDraw> draws;
    double ms = 0.0; ///< median process CPU time of the draws between two glFinish calls, as the passes are timed
    bool ok = false;
};

/// The draws of each pass of the game's frame with the renderer's present settings. Passes the
/// game does not run, or whose work is not a full-screen shape (forward, overlay, physics
/// lines), have no floor.
std::vector<PassFloor> passFloorShapes(const Engine::epriv::Renderer& renderer) {
    using Engine::epriv::GpuPass;
    const std::vector<GLenum> gbufferTargets = {GL_RGB8, GL_RGBA16F, GL_RGBA8}; // diffuse, normal, misc
    std::vector<PassFloor> shapes;
    // Geometry: the scene's pixels into the three targets, one material texture read.
    shapes.push_back({GpuPass::Geometry, {{1, gbufferTargets, 1, 1}}});
    // Sky: the pixels nothing covered, into the same targets, nothing read.
    shapes.push_back({GpuPass::Sky, {{1, gbufferTargets, 0, 1}}});
    // God rays: the half-size clear, and the radial samples when a source is set.
    const bool rays = renderer.godRays.enabled && renderer.godRays.object != nullptr;
    shapes.push_back({GpuPass::GodRays, {{2, {GL_RGBA8}, rays ? renderer.godRays.samples : 0, 1}}});
    // SSAO at its reduced size: the view depth (one read), the occlusion (normal, centre and
    // the samples), the five-tap blurs; then the upsample to the window (depth and four texels).
    if (renderer.ssao.enabled) {
        const auto d = static_cast<unsigned>(std::max(renderer.ssao.resolutionDivisor, 1));
        const int samples = std::clamp(renderer.ssao.samples, 1, Engine::SSAOSettings::MAX_SAMPLES);
        PassFloor ssao{GpuPass::SSAO, {{d, {GL_R32F}, 1, 1}, {d, {GL_RG16F}, 2 + samples, 1}}};
        if (renderer.ssao.blurEnabled && renderer.ssao.blurPasses > 0)
            ssao.draws.push_back({d, {GL_RG16F}, 5, 2 * renderer.ssao.blurPasses});
        ssao.draws.push_back({1, {GL_RGBA8}, 5, 1});
        shapes.push_back(ssao);
    }
    // Stencil: one normal read per pixel.
    shapes.push_back({GpuPass::Stencil, {{1, {GL_RGBA8}, 1, 1}}});
    // Lighting: the five geometry-buffer inputs of each pixel, once, into the light target.
    shapes.push_back({GpuPass::Lighting, {{1, {GL_RGB16F}, 5, 1}}});
    // Image-based light: four geometry-buffer inputs, two cube maps and the BRDF table.
    shapes.push_back({GpuPass::ImageBasedLight, {{1, {GL_RGB16F}, 7, 1}}});
    // HDR, a pass of its own only with depth of field: light, diffuse and normal (and the god
    // rays when on) into misc.
    const int toneMapReads = renderer.godRays.enabled ? 4 : 3;
    if (renderer.depthOfField.enabled) shapes.push_back({GpuPass::HDR, {{1, {GL_RGBA8}, toneMapReads, 1}}});
    // Bloom: the light into the quarter-size first level (four reads), each further level from
    // the one above (four reads), then each level but the smallest on the way up (five reads).
    if (renderer.bloom.enabled) {
        const int levels = Engine::epriv::BloomChainPass::levelCount(renderer.bloom.levels, WIDTH, HEIGHT);
        PassFloor bloom{GpuPass::Bloom, {{4, {GL_RGBA16F}, 4, 1}}};
        for (int i = 1; i < levels; ++i) bloom.draws.push_back({4u << i, {GL_RGBA16F}, 4, 1});
        for (int i = levels - 2; i >= 0; --i) bloom.draws.push_back({4u << i, {GL_RGBA16F}, 5, 1});
        shapes.push_back(bloom);
    }
    if (renderer.depthOfField.enabled) shapes.push_back({GpuPass::DepthOfField, {{1, {GL_RGB16F}, 42, 1}}});
    // Final: the image (tone mapped here without depth of field) and bloom, and depth with fog,
    // into an 8-bit target (misc under anti-aliasing, the window without); after depth of field,
    // into the light target.
    const bool antiAliased = renderer.antiAliasingAlgorithm != Engine::epriv::AntiAliasingAlgorithm::None;
    const int finalReads = (renderer.depthOfField.enabled ? 1 : toneMapReads) + (renderer.bloom.enabled ? 1 : 0) +
                           (renderer.fog.enabled ? 1 : 0);
    const bool wide = antiAliased && renderer.depthOfField.enabled;
    shapes.push_back({GpuPass::Final, {{1, {wide ? GLenum(GL_RGB16F) : GLenum(GL_RGBA8)}, finalReads, 1}}});
    // FXAA: depth, five neighbours and four taps along the edge into the window.
    if (renderer.antiAliasingAlgorithm == Engine::epriv::AntiAliasingAlgorithm::FXAA)
        shapes.push_back({GpuPass::FXAA, {{1, {GL_RGBA8}, 10, 1}}});
    return shapes;
}

/// A fragment source that sums `reads` samples of `source` around the pixel and writes the sum
/// into `targets` outputs.
std::string floorFragmentSource(int reads, std::size_t targets) {
    std::string text = "#version 330 core\nuniform sampler2D source;\nuniform vec2 size;\n";
    for (std::size_t t = 0; t < targets; ++t)
        text += "layout (location = " + std::to_string(t) + ") out vec4 out" + std::to_string(t) + ";\n";
    text += "void main() {\n    vec2 uv = gl_FragCoord.xy / size;\n    vec4 sum = vec4(uv, 0.0, 1.0);\n";
    // Distinct offsets, so that no two reads are the same.
    for (int i = 0; i < reads; ++i)
        text += "    sum += texture(source, uv + vec2(" + std::to_string(0.37 * (i % 7) - 1.0) + ", " +
                std::to_string(0.29 * (i / 7) - 1.0) + ") / size);\n";
    for (std::size_t t = 0; t < targets; ++t) text += "    out" + std::to_string(t) + " = sum;\n";
    text += "}\n";
    return text;
}

GLenum pixelFormatOf(GLenum internalFormat) {
    switch (internalFormat) {
    case GL_RGB8:
    case GL_RGB16F: return GL_RGB;
    case GL_R32F: return GL_RED;
    case GL_RG16F: return GL_RG;
    default: return GL_RGBA;
    }
}

/// Times each shape's draws (all of them, one after the other, as one sample) FLOOR_DRAWS
/// times after FLOOR_WARM_UP untimed rounds, with GL objects of its own that are deleted again.
void measurePassFloors(std::vector<PassFloor>& shapes) {
    std::vector<std::uint16_t> halfs(static_cast<std::size_t>(WIDTH) * HEIGHT * 4, 0x3800); // 0.5
    GLuint source = 0;
    GLuint vertexArray = 0;
    glGenTextures(1, &source);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, source);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA16F, WIDTH, HEIGHT, 0, GL_RGBA, GL_HALF_FLOAT, halfs.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glGenVertexArrays(1, &vertexArray);
    glBindVertexArray(vertexArray);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    const GLuint vertex = compile(GL_VERTEX_SHADER, FLOOR_VERTEX);

    // The objects of one draw: a framebuffer with its targets and a program.
    struct Prepared {
        GLuint framebuffer = 0;
        std::vector<GLuint> targets;
        GLuint program = 0;
        GLuint fragment = 0;
        GLsizei width = 0;
        GLsizei height = 0;
        int count = 1;
        bool ok = false;
    };
    for (PassFloor& shape : shapes) {
        std::vector<Prepared> prepared;
        bool ok = true;
        for (const FloorDraw& draw : shape.draws) {
            Prepared p;
            p.width = static_cast<GLsizei>(std::max(WIDTH / draw.divisor, 1u));
            p.height = static_cast<GLsizei>(std::max(HEIGHT / draw.divisor, 1u));
            p.count = draw.count;
            glGenFramebuffers(1, &p.framebuffer);
            glBindFramebuffer(GL_FRAMEBUFFER, p.framebuffer);
            std::vector<GLenum> attachments;
            for (std::size_t t = 0; t < draw.formats.size(); ++t) {
                GLuint target = 0;
                glGenTextures(1, &target);
                glBindTexture(GL_TEXTURE_2D, target);
                const GLenum type = draw.formats[t] == GL_RGB16F || draw.formats[t] == GL_RGBA16F ? GL_FLOAT : GL_UNSIGNED_BYTE;
                glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(draw.formats[t]), p.width, p.height, 0,
                             pixelFormatOf(draw.formats[t]), type, nullptr);
                glFramebufferTexture2D(GL_FRAMEBUFFER, static_cast<GLenum>(GL_COLOR_ATTACHMENT0 + t), GL_TEXTURE_2D, target, 0);
                attachments.push_back(static_cast<GLenum>(GL_COLOR_ATTACHMENT0 + t));
                p.targets.push_back(target);
            }
            glDrawBuffers(static_cast<GLsizei>(attachments.size()), attachments.data());
            const std::string text = floorFragmentSource(draw.reads, draw.formats.size());
            p.fragment = compile(GL_FRAGMENT_SHADER, text.c_str());
            p.program = glCreateProgram();
            glAttachShader(p.program, vertex);
            glAttachShader(p.program, p.fragment);
            glLinkProgram(p.program);
            GLint linked = GL_FALSE;
            glGetProgramiv(p.program, GL_LINK_STATUS, &linked);
            p.ok = linked == GL_TRUE && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
            ok = ok && p.ok;
            glUseProgram(p.program);
            glUniform1i(glGetUniformLocation(p.program, "source"), 0);
            glUniform2f(glGetUniformLocation(p.program, "size"), static_cast<float>(p.width), static_cast<float>(p.height));
            prepared.push_back(std::move(p));
        }
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, source);
        if (ok) {
            // Timed as the passes are: the process's CPU time between two glFinish calls.
            std::vector<double> cpu;
            for (std::size_t i = 0; i < FLOOR_WARM_UP + FLOOR_DRAWS; ++i) {
                glFinish();
                const double start = processCpuMs();
                for (const Prepared& p : prepared) {
                    glBindFramebuffer(GL_FRAMEBUFFER, p.framebuffer);
                    glUseProgram(p.program);
                    glViewport(0, 0, p.width, p.height);
                    for (int c = 0; c < p.count; ++c) glDrawArrays(GL_TRIANGLES, 0, 3);
                }
                glFinish();
                if (i >= FLOOR_WARM_UP) cpu.push_back(processCpuMs() - start);
            }
            shape.ms = median(cpu);
            shape.ok = true;
        } else {
            std::printf("bench_frame: the floor of pass %s could not be set up\n", Engine::epriv::gpuPassName(shape.pass));
        }
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glUseProgram(0);
        for (Prepared& p : prepared) {
            glDeleteProgram(p.program);
            glDeleteShader(p.fragment);
            glDeleteFramebuffers(1, &p.framebuffer);
            glDeleteTextures(static_cast<GLsizei>(p.targets.size()), p.targets.data());
        }
    }
    glDeleteShader(vertex);
    glDeleteTextures(1, &source);
    glBindVertexArray(0);
    glDeleteVertexArrays(1, &vertexArray);
}

// -------------------------------------------------------------------------------------------------
// The game's run
// -------------------------------------------------------------------------------------------------

/// What the hooks record, frame by frame. Storage is reserved before the first frame, so that
/// recording allocates nothing while allocations are counted.
struct Recording {
    std::size_t frame = 0; // the frame now starting, from 1
    std::vector<Clock::time_point> frameStarts;
    std::vector<double> frameStartsCpuMs;
    std::vector<bench::AllocationCount> allocationsAtStart;
    std::vector<double> renderMs;
    std::vector<double> displayMs;
    std::vector<double> logicMs;
    double startupMs = -1.0;
    double rssMb = 0.0;
    double peakRssMb = 0.0;
    std::array<Engine::epriv::GpuPassStats, Engine::epriv::GPU_PASS_COUNT> passes{};
    // The same passes over as many frames again with the other way of shading lights.
    std::array<Engine::epriv::GpuPassStats, Engine::epriv::GPU_PASS_COUNT> otherShadingPasses{};
    Engine::epriv::LightShading shading = Engine::epriv::LightShading::Tiled;
    FloorTimes floor;
    std::vector<PassFloor> passFloors;
    // BENCH_FRAME_TRACE=1: a short run that prints the call stacks of one steady frame's
    // allocations instead of measuring.
    bool tracing = std::getenv("BENCH_FRAME_TRACE") != nullptr;
    // The frame starts of each preset's measured frames, then of the dynamic run with the scale
    // each of its frames was drawn at.
    std::array<std::vector<Clock::time_point>, PRESETS.size()> presetStarts;
    std::vector<Clock::time_point> dynamicStarts;
    std::vector<float> dynamicScales;
    // BENCH_FRAME_SHORT=1: a quick look (30 frames each) while working on a pass.
    bool shortRun = std::getenv("BENCH_FRAME_SHORT") != nullptr;
    std::size_t warmUp = tracing ? 8 : (shortRun ? 30 : WARM_UP);
    std::size_t measured = tracing ? 2 : (shortRun ? 30 : MEASURED);
    std::size_t profiled = tracing ? 0 : (shortRun ? 30 : PROFILED);
    std::size_t presetWarmUp = shortRun ? 10 : PRESET_WARM_UP;
    std::size_t presetMeasured = tracing ? 0 : (shortRun ? 30 : PRESET_MEASURED);
    std::size_t dynamicWarmUp = shortRun ? 60 : DYNAMIC_WARM_UP;
    std::size_t dynamicMeasured = tracing ? 0 : (shortRun ? 60 : DYNAMIC_MEASURED);

    /// The first frame after the pass measurements (3), where the presets begin.
    [[nodiscard]] std::size_t presetsBegin() const { return warmUp + measured + 2 * profiled + 1; }
    /// The first frame of the dynamic run's warm-up.
    [[nodiscard]] std::size_t dynamicBegin() const {
        return presetsBegin() + (presetMeasured > 0 ? PRESETS.size() * (presetWarmUp + presetMeasured) : 0);
    }
    /// Every frame of the run.
    [[nodiscard]] std::size_t totalFrames() const {
        return dynamicBegin() + (dynamicMeasured > 0 ? dynamicWarmUp + dynamicMeasured + 1 : 0);
    }

    Recording() {
        frameStarts.reserve(MEASURED + 1);
        frameStartsCpuMs.reserve(MEASURED + 1);
        allocationsAtStart.reserve(MEASURED + 1);
        renderMs.reserve(MEASURED);
        displayMs.reserve(MEASURED);
        logicMs.reserve(MEASURED);
        for (auto& starts : presetStarts) starts.reserve(PRESET_MEASURED + 1);
        dynamicStarts.reserve(DYNAMIC_MEASURED + 1);
        dynamicScales.reserve(DYNAMIC_MEASURED + 1);
    }

    // Called at the start of every frame's logic update, before the game's hotkeys.
    void onFrameStart() {
        ++frame;
        if (frame == 2) {
            // Frame 1 has been presented.
            if (const auto ms = Engine::epriv::platform::ProcessClock::millisecondsSinceStart()) startupMs = *ms;
        }
        const std::size_t first = warmUp + 1;
        if (tracing) bench::setTracing(frame == first);
        if (frame == first) bench::setClassifying(true);
        if (frame >= first && frame <= first + measured) {
            allocationsAtStart.push_back(bench::allocationCount());
            frameStarts.push_back(Clock::now());
            frameStartsCpuMs.push_back(processCpuMs());
            if (frame > first) {
                // The phases of the frame that just ended.
                const Engine::epriv::DebugManager& debug = Engine::epriv::Core::engine->debugManager;
                renderMs.push_back(static_cast<double>(debug.renderTime) / 1000.0);
                displayMs.push_back(static_cast<double>(debug.displayTime) / 1000.0);
                logicMs.push_back(static_cast<double>(debug.logicTime + debug.physicsTime) / 1000.0);
            }
        }
        Engine::epriv::Renderer* renderer = Engine::epriv::Core::renderer;
        if (frame == first && renderer != nullptr) {
            // BENCH_FRAME_LIGHT_SHADING=volumes measures the volume pass first.
            const char* chosen = std::getenv("BENCH_FRAME_LIGHT_SHADING");
            if (chosen != nullptr && std::string(chosen) == "volumes") renderer->lightShading = Engine::epriv::LightShading::Volumes;
            if (chosen != nullptr && std::string(chosen) == "tiled") renderer->lightShading = Engine::epriv::LightShading::Tiled;
            shading = renderer->lightShading;
        }
        if (frame == first + measured) {
            rssMb = memoryMegabytes("VmRSS");
            peakRssMb = memoryMegabytes("VmHWM");
            if (renderer != nullptr) {
                renderer->profiler().setClock(Engine::epriv::GpuPassProfiler::Clock::FinishedProcessCpu);
                renderer->profiler().setEnabled(true);
            }
        }
        if (renderer != nullptr && frame >= presetsBegin()) onLaterFrame(*renderer);
        if (frame == first + measured + profiled && renderer != nullptr && profiled > 0) {
            collect(passes);
            renderer->profiler().setEnabled(false);
            renderer->lightShading = shading == Engine::epriv::LightShading::Tiled ? Engine::epriv::LightShading::Volumes
                                                                                  : Engine::epriv::LightShading::Tiled;
            renderer->profiler().setEnabled(true);
        }
    }

    // The presets and the dynamic run, after the passes were measured.
    void onLaterFrame(Engine::epriv::Renderer& renderer) {
        if (presetMeasured > 0 && frame == presetsBegin() && profiled > 0) {
            collect(otherShadingPasses);
            renderer.profiler().setEnabled(false);
            renderer.lightShading = shading;
        }
        const Clock::time_point now = Clock::now();
        if (presetMeasured > 0 && frame >= presetsBegin() && frame <= dynamicBegin()) {
            const std::size_t offset = frame - presetsBegin();
            const std::size_t preset = offset / (presetWarmUp + presetMeasured);
            const std::size_t within = offset % (presetWarmUp + presetMeasured);
            // The start of a preset's first frame closes the last measured frame of the one before.
            if (within == 0 && preset > 0) presetStarts[preset - 1].push_back(now);
            if (preset < PRESETS.size()) {
                if (within == 0) renderer.applyQuality(PRESETS[preset]);
                if (within >= presetWarmUp) presetStarts[preset].push_back(now);
            }
        }
        if (dynamicMeasured == 0 || frame < dynamicBegin()) return;
        const std::size_t within = frame - dynamicBegin();
        if (within == 0) {
            renderer.applyQuality(Engine::epriv::RenderQuality::High);
            renderer.targetFps = DYNAMIC_TARGET_FPS;
        }
        if (within >= dynamicWarmUp) dynamicStarts.push_back(now);
        // The scale the frame that just ended was drawn at.
        if (within > dynamicWarmUp) dynamicScales.push_back(renderer.renderScale);
    }

    void collect(std::array<Engine::epriv::GpuPassStats, Engine::epriv::GPU_PASS_COUNT>& into) {
        Engine::epriv::GpuPassProfiler& profiler = Engine::epriv::Core::renderer->profiler();
        for (std::size_t p = 0; p < into.size(); ++p) into[p] = profiler.stats(static_cast<Engine::epriv::GpuPass>(p));
    }

    // Called at shutdown while the renderer and its context still exist.
    void onShutdown() {
        if (Engine::epriv::Core::renderer) {
            if (presetMeasured == 0 || profiled == 0) collect(profiled > 0 ? otherShadingPasses : passes);
            Engine::epriv::Core::renderer->lightShading = shading;
            Engine::epriv::Core::renderer->profiler().setEnabled(false);
            passFloors = passFloorShapes(*Engine::epriv::Core::renderer);
        }
        floor = measureFloor();
        measurePassFloors(passFloors);
    }
};

/// The times between successive starts, in milliseconds.
std::vector<double> intervalsMs(const std::vector<Clock::time_point>& starts) {
    std::vector<double> ms;
    for (std::size_t i = 1; i < starts.size(); ++i) ms.push_back(milliseconds(starts[i] - starts[i - 1]));
    return ms;
}

void printPresets(const Recording& r) {
    for (std::size_t p = 0; p < PRESETS.size(); ++p) {
        const std::vector<double> ms = intervalsMs(r.presetStarts[p]);
        if (ms.empty()) continue;
        const double frame = median(ms);
        std::printf("Preset %s: median=%.1f ms fps=%.1f floors=%.1f\n", Engine::epriv::renderQualityName(PRESETS[p]),
                    frame, 1000.0 / frame, r.floor.ok && r.floor.wallMs > 0.0 ? frame / r.floor.wallMs : 0.0);
    }
    const std::vector<double> ms = intervalsMs(r.dynamicStarts);
    if (ms.empty()) return;
    std::printf("Dynamic target=%.0f: median=%.1f ms p95=%.1f ms scale=%.2f\n", DYNAMIC_TARGET_FPS, median(ms),
                percentile95(ms), median(r.dynamicScales));
}

void printResults(const Recording& r) {
    std::vector<double> frameMs;
    std::vector<double> frameCpuMs;
    std::vector<std::uint64_t> mainAllocations;
    std::vector<std::uint64_t> allAllocations;
    std::vector<std::uint64_t> mainBytes;
    std::vector<std::uint64_t> engineAllocations;
    for (std::size_t i = 1; i < r.frameStarts.size(); ++i) {
        frameMs.push_back(milliseconds(r.frameStarts[i] - r.frameStarts[i - 1]));
        frameCpuMs.push_back(r.frameStartsCpuMs[i] - r.frameStartsCpuMs[i - 1]);
        const bench::AllocationCount a = r.allocationsAtStart[i] - r.allocationsAtStart[i - 1];
        mainAllocations.push_back(a.mainThread);
        allAllocations.push_back(a.allThreads);
        mainBytes.push_back(a.mainThreadBytes);
        engineAllocations.push_back(a.mainThread - a.mainThreadSystem);
    }
    if (frameMs.empty()) {
        std::puts("bench_frame: the game ended before the measured frames");
        return;
    }
    const auto mean = [](const std::vector<std::uint64_t>& v) {
        double sum = 0.0;
        for (const std::uint64_t x : v) sum += static_cast<double>(x);
        return v.empty() ? 0.0 : sum / static_cast<double>(v.size());
    };

    const double frame = median(frameMs);
    std::printf("bench_frame: QuorvoSpace at %ux%u, default settings, %zu warm-up frames, %zu measured, %zu profiled "
                "(and %zu more with the other light shading)\n",
                WIDTH, HEIGHT, r.warmUp, frameMs.size(), r.profiled, r.profiled);
    const double frameCpu = median(frameCpuMs);
    std::printf("Frame: median=%.3f p95=%.3f ms (%.1f fps); process CPU time median=%.3f ms\n", frame,
                percentile95(frameMs), 1000.0 / frame, frameCpu);
    std::printf("CPU phases: logic+physics=%.3f render=%.3f display=%.3f ms (medians)\n", median(r.logicMs),
                median(r.renderMs), median(r.displayMs));
    std::puts("Passes and floors in process CPU time between glFinish calls:");
    double passSum = 0.0;
    for (std::size_t p = 0; p < r.passes.size(); ++p) {
        if (r.passes[p].samples == 0) continue;
        passSum += r.passes[p].medianMs;
        const auto pass = static_cast<Engine::epriv::GpuPass>(p);
        const auto floor = std::find_if(r.passFloors.begin(), r.passFloors.end(),
                                        [pass](const PassFloor& f) { return f.pass == pass && f.ok; });
        if (floor != r.passFloors.end() && floor->ms > 0.0)
            std::printf("Pass %s: median=%.3f ms floor=%.3f ms ratio=%.2f (p95=%.3f ms)\n", Engine::epriv::gpuPassName(pass),
                        r.passes[p].medianMs, floor->ms, r.passes[p].medianMs / floor->ms, r.passes[p].p95Ms);
        else
            std::printf("Pass %s: median=%.3f ms floor=- ratio=- (p95=%.3f ms)\n", Engine::epriv::gpuPassName(pass),
                        r.passes[p].medianMs, r.passes[p].p95Ms);
    }
    std::printf("Passes: sum of medians=%.3f ms\n", passSum);
    const bool tiled = r.shading == Engine::epriv::LightShading::Tiled;
    const auto lightingOf = [](const auto& passes) {
        return passes[static_cast<std::size_t>(Engine::epriv::GpuPass::Lighting)].medianMs +
               passes[static_cast<std::size_t>(Engine::epriv::GpuPass::Stencil)].medianMs;
    };
    std::printf("Light shading: %s (stencil + lighting median=%.3f ms); %s over the next %zu frames: %.3f ms\n",
                tiled ? "tiled" : "volumes", lightingOf(r.passes), tiled ? "volumes" : "tiled", r.profiled,
                lightingOf(r.otherShadingPasses));
    if (r.floor.ok) {
        std::printf("Floor (one full-screen pass, RGBA16F sampled, RGBA8 written, %ux%u): median=%.3f ms wall, %.3f ms "
                    "process CPU\n",
                    WIDTH, HEIGHT, r.floor.wallMs, r.floor.cpuMs);
        std::printf("Frame/floor: %.1f by the wall clock, %.1f by process CPU time\n", frame / r.floor.wallMs,
                    frameCpu / r.floor.cpuMs);
    }
    std::printf("Allocations per steady frame by the engine: median=%.0f mean=%.2f max=%llu\n",
                median(engineAllocations), mean(engineAllocations),
                static_cast<unsigned long long>(*std::max_element(engineAllocations.begin(), engineAllocations.end())));
    std::printf("Allocations per steady frame, GL driver and X included: main thread median=%.0f mean=%.1f "
                "(%.0f bytes mean); all threads mean=%.1f\n",
                median(mainAllocations), mean(mainAllocations), mean(mainBytes), mean(allAllocations));
    if (r.startupMs >= 0.0) std::printf("Start-up (process start to first presented frame): %.0f ms\n", r.startupMs);
    std::printf("Resident memory: %.1f MB (peak %.1f MB)\n", r.rssMb, r.peakRssMb);
    printPresets(r);
}

} // namespace

int main() {
    bench::markMainThread();
    if (std::getenv("DISPLAY") == nullptr) {
        std::puts("bench_frame: skipped, no display (run it as tools/with-display.sh build/bench/bench_frame)");
        return 0;
    }
    // The game reads its assets relative to the working directory: the build directory's data/.
    if (!std::filesystem::is_directory("data") && chdir(QUORVO_BINARY_DIR) != 0) {
        std::printf("bench_frame: skipped, cannot enter %s\n", QUORVO_BINARY_DIR);
        return 0;
    }
    if (!std::filesystem::is_regular_file("data/Models/dreadnaught.objcc")) {
        std::printf("bench_frame: skipped, no game data in %s/data (build the quorvo_data target)\n",
                    std::filesystem::current_path().c_str());
        return 0;
    }

    Recording recording;
    Engine::GameHooks hooks = Game::hooks();
    hooks.update = [&recording, gameUpdate = hooks.update](const double& dt) {
        recording.onFrameStart();
        gameUpdate(dt);
    };
    hooks.shutdown = [&recording, gameShutdown = hooks.shutdown] {
        recording.onShutdown();
        gameShutdown();
    };

    const std::string frames = "--frames=" + std::to_string(recording.totalFrames());
    const std::array<const char*, 5> argv = {"bench_frame", "console", frames.c_str(), "--fixed-dt=0.0166", "--seed=1"};
    const int code = Engine::main(static_cast<int>(argv.size()), argv.data(), hooks);
    if (code != 0) return code;
    printResults(recording);
    return 0;
}
