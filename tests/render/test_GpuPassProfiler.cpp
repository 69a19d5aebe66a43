// The GPU pass profiler on llvmpipe: off it creates no query object and records nothing; on it
// reports a time for each pass the frame ran, from results read back frames later, and nothing
// for the passes the frame skipped.

#include "FrameFixture.h"

#include "render/GpuPassProfiler.h"
#include "render/lights/PointLight.h"

#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>

namespace {

using Engine::epriv::GpuPass;
using Engine::epriv::GpuPassProfiler;
using Engine::epriv::GpuPassStats;

// More frames than the profiler keeps in flight, so that results of several come back.
constexpr int FRAMES = static_cast<int>(GpuPassProfiler::RING_SIZE) + 4;
// Query names Mesa hands out first; the profiler's whole ring fits below this.
constexpr GLuint FIRST_NAMES = 2 * static_cast<GLuint>(GpuPassProfiler::RING_SIZE * Engine::epriv::GPU_PASS_COUNT *
                                                       GpuPassProfiler::MAX_SEGMENTS);

class GpuPassProfilerFrame : public Engine::test::FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        if (HasFatalFailure()) return;
        // A lit wall, so that the geometry and lighting passes have work.
        EntityWrapper& wall = addModel(renderer().builtinMesh(Engine::epriv::BuiltinMesh::Cube),
                                       glm::vec3(0.0f, 0.0f, -10.0f), flatMaterial("ProfiledWall"));
        wall.getComponent<ComponentBody>()->setScale(10.0f, 10.0f, 10.0f);
        placeCamera(glm::vec3(0.0f, 0.0f, 15.0f), glm::vec3(0.0f));
        light = std::make_unique<PointLight>(0.0f, 0.0f, 3.0f, *scene);
    }
    void TearDown() override {
        profiler().setEnabled(false);
        light.reset();
        FrameTest::TearDown();
    }

    static GpuPassProfiler& profiler() { return renderer().profiler(); }

    /// Renders FRAMES frames; returns their wall time in milliseconds.
    double renderFrames() {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < FRAMES; ++i) renderFrame();
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }

    static int liveQueriesAmongFirstNames() {
        int live = 0;
        for (GLuint name = 1; name <= FIRST_NAMES; ++name) live += glIsQuery(name) == GL_TRUE ? 1 : 0;
        return live;
    }

    std::unique_ptr<PointLight> light;
};

TEST_F(GpuPassProfilerFrame, OffCreatesNoQueryAndRecordsNothing) {
    ASSERT_FALSE(profiler().enabled());
    renderFrames();
    EXPECT_EQ(profiler().queryCount(), 0u);
    EXPECT_EQ(profiler().queryNames(), nullptr);
    EXPECT_EQ(liveQueriesAmongFirstNames(), 0);
    EXPECT_EQ(profiler().stats(GpuPass::Final).samples, 0u);
    std::string table;
    profiler().appendTable(table);
    EXPECT_TRUE(table.empty()) << table;
}

TEST_F(GpuPassProfilerFrame, OnReportsATimeForEachPassTheFrameRan) {
    profiler().setEnabled(true);
    ASSERT_TRUE(profiler().enabled());
    ASSERT_GT(profiler().queryCount(), 0u);
    const double wallMs = renderFrames();

    // Each frame's results come back RING_SIZE frames later, or are dropped if not ready.
    const std::uint64_t readBack = profiler().collectedFrames() + profiler().droppedResults();
    EXPECT_EQ(readBack, static_cast<std::uint64_t>(FRAMES) - GpuPassProfiler::RING_SIZE);
    EXPECT_GT(profiler().collectedFrames(), 0u);

    // Passes the frame ran, the sky nested inside the geometry pass among them.
    for (const GpuPass pass : {GpuPass::Geometry, GpuPass::Sky, GpuPass::Stencil, GpuPass::Lighting, GpuPass::Final}) {
        SCOPED_TRACE(Engine::epriv::gpuPassName(pass));
        const GpuPassStats s = profiler().stats(pass);
        EXPECT_GT(s.samples, 0u);
        EXPECT_GT(s.medianMs, 0.0);
        EXPECT_GE(s.p95Ms, s.medianMs);
        EXPECT_LT(s.p95Ms, wallMs); // no pass takes longer than all the frames together
    }
    // Passes it skipped: no anti-aliasing, no overlay, no physics lines, no image-based light
    // without a sky to take it from, and no HDR pass of its own: without depth of field the tone
    // mapping runs inside the final pass.
    for (const GpuPass pass : {GpuPass::FXAA, GpuPass::SMAA, GpuPass::Overlay, GpuPass::PhysicsDebug,
                               GpuPass::ImageBasedLight, GpuPass::HDR}) {
        SCOPED_TRACE(Engine::epriv::gpuPassName(pass));
        EXPECT_EQ(profiler().stats(pass).samples, 0u);
    }

    std::string table;
    profiler().appendTable(table);
    const std::regex line(R"(Pass Final: median=[0-9]+\.[0-9]{3} p95=[0-9]+\.[0-9]{3} ms\n)");
    EXPECT_TRUE(std::regex_search(table, line)) << table;
    EXPECT_EQ(table.find("Pass FXAA"), std::string::npos) << table;
}

TEST_F(GpuPassProfilerFrame, SwitchingOffDeletesItsQueries) {
    profiler().setEnabled(true);
    renderFrames();
    ASSERT_NE(profiler().queryNames(), nullptr);
    const GLuint first = profiler().queryNames()[0];
    EXPECT_EQ(glIsQuery(first), GL_TRUE);
    EXPECT_GT(liveQueriesAmongFirstNames(), 0);

    profiler().setEnabled(false);
    EXPECT_EQ(glIsQuery(first), GL_FALSE);
    EXPECT_EQ(liveQueriesAmongFirstNames(), 0);
    EXPECT_EQ(profiler().stats(GpuPass::Final).samples, 0u);
}

} // namespace
