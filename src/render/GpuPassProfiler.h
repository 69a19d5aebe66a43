#pragma once
// GpuPassProfiler: GPU time of each pass of the frame, measured with GL_TIME_ELAPSED queries and
// summarised as median and 95th percentile over the last SAMPLE_CAPACITY frames.
//
// Off by default. Off, it owns no query object and no sample storage, and every call returns
// after one branch. On, it owns RING_SIZE sets of queries, one set per frame in flight: a frame's
// results are read back RING_SIZE frames later, when its set comes round again, and only if the
// GPU has finished them (GL_QUERY_RESULT_AVAILABLE); a result still pending is dropped, so the CPU
// never waits for the GPU.
//
// GL allows one GL_TIME_ELAPSED query at a time, so passes may nest: opening a pass inside
// another closes the outer pass's current query and closing the inner one opens a new query for
// the outer pass. A pass's time in a frame is the sum of its segments (at most MAX_SEGMENTS).
//
// On a renderer that runs the GPU's work on CPU threads (llvmpipe), a timer query around a few
// draws can close before those threads have finished them. The profiler can instead time each
// pass between two glFinish calls (`setClock`), by the wall clock or by the CPU time of the whole
// process (every rasteriser thread's work, and not the time other programs take from it on a
// shared machine). Slower, since the CPU waits at every pass boundary, but the whole of each
// pass's work is counted.
//
// Main thread only; the GL context must be current for every call that may touch GL
// (`setEnabled`, the frame and pass calls, `onContextRecreated`, destruction while on).

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace Engine::epriv {

/// The timed passes of the frame, in frame order. Blur passes count with the pass they blur.
enum class GpuPass : std::uint8_t {
    Geometry = 0,
    Sky,
    GodRays,
    SSAO,
    Stencil,
    Lighting,
    ImageBasedLight,
    Forward,
    HDR,
    Bloom,
    DepthOfField,
    Final,
    FXAA,
    SMAA,
    PhysicsDebug,
    Overlay,
};
inline constexpr std::size_t GPU_PASS_COUNT = 16;

/// The name of a pass in the profile table ("Geometry", "GodRays", "FXAA", ...).
[[nodiscard]] const char* gpuPassName(GpuPass pass);

/// Median and 95th percentile of one pass's recorded frames, in milliseconds.
struct GpuPassStats {
    double medianMs = 0.0;
    double p95Ms = 0.0;
    std::size_t samples = 0;
};

class GpuPassProfiler final {
public:
    /// Frames whose queries are in flight at once; results are read this many frames later.
    static constexpr std::size_t RING_SIZE = 4;
    /// Queries one pass may use in one frame (a pass interrupted by nested passes uses several).
    static constexpr std::size_t MAX_SEGMENTS = 4;
    /// Passes open inside each other at most.
    static constexpr std::size_t MAX_DEPTH = 4;
    /// Frames kept per pass for the statistics; older frames are overwritten.
    static constexpr std::size_t SAMPLE_CAPACITY = 1024;

    GpuPassProfiler();
    ~GpuPassProfiler();
    GpuPassProfiler(const GpuPassProfiler&) = delete; // owns GL query objects
    GpuPassProfiler& operator=(const GpuPassProfiler&) = delete;

    /**
     * @brief Switches measuring on (creates the queries and the sample storage) or off (deletes
     * them, with every sample). Switching to the current state does nothing. Needs the context
     * current. Without timer queries (GL 3.3 or ARB_timer_query) it stays off.
     */
    void setEnabled(bool on);
    [[nodiscard]] bool enabled() const { return m_State != nullptr; }

    /// How passes are timed: timer queries, or a clock read between glFinish calls. Takes effect
    /// from the next frame; samples already recorded stay.
    enum class Clock : std::uint8_t { TimerQueries, FinishedWall, FinishedProcessCpu };
    void setClock(Clock clock) { m_Clock = clock; }
    [[nodiscard]] Clock clock() const { return m_Clock; }

    /// Starts a frame: reads back the results of the frame that last used this frame's queries.
    void beginFrame();
    /// Ends the frame: closes any pass left open.
    void endFrame();
    /// Opens `pass` (see the nesting rule above). Outside a frame, nothing.
    void begin(GpuPass pass);
    /// Closes `pass`, which must be the innermost open pass; otherwise nothing.
    void end(GpuPass pass);

    /**
     * @brief The window's context was replaced: query objects are not shared between contexts,
     * so the old names went with the old context. Makes new ones; recorded samples stay.
     */
    void onContextRecreated();

    /// Statistics of `pass` over the recorded frames; zeros when it has none.
    [[nodiscard]] GpuPassStats stats(GpuPass pass) const;
    /// Appends one line "Pass NAME: median=M p95=P ms" per pass with samples, in frame order.
    void appendTable(std::string& out) const;
    /// Results dropped because the GPU had not finished them when their queries came round.
    [[nodiscard]] std::uint64_t droppedResults() const;
    /// Frames whose results were read back.
    [[nodiscard]] std::uint64_t collectedFrames() const;
    /// The query names the profiler owns now (empty when off).
    [[nodiscard]] const std::uint32_t* queryNames() const;
    [[nodiscard]] std::size_t queryCount() const;

private:
    struct State;
    void collect(std::size_t slot);
    void startSegment(GpuPass pass);
    void endSegment();

    std::unique_ptr<State> m_State;
    Clock m_Clock = Clock::TimerQueries;
};

/// Times `pass` from construction to destruction; does nothing when the profiler is off.
class GpuPassScope final {
public:
    GpuPassScope(GpuPassProfiler& profiler, GpuPass pass) : m_Profiler(profiler), m_Pass(pass) {
        if (m_Profiler.enabled()) m_Profiler.begin(m_Pass);
    }
    ~GpuPassScope() {
        if (m_Profiler.enabled()) m_Profiler.end(m_Pass);
    }
    GpuPassScope(const GpuPassScope&) = delete;
    GpuPassScope& operator=(const GpuPassScope&) = delete;

private:
    GpuPassProfiler& m_Profiler;
    GpuPass m_Pass;
};

} // namespace Engine::epriv
