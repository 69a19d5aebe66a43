// Scene frame benchmark: one frame's engine CPU work for a scene of N objects, each an entity with
// a plain body, a model holding one instance of the built-in cube and one logic component that
// turns its body a little every frame. Objects are scattered in a ball of radius 400 around the
// camera, so that about one in nine passes culling, as in a scene that surrounds the player.
//
// Timed per frame: the scene's update (logic, body refresh, camera planes, culling), the ordering
// of the render graph nearest first (on the workers), and the submission without waiting for the
// GPU: the camera block filled as the main frame fills it, then the renderer's geometry pass into
// its geometry buffer, which writes the visible cubes' per-instance records and draws them
// instanced (one call per run of plain instances of a mesh) or, with instancing off, one call per
// visible cube, and the background. Submission needs a context: the benchmark makes a hidden one
// and sets the renderer up once, so run it with a display (tools/with-display.sh). The counters
// split the frame into its parts, each in nanoseconds per object, on the wall clock and in CPU time
// of all the process's threads (`*_cpu_ns`, which a busy machine does not inflate); `visible` is
// the share of objects drawn, `draw_calls` the calls per frame and `submit_share` the submission's
// part of the frame's CPU time. `engine_heap_allocations` and `driver_heap_allocations` count the
// heap blocks of one more frame after the timed ones, told apart by who asked for them: the GL
// driver itself, or anything else (the engine, the C++ library) on any thread. `drawn_pixels`
// counts the pixels of the geometry buffer (256 x 192) that a cube covers in the last frame, read
// back from its depth target: a frame that draws nothing fails the benchmark. `full_frame_ns` is
// the whole frame with the glFinish that waits for the driver's drawing, per object as the others.
// Mesa's llvmpipe draws on the CPU: run with LP_NUM_THREADS=0 so that its rasterising happens at
// the untimed finish between frames on the main thread and not beside the engine's workers.
//
// Arguments: object count, worker count of the pool that runs the parallel updates, instancing on
// (1) or off (0).

#include "core/EngineWindow.h"
#include "core/EventManager.h"
#include "core/ThreadManager.h"
#include "ecs/Camera.h"
#include "ecs/ComponentBody.h"
#include "ecs/ComponentLogic.h"
#include "ecs/ComponentModel.h"
#include "ecs/EntityWrapper.h"
#include "ecs/RenderGraph.h"
#include "ecs/Scene.h"
#include "ecs/SceneManager.h"
#include "gl/GLContextVersion.h"
#include "render/GBuffer.h"
#include "resources/Texture.h"
#include "render/RenderManager.h"
#include "render/Renderer.h"
#include "resources/Handle.h"
#include "ecs/MeshInstance.h"
#include "resources/Material.h"
#include "resources/ResourceManager.h"
#include "support/AllocationCounter.h"

#include <GL/glew.h>
#include <SFML/Window/Context.hpp>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace Engine;

namespace {

// Runs `work` with the console lines it prints (set-up, scene changes) kept out of the report.
template <class Work> void quietly(Work work) {
    std::ostringstream quiet;
    std::streambuf* previous = std::cout.rdbuf(quiet.rdbuf());
    work();
    std::cout.rdbuf(previous);
}

constexpr unsigned WIDTH = 256;
constexpr unsigned HEIGHT = 192;

// The managers and a renderer on a hidden context, made once for the whole run.
struct Engine3D {
    static Engine3D* get() {
        static std::unique_ptr<Engine3D> instance = [] {
            std::unique_ptr<Engine3D> made;
            if (std::getenv("DISPLAY") == nullptr) return made;
            made = std::make_unique<Engine3D>();
            if (!made->ready) made.reset();
            return made;
        }();
        return instance.get();
    }

    Engine3D() {
        context = std::make_unique<sf::Context>(sf::ContextSettings(24, 0, 0, 4, 5, sf::ContextSettings::Core), 64, 64);
        if (!context->setActive(true)) return;
        glewExperimental = GL_TRUE;
        if (glewInit() != GLEW_OK) return;
        glGetError();
        epriv::openGLVersion = 45;
        epriv::glslVersion = 330;
        resources = std::make_unique<ResourceManager>();
        manager = std::make_unique<epriv::RenderManager>(WIDTH, HEIGHT);
        manager->onContextCreated(WIDTH, HEIGHT);
        scenes = std::make_unique<SceneManager>();
        quietly([this] { manager->renderer().init(); });
        ready = true;
    }

    epriv::EventManager events;
    std::unique_ptr<sf::Context> context;
    std::unique_ptr<ResourceManager> resources;
    std::unique_ptr<epriv::RenderManager> manager;
    std::unique_ptr<SceneManager> scenes; // owns the scenes
    bool ready = false;
};

// Turns its body by a small yaw each frame.
struct SpinFunctor {
    void operator()(ComponentLogic& logic, const float& dt) const {
        if (ComponentBody* body = getComponent<ComponentBody>(logic.owner())) body->rotate(0.0f, 0.5f * dt, 0.0f);
    }
};

struct SceneObject : EntityWrapper {
    SceneObject(Scene& scene, Mesh* cube, const glm::vec3& position) : EntityWrapper(scene) {
        addComponent<ComponentBody>()->setPosition(position);
        addComponent<ComponentModel>(cube, Handle());
        addComponent<ComponentLogic>(SpinFunctor(), this);
    }
};

// A scene of `count` objects around an active camera at the origin, current in the resources.
struct SceneOfObjects {
    SceneOfObjects(Engine3D& engine, std::size_t count) {
        static int made = 0;
        scene = new Scene("bench_scene " + std::to_string(++made));
        camera = std::make_unique<Camera>(60.0f, static_cast<float>(WIDTH) / HEIGHT, 0.1f, 1000.0f, *scene);
        scene->setActiveCamera(*camera);
        Mesh* cube = engine.manager->renderer().builtinMesh(epriv::BuiltinMesh::Cube);
        std::mt19937 rng(11);
        std::uniform_real_distribution<float> coordinate(-400.0f, 400.0f);
        objects.reserve(count);
        while (objects.size() < count) {
            const glm::vec3 p(coordinate(rng), coordinate(rng), coordinate(rng));
            const float d2 = glm::dot(p, p);
            if (d2 > 400.0f * 400.0f || d2 < 4.0f) continue;
            objects.push_back(std::make_unique<SceneObject>(*scene, cube, p));
        }
    }

    Scene* scene;
    std::unique_ptr<Camera> camera;
    std::vector<std::unique_ptr<SceneObject>> objects;
};

using Clock = std::chrono::steady_clock;
double nanoseconds(Clock::duration d) { return std::chrono::duration<double, std::nano>(d).count(); }

double cpuNanoseconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

// One scene per object count, kept for the whole run: the benchmark library calls a benchmark
// more than once to choose its iteration count.
SceneOfObjects& sceneOf(Engine3D& engine, std::size_t count) {
    static std::map<std::size_t, std::unique_ptr<SceneOfObjects>> scenes;
    auto& world = scenes[count];
    if (!world) world = std::make_unique<SceneOfObjects>(engine, count);
    quietly([&] { engine.scenes->setCurrentScene(world->scene); });
    return *world;
}

// One frame of the engine's work for the scene: update, ordering, submission. Each phase is timed
// on the wall clock and in CPU time of the whole process (the engine's main thread and workers).
struct FrameTimes {
    double update = 0, sort = 0, submit = 0;
    double drawCalls = 0;
    double updateCpu = 0, sortCpu = 0, submitCpu = 0;
    double engineMainCpu = 0; // the main thread's own CPU time in update and sort
};
void frame(Scene& scene, Camera& camera, bool instanced, FrameTimes& times) {
    const double dt = 1.0 / 60.0;
    const Clock::time_point t0 = Clock::now();
    const double c0 = cpuNanoseconds(CLOCK_PROCESS_CPUTIME_ID);
    const double m0 = cpuNanoseconds(CLOCK_THREAD_CPUTIME_ID);
    scene.updateFrame(dt);
    const Clock::time_point t1 = Clock::now();
    const double c1 = cpuNanoseconds(CLOCK_PROCESS_CPUTIME_ID);
    const glm::vec3 eye = camera.getComponent<ComponentBody>()->position();
    for (const auto& node : scene.renderGraph(0)) node->sort(eye);
    const Clock::time_point t2 = Clock::now();
    const double c2 = cpuNanoseconds(CLOCK_PROCESS_CPUTIME_ID);
    const double m2 = cpuNanoseconds(CLOCK_THREAD_CPUTIME_ID);
    // As the main frame: the camera block first (without it every vertex lands at the origin and
    // nothing is drawn), then the geometry pass, which prepares the instanced records itself.
    epriv::Renderer& renderer = Engine3D::get()->manager->renderer();
    renderer.instancing = instanced;
    renderer.uploadCameraBlock(camera);
    renderer.geometryPass(*renderer.gbuffer(), scene, camera);
    const Clock::time_point t3 = Clock::now();
    const double c3 = cpuNanoseconds(CLOCK_PROCESS_CPUTIME_ID);
    times.update += nanoseconds(t1 - t0);
    times.sort += nanoseconds(t2 - t1);
    times.submit += nanoseconds(t3 - t2);
    times.updateCpu += c1 - c0;
    times.sortCpu += c2 - c1;
    times.submitCpu += c3 - c2;
    times.engineMainCpu += m2 - m0;
    // The calls issued: a prepared node's steps, else one per visible instance.
    for (const auto& node : scene.renderGraph(0))
        for (const auto& materialNode : node->materialNodes)
            for (const auto& meshNode : materialNode->meshNodes) {
                if (instanced) {
                    times.drawCalls += static_cast<double>(meshNode->steps.size());
                    continue;
                }
                for (const MeshInstance* instance : meshNode->instances) times.drawCalls += instance->passedRenderCheck ? 1 : 0;
            }
}

void BM_SceneFrame(benchmark::State& state) {
    Engine3D* engine = Engine3D::get();
    if (engine == nullptr) {
        state.SkipWithError("no OpenGL context: run with a display (tools/with-display.sh)");
        return;
    }
    const auto count = static_cast<std::size_t>(state.range(0));
    const auto workers = static_cast<unsigned>(state.range(1));
    const bool instanced = state.range(2) != 0;
    epriv::ThreadManager pool(workers); // the parallel updates use it
    SceneOfObjects& world = sceneOf(*engine, count);
    epriv::RenderManager& manager = *engine->manager;
    manager.bindFramebuffer(0);
    manager.setViewport(0, 0, static_cast<int>(WIDTH), static_cast<int>(HEIGHT));
    FrameTimes warmUp; // the new objects' notifications and the driver's first compilations
    frame(*world.scene, *world.camera, instanced, warmUp);
    glFinish();

    FrameTimes times;
    double mainCpu = 0, processCpu = 0, fullFrame = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        const double main0 = cpuNanoseconds(CLOCK_THREAD_CPUTIME_ID);
        const double process0 = cpuNanoseconds(CLOCK_PROCESS_CPUTIME_ID);
        frame(*world.scene, *world.camera, instanced, times);
        mainCpu += cpuNanoseconds(CLOCK_THREAD_CPUTIME_ID) - main0;
        processCpu += cpuNanoseconds(CLOCK_PROCESS_CPUTIME_ID) - process0;
        state.PauseTiming();
        glFinish(); // the driver finishes its work between frames, as at a buffer swap
        fullFrame += nanoseconds(Clock::now() - start);
        state.ResumeTiming();
    }
    // Telling the driver's blocks apart costs a library lookup each: not in the timed frames.
    bench::markMainThread();
    bench::setClassifying(true);
    const bench::AllocationCount before = bench::allocationCount();
    FrameTimes untimed;
    frame(*world.scene, *world.camera, instanced, untimed);
    const bench::AllocationCount allocations = bench::allocationCount() - before;
    bench::setClassifying(false);
    glFinish();
    // The pixels the cubes cover: nearer than the far plane, to which the pass clears the depth
    // (the background is drawn at the far plane).
    const epriv::GBuffer& gbuffer = *manager.renderer().gbuffer();
    std::vector<float> depth(static_cast<std::size_t>(gbuffer.width()) * gbuffer.height());
    gbuffer.getTexture(epriv::GBufferType::Depth).bind();
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
    const auto drawnPixels = static_cast<double>(std::count_if(depth.begin(), depth.end(), [](float d) { return d < 1.0f; }));
    if (drawnPixels == 0) state.SkipWithError("the frame drew no pixel: its figures would time a draw that never happens");
    std::size_t drawn = 0;
    for (const auto& object : world.objects)
        drawn += object->getComponent<ComponentModel>()->getMeshInstance(0)->passedRenderCheck ? 1 : 0;

    const double perObject = 1.0 / (static_cast<double>(state.iterations()) * static_cast<double>(count));
    state.counters["ns_per_object"] = (times.update + times.sort + times.submit) * perObject;
    state.counters["update_ns"] = times.update * perObject;
    state.counters["sort_ns"] = times.sort * perObject;
    state.counters["submit_ns"] = times.submit * perObject;
    state.counters["update_cpu_ns"] = times.updateCpu * perObject;
    state.counters["sort_cpu_ns"] = times.sortCpu * perObject;
    state.counters["submit_cpu_ns"] = times.submitCpu * perObject;
    // On a busy machine the wall time shows other people's work too. The CPU time does not: the
    // main thread's own, plus the workers' shared out evenly, is the frame's length on idle cores.
    state.counters["critical_path_ns"] = (mainCpu + (processCpu - mainCpu) / workers) * perObject;
    // The same for update and sort alone, the engine's own work without the driver's.
    const double engineCpu = times.updateCpu + times.sortCpu;
    state.counters["engine_critical_path_ns"] =
        (times.engineMainCpu + (engineCpu - times.engineMainCpu) / workers) * perObject;
    state.counters["visible"] = static_cast<double>(drawn) / static_cast<double>(count);
    state.counters["draw_calls"] = times.drawCalls / static_cast<double>(state.iterations());
    state.counters["driver_heap_allocations"] = static_cast<double>(allocations.mainThreadSystem);
    state.counters["engine_heap_allocations"] = static_cast<double>(allocations.allThreads - allocations.mainThreadSystem);
    const double frameCpu = times.updateCpu + times.sortCpu + times.submitCpu;
    state.counters["total_cpu_ns"] = frameCpu * perObject;
    state.counters["submit_share"] = frameCpu > 0 ? times.submitCpu / frameCpu : 0.0;
    state.counters["drawn_pixels"] = drawnPixels;
    state.counters["full_frame_ns"] = fullFrame * perObject;
}
BENCHMARK(BM_SceneFrame)
    ->ArgNames({"objects", "workers", "instancing"})
    ->ArgsProduct({{1000, 10000, 100000}, {1, 2}, {1, 0}})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

} // namespace
