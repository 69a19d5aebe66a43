// Mesh import: the same ship mesh loaded from the .objcc cache and, converted to OBJ, through
// Assimp, side by side. Each iteration is one request's CPU side (populate and loadCPU: reading,
// conversion, tangent space and welding where they apply, radius); the GPU upload that follows
// is the same for both and needs a context, so it is left out. Collision data is built only when
// a body first asks for it; BM_ShipCollisionData measures that build alone.
//
// The ship comes from the baked data set (<build>/data/Models/dreadnaught.objcc). Without it a
// sphere of 6144 triangles is generated and written in both formats to a temporary directory.
#include "physics/MeshCollisionFactory.h"
#include "resources/Mesh.h"
#include "resources/MeshImportedData.h"
#include "resources/MeshRequest.h"
#include "resources/ObjccFile.h"
#include "resources/ResourceManager.h"

#include <benchmark/benchmark.h>
#include <glm/geometric.hpp>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

using namespace Engine;
namespace fs = std::filesystem;

namespace {

glm::vec3 unpack(std::uint32_t word) {
    auto component = [word](int shift) {
        int v = static_cast<int>((word >> shift) & 0x3FFu);
        if (v & 0x200) v -= 0x400;
        return static_cast<float>(v) / 511.0f;
    };
    return {component(0), component(10), component(20)};
}

void writeObj(const fs::path& path, const epriv::ObjccMeshData& mesh) {
    std::ofstream out(path);
    out << "o Ship\n";
    for (const glm::vec3& p : mesh.positions) out << "v " << p.x << ' ' << p.y << ' ' << p.z << '\n';
    for (const glm::vec2& t : mesh.uvs) out << "vt " << t.x << ' ' << 1.0f - t.y << '\n';
    for (std::uint32_t n : mesh.normals) {
        const glm::vec3 v = unpack(n);
        out << "vn " << v.x << ' ' << v.y << ' ' << v.z << '\n';
    }
    for (std::size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
        out << 'f';
        for (std::size_t c = 0; c < 3; ++c) {
            const unsigned k = mesh.indices[i + c] + 1u;
            out << ' ' << k << '/' << k << '/' << k;
        }
        out << '\n';
    }
}

std::uint16_t toHalf(float f) {
    // Enough for values of moderate size: round the float's mantissa to ten bits.
    std::uint32_t bits;
    std::memcpy(&bits, &f, 4);
    const std::uint32_t sign = (bits >> 16) & 0x8000u;
    const int exponent = static_cast<int>((bits >> 23) & 0xFF) - 127 + 15;
    if (exponent <= 0) return static_cast<std::uint16_t>(sign);
    return static_cast<std::uint16_t>(sign | (static_cast<std::uint32_t>(exponent) << 10) | ((bits >> 13) & 0x3FFu));
}

std::uint32_t packWord(const glm::vec3& v) {
    auto c = [](float x) { return static_cast<std::uint32_t>(static_cast<int>(x * 511.0f)) & 0x3FFu; };
    return c(v.x) | (c(v.y) << 10) | (c(v.z) << 20);
}

/// A UV sphere of 64 x 48 quads written as .objcc.
void writeSphere(const fs::path& path) {
    const int slices = 64, stacks = 48;
    std::vector<std::uint8_t> bytes;
    auto put32 = [&](std::uint32_t v) {
        for (int s = 24; s >= 0; s -= 8) bytes.push_back(static_cast<std::uint8_t>(v >> s));
    };
    auto put16 = [&](std::uint16_t v) {
        bytes.push_back(static_cast<std::uint8_t>(v >> 8));
        bytes.push_back(static_cast<std::uint8_t>(v));
    };
    const std::uint32_t vertices = (slices + 1) * (stacks + 1);
    put32(vertices);
    put32(slices * stacks * 6);
    put32(0);
    for (int j = 0; j <= stacks; ++j) {
        for (int i = 0; i <= slices; ++i) {
            const float u = static_cast<float>(i) / slices, v = static_cast<float>(j) / stacks;
            const float theta = u * 6.2831853f, phi = v * 3.1415927f;
            const glm::vec3 n(std::sin(phi) * std::cos(theta), std::cos(phi), std::sin(phi) * std::sin(theta));
            const glm::vec3 p = n * 2.0f;
            put16(toHalf(p.x)), put16(toHalf(p.y)), put16(toHalf(p.z));
            put16(toHalf(u)), put16(toHalf(v));
            put32(packWord(n));
            put32(packWord(glm::vec3(-std::sin(theta), 0.0f, std::cos(theta))));
            put32(packWord(glm::normalize(glm::cross(n, glm::vec3(-std::sin(theta), 0.0f, std::cos(theta)) + 1e-6f))));
        }
    }
    for (int j = 0; j < stacks; ++j) {
        for (int i = 0; i < slices; ++i) {
            const auto a = static_cast<std::uint16_t>(j * (slices + 1) + i);
            const auto b = static_cast<std::uint16_t>(a + slices + 1);
            for (std::uint16_t k : {a, b, static_cast<std::uint16_t>(a + 1), static_cast<std::uint16_t>(a + 1), b,
                                    static_cast<std::uint16_t>(b + 1)})
                put16(k);
        }
    }
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

/// The baked ship of this build, or else of any other build directory of the checkout.
fs::path findBakedShip() {
    const fs::path build = fs::read_symlink("/proc/self/exe").parent_path().parent_path();
    const fs::path own = build / "data" / "Models" / "dreadnaught.objcc";
    if (fs::exists(own)) return own;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(build.parent_path(), error)) {
        const fs::path candidate = entry.path() / "data" / "Models" / "dreadnaught.objcc";
        if (entry.path().filename().string().starts_with("build") && fs::exists(candidate)) return candidate;
    }
    return {};
}

/// The two files of the comparison, made once per run.
struct ShipFiles {
    fs::path objcc, obj;
    fs::path scratch;
    std::string source;
    std::size_t triangles = 0;

    ShipFiles() {
        scratch = fs::temp_directory_path() / ("quorvo_bench_mesh_" + std::to_string(::getpid()));
        fs::create_directories(scratch);
        const fs::path baked = findBakedShip();
        if (!baked.empty()) {
            objcc = baked;
            source = "baked ship";
        } else {
            objcc = scratch / "sphere.objcc";
            writeSphere(objcc);
            source = "generated sphere (no baked data set)";
        }
        epriv::ObjccMeshData mesh;
        std::string error;
        if (epriv::mapObjccFile(objcc.string(), mesh, error)) {
            triangles = mesh.indices.size() / 3;
            obj = scratch / "ship.obj";
            writeObj(obj, mesh);
        }
    }
    ~ShipFiles() { fs::remove_all(scratch); }
};

const ShipFiles& files() {
    static const ShipFiles instance;
    return instance;
}

void loadCPU(benchmark::State& state, const fs::path& path) {
    auto resources = std::make_unique<ResourceManager>();
    int registered = 0;
    for (auto _ : state) {
        if (registered > 4000) {
            // The handle table never frees slots: start a fresh one outside the timing.
            state.PauseTiming();
            resources = std::make_unique<ResourceManager>();
            registered = 0;
            state.ResumeTiming();
        }
        MeshRequest request(path.string());
        request.resources = resources.get();
        if (!request.populate()) {
            state.SkipWithError("the file did not load");
            break;
        }
        request.loadCPU();
        registered += static_cast<int>(request.parts.size());
        benchmark::DoNotOptimize(request.parts.front().mesh->getVertexData());
    }
    state.SetLabel(files().source + ", " + std::to_string(files().triangles) + " triangles");
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(files().triangles));
}

void BM_LoadShip_Objcc(benchmark::State& state) { loadCPU(state, files().objcc); }
void BM_LoadShip_AssimpObj(benchmark::State& state) { loadCPU(state, files().obj); }

// Both requests end by building the mesh's collision data (hull, triangle mesh, hierarchy) from
// the same vertices; this is that shared part alone, to tell it from the import proper.
void BM_ShipCollisionData(benchmark::State& state) {
    auto resources = std::make_unique<ResourceManager>();
    MeshRequest request(files().objcc.string());
    request.resources = resources.get();
    if (!request.populate()) {
        state.SkipWithError("the file did not load");
        return;
    }
    request.loadCPU();
    Mesh& mesh = *request.parts.front().mesh;
    for (auto _ : state) {
        Engine::epriv::MeshCollisionFactory factory(mesh);
        benchmark::DoNotOptimize(factory.convexHull());
    }
    state.SetLabel(files().source);
}

// Welding alone: a flat grid of quads given as separate triangle corners (two triangles a quad,
// corners shared by up to six triangles), the way imports hand meshes over.
void BM_WeldGrid(benchmark::State& state) {
    const auto side = static_cast<int>(state.range(0));
    epriv::MeshImportedData grid;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const glm::vec3 a(x, y, 0), b(x + 1, y, 0), c(x + 1, y + 1, 0), d(x, y + 1, 0);
            for (const glm::vec3& p : {a, b, c, a, c, d}) {
                grid.points.push_back(p);
                grid.uvs.emplace_back(p.x / static_cast<float>(side), p.y / static_cast<float>(side));
                grid.normals.emplace_back(0.0f, 0.0f, 1.0f);
            }
        }
    }
    for (auto _ : state) {
        epriv::MeshImportedData copy = grid;
        Mesh mesh;
        epriv::finalizeVertexData(mesh, copy, Mesh::DEFAULT_THRESHOLD);
        benchmark::DoNotOptimize(mesh.getVertexData());
    }
    state.SetLabel(std::to_string(2 * side * side) + " triangles");
}
// 3.2k, 12.8k and 28.8k triangles.
BENCHMARK(BM_WeldGrid)->Arg(40)->Arg(80)->Arg(120)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_LoadShip_Objcc)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadShip_AssimpObj)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShipCollisionData)->Unit(benchmark::kMillisecond);

} // namespace
