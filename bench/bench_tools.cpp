// Speed of the asset pipeline's heavy steps: the engine's welding of the ship, DDS block
// compression of a 1024 texture, and reading a .objcc file back.
#include <benchmark/benchmark.h>

#include "DataSet.h"
#include "DdsWriter.h"
#include "GameModels.h"
#include "GameTextures.h"
#include "ObjccWriter.h"

using namespace Engine::tools;

// Every iteration welds the same unwelded corners, so no run starts from the result of an earlier
// one. The item count is that of the corners going in.
static void BM_WeldShip(benchmark::State& state) {
    const ImportedMeshData corners = buildShip();
    for (auto _ : state) benchmark::DoNotOptimize(weldVertices(corners, DEFAULT_WELD_THRESHOLD));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(corners.points.size()));
}
BENCHMARK(BM_WeldShip)->Unit(benchmark::kMillisecond);

static void BM_EncodeDds(benchmark::State& state) {
    // Benchmark arguments are plain integers: the first is the side of the image, the second a
    // BlockFormat cast to int at registration and cast back here.
    const Image image = makeQuorvoEffect('a', static_cast<int>(state.range(0)));
    const auto format = static_cast<BlockFormat>(state.range(1));
    for (auto _ : state) benchmark::DoNotOptimize(encodeDds(image, format, true));
    state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(0));
}
BENCHMARK(BM_EncodeDds)
    ->Args({1024, static_cast<int>(BlockFormat::BC1)})
    ->Args({1024, static_cast<int>(BlockFormat::BC3)})
    ->Args({1024, static_cast<int>(BlockFormat::BC5)})
    ->Unit(benchmark::kMillisecond);

static void BM_ReadObjcc(benchmark::State& state) {
    std::vector<std::uint8_t> bytes;
    std::string error;
    // After SkipWithError the loop below runs no iterations, so a failed encoding is reported and
    // never read.
    if (!encodeObjcc(prepareShip(), bytes, error)) state.SkipWithError(error.c_str());
    for (auto _ : state) {
        // A new mesh for each pass keeps the reader from reusing storage, so its construction and
        // destruction are timed too.
        Engine::epriv::ObjccMeshData mesh;
        benchmark::DoNotOptimize(Engine::epriv::readObjcc(bytes, mesh, error));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_ReadObjcc)->Unit(benchmark::kMicrosecond);
