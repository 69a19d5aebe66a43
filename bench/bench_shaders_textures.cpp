// GLSL conversion of the built-in sources and DDS parsing: the CPU work behind loading programs
// and textures at start-up.

#include "render/GLSLConversion.h"
#include "render/shaders/ShaderLibrary.h"
#include "resources/DDS.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

using Engine::ShaderType;
using Engine::epriv::shaders::BuiltinShader;

// The source is assembled once before the timed loop, so the figures cover the conversion alone;
// the vertex benchmark below works the same way.
void BM_ConvertGeometryFragment(benchmark::State& state) {
    const std::string source = Engine::epriv::shaders::assembleShader(BuiltinShader::GeometryFragment);
    for (auto _ : state) {
        auto result = Engine::epriv::convertShaderCode(source, ShaderType::Fragment, 330);
        benchmark::DoNotOptimize(result.code.data());
    }
    // Throughput is measured in bytes of GLSL read, not in bytes of converted code written.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * source.size()));
}
BENCHMARK(BM_ConvertGeometryFragment);

void BM_ConvertGeometryVertex(benchmark::State& state) {
    const std::string source = Engine::epriv::shaders::assembleShader(BuiltinShader::GeometryVertex);
    for (auto _ : state) {
        auto result = Engine::epriv::convertShaderCode(source, ShaderType::Vertex, 330);
        benchmark::DoNotOptimize(result.code.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * source.size()));
}
BENCHMARK(BM_ConvertGeometryVertex);

/// A DXT5 file of side x side with its whole mipmap chain.
std::vector<std::uint8_t> dxt5File(std::uint32_t side) {
    std::uint32_t levels = 0;
    std::size_t data = 0;
    // Sizes every level down to 1 x 1 at 16 bytes for each 4 x 4 block, rounding partial blocks
    // up, so sides 2 and 1 still take a whole block. A side of 256 gives 9 levels and 65536 +
    // 16384 + ... + 16 + 16 + 16 = 87408 bytes.
    for (std::uint32_t s = side; ; s = s > 1 ? s / 2 : 1) {
        data += static_cast<std::size_t>((s + 3) / 4) * ((s + 3) / 4) * 16;
        ++levels;
        if (s == 1) break;
    }
    std::vector<std::uint8_t> bytes(128, 0);
    bytes.resize(128 + data, 0x5A);
    // Offsets count from the start of the file, the 4 magic bytes included. The value is copied in
    // the host's byte order, which matches the little-endian format only on a little-endian
    // machine.
    const auto put = [&bytes](std::size_t at, std::uint32_t v) { std::memcpy(bytes.data() + at, &v, 4); };
    std::memcpy(bytes.data(), "DDS ", 4);
    put(4, 124);
    put(8, 0xA1007);
    put(12, side);
    put(16, side);
    // The size of the top level alone; without rounding up it agrees with the loop above only for
    // sides divisible by 4, as those registered below are.
    put(20, (side / 4) * (side / 4) * 16);
    put(28, levels);
    std::memcpy(bytes.data() + 84, "DXT5", 4);
    put(108, 0x401008);
    return bytes;
}

void BM_ParseDDS(benchmark::State& state) {
    const auto file = dxt5File(static_cast<std::uint32_t>(state.range(0)));
    for (auto _ : state) {
        auto image = Engine::epriv::dds::parse(file);
        benchmark::DoNotOptimize(image.faces.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
}
BENCHMARK(BM_ParseDDS)->Arg(256)->Arg(1024)->Arg(2048);

} // namespace
