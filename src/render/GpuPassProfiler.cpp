#include "render/GpuPassProfiler.h"

#include <GL/glew.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cmath>
#include <cstdio>

namespace Engine::epriv {

namespace {

constexpr std::size_t QUERIES_PER_FRAME = GPU_PASS_COUNT * GpuPassProfiler::MAX_SEGMENTS;
constexpr std::size_t QUERY_COUNT = GpuPassProfiler::RING_SIZE * QUERIES_PER_FRAME;

constexpr std::array<const char*, GPU_PASS_COUNT> PASS_NAMES = {
    "Geometry", "Sky", "GodRays", "SSAO",         "Stencil", "Lighting", "ImageBasedLight", "Forward",
    "HDR",      "Bloom", "DepthOfField", "Final", "FXAA",    "SMAA",     "PhysicsDebug",    "Overlay",
};

constexpr std::size_t indexOf(GpuPass pass) { return static_cast<std::size_t>(pass); }

/// Milliseconds on `clock` (steady wall clock or the process's CPU time).
double nowMs(GpuPassProfiler::Clock clock) {
    if (clock == GpuPassProfiler::Clock::FinishedProcessCpu) {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) * 1.0e3 + static_cast<double>(t.tv_nsec) / 1.0e6;
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool timerQueriesSupported() { return GLEW_VERSION_3_3 || GLEW_ARB_timer_query; }

/// The query objects of every frame in flight; deletes them with the profiler's state.
class QueryNames final {
public:
    QueryNames() { glGenQueries(static_cast<GLsizei>(names.size()), names.data()); }
    ~QueryNames() {
        if (names[0] != 0) glDeleteQueries(static_cast<GLsizei>(names.size()), names.data());
    }
    QueryNames(const QueryNames&) = delete; // one owner per GL name
    QueryNames& operator=(const QueryNames&) = delete;

    /// Replaces the names by fresh ones of the current context, without deleting the old ones,
    /// which died with their context.
    void regenerate() {
        names.fill(0);
        glGenQueries(static_cast<GLsizei>(names.size()), names.data());
    }

    [[nodiscard]] GLuint at(std::size_t slot, GpuPass pass, std::size_t segment) const {
        return names[slot * QUERIES_PER_FRAME + indexOf(pass) * GpuPassProfiler::MAX_SEGMENTS + segment];
    }

    std::array<GLuint, QUERY_COUNT> names{};
};

// Median (mean of the middle two for an even count) and nearest-rank percentile of the sorted
// `values`, as the CPU timing summary computes them.
double medianOfSorted(const float* values, std::size_t n) {
    if (n == 0) return 0.0;
    if (n % 2 == 1) return values[n / 2];
    return (static_cast<double>(values[n / 2 - 1]) + static_cast<double>(values[n / 2])) / 2.0;
}

double percentileOfSorted(const float* values, std::size_t n, double p) {
    if (n == 0) return 0.0;
    const auto rank = static_cast<std::size_t>(std::ceil(p / 100.0 * static_cast<double>(n)));
    return values[std::clamp<std::size_t>(rank, 1, n) - 1];
}

} // namespace

const char* gpuPassName(GpuPass pass) {
    return indexOf(pass) < PASS_NAMES.size() ? PASS_NAMES[indexOf(pass)] : "Unknown";
}

struct GpuPassProfiler::State {
    QueryNames queries;
    // Per frame in flight: how many queries each pass began, and whether results are due.
    std::array<std::array<std::uint8_t, GPU_PASS_COUNT>, RING_SIZE> segmentsUsed{};
    std::array<bool, RING_SIZE> pending{};
    // Per frame in flight: when it began on the steady clock. No pass of it can have taken
    // longer than the time since.
    std::array<double, RING_SIZE> beganMs{};
    std::size_t slot = 0;
    bool inFrame = false;

    // The open passes, innermost last, and whether the innermost has a query running.
    std::array<GpuPass, MAX_DEPTH> stack{};
    std::size_t depth = 0;
    std::size_t overflow = 0; // passes opened beyond MAX_DEPTH, ignored
    bool queryRunning = false;

    // Per pass, a ring of frame times in milliseconds.
    std::array<std::array<float, SAMPLE_CAPACITY>, GPU_PASS_COUNT> samples{};
    std::array<std::size_t, GPU_PASS_COUNT> sampleCount{};
    std::array<std::size_t, GPU_PASS_COUNT> sampleNext{};

    // Timing by a clock between glFinish calls: this frame's clock, the open segment's pass and
    // start, and the milliseconds of each pass so far in this frame (negative: not drawn).
    Clock frameClock = Clock::TimerQueries;
    GpuPass wallPass = GpuPass::Geometry;
    double wallStart = 0.0;
    std::array<double, GPU_PASS_COUNT> wallMs{};

    std::uint64_t dropped = 0;
    std::uint64_t collected = 0;

    [[nodiscard]] bool byClock() const { return frameClock != Clock::TimerQueries; }

    void record(std::size_t pass, float ms) {
        samples[pass][sampleNext[pass]] = ms;
        sampleNext[pass] = (sampleNext[pass] + 1) % SAMPLE_CAPACITY;
        sampleCount[pass] = std::min(sampleCount[pass] + 1, SAMPLE_CAPACITY);
    }
};

GpuPassProfiler::GpuPassProfiler() = default;
GpuPassProfiler::~GpuPassProfiler() = default;

void GpuPassProfiler::setEnabled(bool on) {
    if (on == enabled()) return;
    if (!on) {
        // A query left running would keep its target busy in the context.
        if (m_State->queryRunning && !m_State->byClock()) glEndQuery(GL_TIME_ELAPSED);
        m_State.reset();
        return;
    }
    if (!timerQueriesSupported()) {
        std::puts("GPU pass profile unavailable: the context has no timer queries");
        return;
    }
    m_State = std::make_unique<State>();
}

void GpuPassProfiler::onContextRecreated() {
    if (!m_State) return;
    m_State->queries.regenerate();
    m_State->pending.fill(false);
    m_State->inFrame = false;
    m_State->depth = 0;
    m_State->overflow = 0;
    m_State->queryRunning = false;
}

void GpuPassProfiler::beginFrame() {
    if (!m_State) return;
    State& s = *m_State;
    if (s.inFrame) endFrame();
    collect(s.slot);
    s.segmentsUsed[s.slot].fill(0);
    s.frameClock = m_Clock;
    s.wallMs.fill(-1.0);
    s.beganMs[s.slot] = nowMs(Clock::TimerQueries);
    s.inFrame = true;
}

void GpuPassProfiler::endFrame() {
    if (!m_State || !m_State->inFrame) return;
    State& s = *m_State;
    endSegment();
    s.depth = 0;
    s.overflow = 0;
    s.inFrame = false;
    if (s.byClock()) {
        for (std::size_t pass = 0; pass < GPU_PASS_COUNT; ++pass)
            if (s.wallMs[pass] >= 0.0) s.record(pass, static_cast<float>(s.wallMs[pass]));
        ++s.collected;
        return;
    }
    s.pending[s.slot] = true;
    s.slot = (s.slot + 1) % RING_SIZE;
}

void GpuPassProfiler::collect(std::size_t slot) {
    State& s = *m_State;
    if (!s.pending[slot]) return;
    s.pending[slot] = false;
    const double sinceBeganMs = nowMs(Clock::TimerQueries) - s.beganMs[slot];
    bool complete = true;
    for (std::size_t pass = 0; pass < GPU_PASS_COUNT; ++pass) {
        const std::size_t used = s.segmentsUsed[slot][pass];
        if (used == 0) continue;
        bool available = true;
        for (std::size_t segment = 0; segment < used && available; ++segment) {
            GLuint ready = GL_FALSE;
            glGetQueryObjectuiv(s.queries.at(slot, static_cast<GpuPass>(pass), segment), GL_QUERY_RESULT_AVAILABLE,
                                &ready);
            available = ready == GL_TRUE;
        }
        if (!available) {
            // Reading it now would stall until the GPU catches up: the frame's sample goes.
            complete = false;
            continue;
        }
        GLuint64 total = 0;
        for (std::size_t segment = 0; segment < used; ++segment) {
            GLuint64 elapsed = 0;
            glGetQueryObjectui64v(s.queries.at(slot, static_cast<GpuPass>(pass), segment), GL_QUERY_RESULT, &elapsed);
            total += elapsed;
        }
        // llvmpipe reports a query begun before the context's first draw as the whole
        // timestamp (hours): a time the frame cannot have taken is no sample.
        const double ms = static_cast<double>(total) / 1.0e6;
        if (ms > sinceBeganMs) {
            complete = false;
            continue;
        }
        s.record(pass, static_cast<float>(ms));
    }
    if (complete) ++s.collected;
    else ++s.dropped;
}

void GpuPassProfiler::startSegment(GpuPass pass) {
    State& s = *m_State;
    if (s.byClock()) {
        glFinish(); // what came before is not this pass's work
        s.wallPass = pass;
        s.wallStart = nowMs(s.frameClock);
        s.queryRunning = true;
        return;
    }
    std::uint8_t& used = s.segmentsUsed[s.slot][indexOf(pass)];
    if (used >= MAX_SEGMENTS) return; // the rest of this pass goes unmeasured this frame
    glBeginQuery(GL_TIME_ELAPSED, s.queries.at(s.slot, pass, used));
    ++used;
    s.queryRunning = true;
}

void GpuPassProfiler::endSegment() {
    State& s = *m_State;
    if (!s.queryRunning) return;
    if (s.byClock()) {
        glFinish();
        const double ms = nowMs(s.frameClock) - s.wallStart;
        double& total = s.wallMs[indexOf(s.wallPass)];
        total = std::max(total, 0.0) + ms;
        s.queryRunning = false;
        return;
    }
    glEndQuery(GL_TIME_ELAPSED);
    s.queryRunning = false;
}

void GpuPassProfiler::begin(GpuPass pass) {
    if (!m_State || !m_State->inFrame || indexOf(pass) >= GPU_PASS_COUNT) return;
    State& s = *m_State;
    if (s.depth == MAX_DEPTH) {
        ++s.overflow;
        return;
    }
    endSegment();
    s.stack[s.depth++] = pass;
    startSegment(pass);
}

void GpuPassProfiler::end(GpuPass pass) {
    if (!m_State || !m_State->inFrame) return;
    State& s = *m_State;
    if (s.overflow > 0) {
        --s.overflow;
        return;
    }
    if (s.depth == 0 || s.stack[s.depth - 1] != pass) return;
    endSegment();
    --s.depth;
    if (s.depth > 0) startSegment(s.stack[s.depth - 1]);
}

GpuPassStats GpuPassProfiler::stats(GpuPass pass) const {
    GpuPassStats result;
    if (!m_State || indexOf(pass) >= GPU_PASS_COUNT) return result;
    const State& s = *m_State;
    const std::size_t n = s.sampleCount[indexOf(pass)];
    if (n == 0) return result;
    std::array<float, SAMPLE_CAPACITY> sorted;
    std::copy_n(s.samples[indexOf(pass)].begin(), n, sorted.begin());
    std::sort(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(n));
    result.medianMs = medianOfSorted(sorted.data(), n);
    result.p95Ms = percentileOfSorted(sorted.data(), n, 95.0);
    result.samples = n;
    return result;
}

void GpuPassProfiler::appendTable(std::string& out) const {
    if (!m_State) return;
    for (std::size_t pass = 0; pass < GPU_PASS_COUNT; ++pass) {
        const GpuPassStats st = stats(static_cast<GpuPass>(pass));
        if (st.samples == 0) continue;
        char line[96];
        const int n = std::snprintf(line, sizeof(line), "Pass %s: median=%.3f p95=%.3f ms\n", PASS_NAMES[pass],
                                    st.medianMs, st.p95Ms);
        if (n > 0) out.append(line, std::min(static_cast<std::size_t>(n), sizeof(line) - 1));
    }
}

std::uint64_t GpuPassProfiler::droppedResults() const { return m_State ? m_State->dropped : 0; }

std::uint64_t GpuPassProfiler::collectedFrames() const { return m_State ? m_State->collected : 0; }

const std::uint32_t* GpuPassProfiler::queryNames() const {
    return m_State ? m_State->queries.names.data() : nullptr;
}

std::size_t GpuPassProfiler::queryCount() const { return m_State ? QUERY_COUNT : 0; }

} // namespace Engine::epriv
