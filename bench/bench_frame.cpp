// The cost of one frame of the game, against the cheapest full-screen pass this machine can run.
//
// Runs Quorvo Space as the player starts it (its scene, assets from the build's data/, default
// settings, 1024 x 768, timing overlay shown) with a fixed step, then:
//   1. WARM_UP frames that are not measured;
//   2. MEASURED frames timed from one frame's start to the next and counted for heap allocations;
//   3. PROFILED frames with the GPU pass profiler on, for the time of each pass;
//   4. the floor: one full-screen pass that samples one RGBA16F texture and writes RGBA8 at the
//      window's size, drawn FLOOR_DRAWS times.
// It prints the median frame time, each pass's median, the floor, the ratio frame / floor, the
// allocations per steady frame, the start-up time and the resident memory.
//
// Needs a display (run it under tools/with-display.sh) and the baked data/ directory; without
// either it prints why and exits with 0.

#include "Game.h"

#include "engine/EngineCore.h"
#include "core/EngineGlobals.h"
#include "core/platform/ProcessClock.h"
#include "render/GpuPassProfiler.h"
#include "render/Renderer.h"
#include "support/AllocationCounter.h"

#include <GL/glew.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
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
constexpr std::size_t FLOOR_WARM_UP = 10;
constexpr std::size_t FLOOR_DRAWS = 60;

using Clock = std::chrono::steady_clock;

double milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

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
    double gpuMs = 0.0;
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
    GLuint query = 0;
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
    glGenQueries(1, &query);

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
        std::vector<double> gpu;
        for (std::size_t i = 0; i < FLOOR_WARM_UP + FLOOR_DRAWS; ++i) {
            glFinish();
            const Clock::time_point start = Clock::now();
            glBeginQuery(GL_TIME_ELAPSED, query);
            glDrawArrays(GL_TRIANGLES, 0, 3);
            glEndQuery(GL_TIME_ELAPSED);
            glFinish();
            const Clock::time_point end = Clock::now();
            GLuint64 elapsed = 0;
            glGetQueryObjectui64v(query, GL_QUERY_RESULT, &elapsed);
            if (i < FLOOR_WARM_UP) continue;
            wall.push_back(milliseconds(end - start));
            gpu.push_back(static_cast<double>(elapsed) / 1.0e6);
        }
        result = {median(wall), median(gpu), true};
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
    glDeleteQueries(1, &query);
    return result;
}

// -------------------------------------------------------------------------------------------------
// The game's run
// -------------------------------------------------------------------------------------------------

/// What the hooks record, frame by frame. Storage is reserved before the first frame, so that
/// recording allocates nothing while allocations are counted.
struct Recording {
    std::size_t frame = 0; // the frame now starting, from 1
    std::vector<Clock::time_point> frameStarts;
    std::vector<bench::AllocationCount> allocationsAtStart;
    std::vector<double> renderMs;
    std::vector<double> displayMs;
    std::vector<double> logicMs;
    double startupMs = -1.0;
    double rssMb = 0.0;
    double peakRssMb = 0.0;
    std::array<Engine::epriv::GpuPassStats, Engine::epriv::GPU_PASS_COUNT> passes{};
    std::uint64_t droppedResults = 0;
    FloorTimes floor;
    // BENCH_FRAME_TRACE=1: a short run that prints the call stacks of one steady frame's
    // allocations instead of measuring.
    bool tracing = std::getenv("BENCH_FRAME_TRACE") != nullptr;
    std::size_t warmUp = tracing ? 8 : WARM_UP;
    std::size_t measured = tracing ? 2 : MEASURED;
    std::size_t profiled = tracing ? 0 : PROFILED;

    Recording() {
        frameStarts.reserve(MEASURED + 1);
        allocationsAtStart.reserve(MEASURED + 1);
        renderMs.reserve(MEASURED);
        displayMs.reserve(MEASURED);
        logicMs.reserve(MEASURED);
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
            if (frame > first) {
                // The phases of the frame that just ended.
                const Engine::epriv::DebugManager& debug = Engine::epriv::Core::engine->debugManager;
                renderMs.push_back(static_cast<double>(debug.renderTime) / 1000.0);
                displayMs.push_back(static_cast<double>(debug.displayTime) / 1000.0);
                logicMs.push_back(static_cast<double>(debug.logicTime + debug.physicsTime) / 1000.0);
            }
        }
        if (frame == first + measured) {
            rssMb = memoryMegabytes("VmRSS");
            peakRssMb = memoryMegabytes("VmHWM");
            if (Engine::epriv::Core::renderer) Engine::epriv::Core::renderer->profiler().setEnabled(true);
        }
    }

    // Called at shutdown while the renderer and its context still exist.
    void onShutdown() {
        if (Engine::epriv::Core::renderer) {
            Engine::epriv::GpuPassProfiler& profiler = Engine::epriv::Core::renderer->profiler();
            for (std::size_t p = 0; p < passes.size(); ++p) passes[p] = profiler.stats(static_cast<Engine::epriv::GpuPass>(p));
            droppedResults = profiler.droppedResults();
            profiler.setEnabled(false);
        }
        floor = measureFloor();
    }
};

void printResults(const Recording& r) {
    std::vector<double> frameMs;
    std::vector<std::uint64_t> mainAllocations;
    std::vector<std::uint64_t> allAllocations;
    std::vector<std::uint64_t> mainBytes;
    std::vector<std::uint64_t> engineAllocations;
    for (std::size_t i = 1; i < r.frameStarts.size(); ++i) {
        frameMs.push_back(milliseconds(r.frameStarts[i] - r.frameStarts[i - 1]));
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
    std::printf("bench_frame: QuorvoSpace at %ux%u, default settings, %zu warm-up frames, %zu measured, %zu profiled\n",
                WIDTH, HEIGHT, r.warmUp, frameMs.size(), r.profiled);
    std::printf("Frame: median=%.3f p95=%.3f ms (%.1f fps)\n", frame, percentile95(frameMs), 1000.0 / frame);
    std::printf("CPU phases: logic+physics=%.3f render=%.3f display=%.3f ms (medians)\n", median(r.logicMs),
                median(r.renderMs), median(r.displayMs));
    double passSum = 0.0;
    for (std::size_t p = 0; p < r.passes.size(); ++p) {
        if (r.passes[p].samples == 0) continue;
        passSum += r.passes[p].medianMs;
        std::printf("Pass %s: median=%.3f p95=%.3f ms\n", Engine::epriv::gpuPassName(static_cast<Engine::epriv::GpuPass>(p)),
                    r.passes[p].medianMs, r.passes[p].p95Ms);
    }
    std::printf("Passes: sum of medians=%.3f ms, %llu profiled frames dropped (results not ready)\n", passSum,
                static_cast<unsigned long long>(r.droppedResults));
    if (r.floor.ok) {
        std::printf("Floor (one full-screen pass, RGBA16F sampled, RGBA8 written, %ux%u): median=%.3f ms (GPU %.3f ms)\n",
                    WIDTH, HEIGHT, r.floor.wallMs, r.floor.gpuMs);
        std::printf("Frame/floor: %.1f\n", frame / r.floor.wallMs);
    }
    std::printf("Allocations per steady frame by the engine: median=%.0f mean=%.2f max=%llu\n",
                median(engineAllocations), mean(engineAllocations),
                static_cast<unsigned long long>(*std::max_element(engineAllocations.begin(), engineAllocations.end())));
    std::printf("Allocations per steady frame, GL driver and X included: main thread median=%.0f mean=%.1f "
                "(%.0f bytes mean); all threads mean=%.1f\n",
                median(mainAllocations), mean(mainAllocations), mean(mainBytes), mean(allAllocations));
    if (r.startupMs >= 0.0) std::printf("Start-up (process start to first presented frame): %.0f ms\n", r.startupMs);
    std::printf("Resident memory: %.1f MB (peak %.1f MB)\n", r.rssMb, r.peakRssMb);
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

    const std::string frames =
        "--frames=" + std::to_string(recording.warmUp + recording.measured + recording.profiled + 1);
    const std::array<const char*, 5> argv = {"bench_frame", "console", frames.c_str(), "--fixed-dt=0.0166", "--seed=1"};
    const int code = Engine::main(static_cast<int>(argv.size()), argv.data(), hooks);
    if (code != 0) return code;
    printResults(recording);
    return 0;
}
