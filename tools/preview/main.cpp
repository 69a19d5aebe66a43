// quorvo-preview: looks at a baked data set without a GPU.
//
//   quorvo-preview <data folder> <output folder>
//
// Writes PNG contact sheets: textures.png (every DDS texture, level 0 over a checkerboard, in the
// order of the data set's file list, four to a row), ship.png (the ship from four sides, lit, with
// its maps), and game.png / game_orbit.png (a software render of the tunnel scene as the game's
// follow and orbit cameras see it: tubes, ribbons, end plates, stars and the ship).

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "DataSet.h"
#include "DdsWriter.h"
#include "Noise.h"
#include "ObjccWriter.h"
#include "SoftwareRenderer.h"

namespace {

using namespace Engine::tools;

// Reads the whole file into memory, decodes it, then moves each decoded image into out. Images are
// appended, so out must arrive empty or old and new levels would mix. The decoder's message gets
// the path put in front, because main prints the error without naming the file. When decoding
// fails, out stays untouched.
bool loadTexture(const std::filesystem::path& file, MipImage& out, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    DdsContents dds;
    if (!decodeDds(bytes, dds, error)) {
        error = file.string() + ": " + error;
        return false;
    }
    for (auto& level : dds.levels) out.levels.push_back(std::move(level.image));
    return true;
}

// Assigns out only after a successful read. The error is passed on exactly as the reader left it,
// with no path added here.
bool loadMesh(const std::filesystem::path& file, PreparedMesh& out, std::string& error) {
    Engine::epriv::ObjccMeshData mesh;
    if (!readObjccFile(file, mesh, error)) return false;
    out = toPreparedMesh(mesh);
    return true;
}

// Clips at the right and bottom edges of the sheet only, so ox and oy must not be negative.
void blit(Image& sheet, const Image& tile, int ox, int oy) {
    for (int y = 0; y < tile.height && oy + y < sheet.height; ++y)
        for (int x = 0; x < tile.width && ox + x < sheet.width; ++x) sheet.at(ox + x, oy + y) = tile.at(x, y);
}

// Stretches the source to a square whatever its shape, then flattens it onto a background so that
// the result is opaque.
Image fitTile(const Image& source, int size, bool checker) {
    Image tile(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // The half-pixel offset samples at pixel centres: with size 256 the coordinates run
            // from about 0.002 to 0.998 and never touch the image border.
            const glm::vec4 c = source.sample((static_cast<float>(x) + 0.5f) / size, (static_cast<float>(y) + 0.5f) / size);
            // Squares are 16 pixels wide: (16, 0) gives an odd sum and the lighter 0.35, (16, 16)
            // gives 2 and the darker 0.2.
            const float bg = checker ? (((x / 16) + (y / 16)) % 2 ? 0.35f : 0.2f) : 0.0f;
            tile.at(x, y) = glm::vec4(glm::vec3(c) * c.a + glm::vec3(bg) * (1.0f - c.a), 1.0f);
        }
    return tile;
}

PreparedMesh planeMesh() {
    // The engine's built-in unit plane: XY, facing +z, uvs growing with x and y.
    PreparedMesh m;
    m.positions = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}};
    m.uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    m.normals.assign(4, {0, 0, 1});
    m.tangents.assign(4, {1, 0, 0});
    m.binormals.assign(4, {0, 1, 0});
    // Both triangles run counter-clockwise seen from +z, in agreement with the normals.
    m.indices = {0, 1, 2, 2, 3, 0};
    return m;
}

// Textures are keyed by their path in the data set's file list. The render functions hand out
// pointers into this struct, so it must outlive every draw that uses them.
struct Assets {
    std::map<std::string, MipImage> textures;
    PreparedMesh ship, tunnel, ribbon1, ribbon2, plane;
};

// Largest distance from the origin along any single axis, not a bounding sphere: a lone vertex (1,
// -3, 2) gives 3. A mesh without vertices gives 0.
float shipRadius(const PreparedMesh& ship) {
    glm::vec3 box(0.0f);
    for (const auto& p : ship.positions) box = glm::max(box, glm::abs(p));
    return std::max({box.x, box.y, box.z});
}

/// The tunnel scene at one moment, seen from eye towards centre.
Image renderScene(const Assets& a, glm::vec3 eye, glm::vec3 centre, int width, int height) {
    SoftwareRenderer r(width, height);
    r.clear(glm::vec4(1.0f, 0.0f, 0.0f, 1.0f)); // the scene's red background
    const glm::mat4 view = glm::lookAt(eye, centre, glm::vec3(0, 1, 0));
    r.setCamera(view, glm::perspective(glm::radians(60.0f), static_cast<float>(width) / height, 0.1f, 7.0e7f));
    std::vector<PointLight> lights = {{{0.0f, 1.7f, 0.0f}, {2.5f, 1.96f, 2.1075f}, {1.0f, 0.14f, 0.07f}}};

    // at() throws when the name was not in the data set's list, so a missing texture stops the
    // render instead of passing a null pointer.
    auto tex = [&](const char* name) { return &a.textures.at(name); };
    auto roll = [](float angle) { return glm::rotate(glm::mat4(1.0f), angle, glm::vec3(0, 0, 1)); };
    // Matrices apply right to left: scale, then roll about the tunnel's axis, then move.
    // Translating first would scale the offset too.
    DrawItem outer{&a.tunnel, glm::translate(glm::mat4(1.0f), {0, 0, 21000}) * roll(0.7f) * glm::scale(glm::mat4(1.0f), glm::vec3(5000)),
                   tex("Textures/Effects/quorvo_a.dds"), nullptr, nullptr, glm::vec4(1.0f), true};
    DrawItem inner{&a.tunnel, glm::translate(glm::mat4(1.0f), {0, 0, 33000}) * roll(-1.3f) * glm::scale(glm::mat4(1.0f), {1900, 1900, 5000}),
                   tex("Textures/Effects/quorvo_b.dds"), nullptr, nullptr, glm::vec4(1.0f), true};
    r.draw(outer);
    r.draw(inner);
    for (const PreparedMesh* ribbon : {&a.ribbon1, &a.ribbon2}) {
        DrawItem item{ribbon, glm::translate(glm::mat4(1.0f), {0, 300, 40000}) * glm::scale(glm::mat4(1.0f), glm::vec3(5000)),
                      tex("Textures/Effects/quorvo_c.dds"), nullptr, nullptr, glm::vec4(1.0f), true, 0.2f, false, false};
        r.draw(item);
    }
    // The transpose equals the inverse only because lookAt yields a pure rotation in its upper
    // 3x3. The plane is one unit wide, so size is the star's edge length.
    auto billboard = [&](glm::vec3 position, float size) {
        // Faces the camera: the inverse of the view's rotation.
        glm::mat4 m = glm::translate(glm::mat4(1.0f), position) * glm::mat4(glm::transpose(glm::mat3(view)));
        return m * glm::scale(glm::mat4(1.0f), glm::vec3(size));
    };
    DrawItem front{&a.plane, glm::translate(glm::mat4(1.0f), {0, 0, -25000}) * glm::scale(glm::mat4(1.0f), glm::vec3(2250)),
                   tex("Textures/Effects/quorvo_d.dds"), nullptr, nullptr, glm::vec4(1.0f), true};
    // The half turn makes this plate face -z, so both plates face the origin from opposite ends.
    DrawItem rear{&a.plane, glm::translate(glm::mat4(1.0f), {0, 0, 25000}) *
                                glm::rotate(glm::mat4(1.0f), 3.14159265f, glm::vec3(0, 1, 0)) * glm::scale(glm::mat4(1.0f), glm::vec3(1700)),
                  tex("Textures/Effects/quorvo_d.dds"), nullptr, nullptr, glm::vec4(0, 0, 0, 1), true};
    r.draw(front);
    r.draw(rear);
    // Stars placed as the scene places them, then streamed for a while.
    Random random(7);
    // Yields 0 or a value at least 1.5 away from it, which keeps most stars off the axis. A
    // remainder of 150 becomes 50, then 1.85, then 3.35; 50 becomes -3.35; exactly 100 stays 0.
    // The cast to int precedes the subtraction, since unsigned arithmetic would wrap below 100.
    // The fixed seed gives both camera views the same stars.
    auto draw = [&]() {
        float v = static_cast<float>(static_cast<int>(random.next() % 200u) - 100) / 100.0f * 3.7f;
        if (v > 0) v += 1.5f;
        if (v < 0) v -= 1.5f;
        return v;
    };
    for (int i = 0; i < 300; ++i) {
        // Separate declarators fix the order, x before y. Calling draw() twice as function
        // arguments would leave it unspecified.
        const float x = draw(), y = draw();
        // Starts at 26500 for the first star and falls by 300 per star, ending at -63200.
        float z = 50.0f * (-10.0f - 6.0f * static_cast<float>(i)) + 4500.0f * 6.0f;
        if (z >= 45000.0f) z -= 90000.0f;
        DrawItem star{&a.plane, billboard({50 * x, 50 * y, z}, 50.0f), tex("Textures/Skyboxes/StarFlare.dds"), nullptr,
                      nullptr, glm::vec4(1.0f, 0.92156f, 0.8078f, 1.0f), true};
        r.draw(star);
        // Stars near the ship also become lights, at positions scaled down by 0.015. Eight stars
        // lie in this range, z = 1000 down to -1100, but one light already exists, so the cap of 8
        // admits seven and the last star adds none.
        if (std::fabs(z) < 1200.0f && lights.size() < 8)
            lights.push_back({glm::vec3(50 * x, 50 * y, z) * 0.015f, {1.0f, 0.486f, 0.106f}, {1.0f, 0.09f, 0.032f}});
    }
    // Has to follow the star loop, which fills the list, and precede the ship's draw, which relies
    // on it.
    r.setLights(lights, glm::vec3(0.06f, 0.06f, 0.09f));
    DrawItem ship{&a.ship, glm::mat4(1.0f), tex("Textures/dreadnaught.dds"), tex("Textures/dreadnaught_Normal.dds"),
                  tex("Textures/dreadnaught_Glow.dds")};
    r.draw(ship);
    return r.image();
}

Image renderShip(const Assets& a, glm::vec3 eye, int size) {
    SoftwareRenderer r(size, size);
    r.clear(glm::vec4(0.08f, 0.09f, 0.12f, 1.0f));
    r.setCamera(glm::lookAt(eye, glm::vec3(0.0f, 0.1f, 0.0f), glm::vec3(0, 1, 0)),
                glm::perspective(glm::radians(40.0f), 1.0f, 0.1f, 100.0f));
    r.setLights({{{3.0f, 5.0f, 4.0f}, {3.2f, 3.0f, 2.8f}, {1.0f, 0.02f, 0.005f}},
                 {{-4.0f, -1.0f, -3.0f}, {0.6f, 0.7f, 1.0f}, {1.0f, 0.02f, 0.005f}}},
                glm::vec3(0.1f, 0.1f, 0.13f));
    DrawItem ship{&a.ship, glm::mat4(1.0f), &a.textures.at("Textures/dreadnaught.dds"),
                  &a.textures.at("Textures/dreadnaught_Normal.dds"), &a.textures.at("Textures/dreadnaught_Glow.dds")};
    r.draw(ship);
    return r.image();
}

} // namespace

// Returns 2 for missing arguments and 1 when loading or writing fails. All assets load before the
// output folder is created, so a bad data set leaves nothing behind.
int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: quorvo-preview <data folder> <output folder>\n";
        return 2;
    }
    const std::filesystem::path data = argv[1], out = argv[2];
    Assets a;
    std::string error;
    for (const std::string& file : dataSetFiles()) {
        if (std::filesystem::path(file).extension() != ".dds") continue;
        // Indexing creates the map entry before the load. A failed load ends the program, so no
        // empty entry reaches the sheet.
        if (!loadTexture(data / file, a.textures[file], error)) {
            std::cerr << "preview: " << error << "\n";
            return 1;
        }
    }
    // Evaluation stops at the first failure, so error describes that mesh.
    if (!loadMesh(data / "Models/dreadnaught.objcc", a.ship, error) ||
        !loadMesh(data / "Models/quorvoTunnel.objcc", a.tunnel, error) ||
        !loadMesh(data / "Models/ribbon1.objcc", a.ribbon1, error) ||
        !loadMesh(data / "Models/ribbon2.objcc", a.ribbon2, error)) {
        std::cerr << "preview: " << error << "\n";
        return 1;
    }
    a.plane = planeMesh();
    std::filesystem::create_directories(out);

    const int tile = 256, columns = 4;
    // Rounds up so a partly filled row still gets space: 9 textures give (9 + 3) / 4 = 3 rows.
    const int rows = static_cast<int>((a.textures.size() + columns - 1) / columns);
    Image sheet(columns * (tile + 8) + 8, rows * (tile + 8) + 8, glm::vec4(0.05f, 0.05f, 0.05f, 1.0f));
    int n = 0;
    // Walks the file list again because the map iterates in sorted order, not list order.
    for (const std::string& file : dataSetFiles()) {
        auto it = a.textures.find(file);
        if (it == a.textures.end()) continue;
        const bool normal = file.find("_Normal") != std::string::npos;
        // A copy, because the recolouring below must not alter the normal map that the ship
        // renders sample later.
        Image level0 = it->second.levels.front();
        if (normal) // show the two channels as a full normal: blue reconstructed
            for (auto& p : level0.pixels) {
                // x comes from green and y from red. Green 0.8 with red 0.5 gives x = 0.6, y = 0,
                // so z = 0.8 and blue 0.9. The max() keeps the root real when x and y together
                // exceed unit length, and alpha 1 hides the checkerboard.
                const float x = p.g * 2 - 1, y = p.r * 2 - 1;
                p = glm::vec4(x * 0.5f + 0.5f, y * 0.5f + 0.5f, std::sqrt(std::max(0.0f, 1 - x * x - y * y)) * 0.5f + 0.5f, 1.0f);
            }
        // Tile 5 lands in column 1, row 1, at pixel (272, 272).
        blit(sheet, fitTile(level0, tile, true), 8 + (n % columns) * (tile + 8), 8 + (n / columns) * (tile + 8));
        ++n;
    }
    if (!writePng(out / "textures.png", sheet, error)) return std::cerr << error << "\n", 1;

    const float radius = shipRadius(a.ship);
    Image ships(1024, 1024);
    blit(ships, renderShip(a, {0.0f, 2.5f, 7.5f}, 512), 0, 0);    // from behind and above
    blit(ships, renderShip(a, {-7.5f, 1.2f, 0.0f}, 512), 512, 0); // port side
    // The small z offset keeps the view direction from being parallel to the up vector, where
    // lookAt has no defined sideways axis.
    blit(ships, renderShip(a, {0.0f, 8.0f, 0.01f}, 512), 0, 512); // top
    blit(ships, renderShip(a, {4.5f, 2.0f, -5.5f}, 512), 512, 512); // front three-quarter
    if (!writePng(out / "ship.png", ships, error)) return std::cerr << error << "\n", 1;

    // The follow camera: eye = (1.7 forward + 0.3 up) * radius with the body's forward +z.
    const Image game = renderScene(a, glm::vec3(0.0f, 0.3f * radius, 1.7f * radius), {0.0f, 0.0f, -50.0f}, 1024, 768);
    if (!writePng(out / "game.png", game, error)) return std::cerr << error << "\n", 1;
    // Looks at the origin from the opposite z side to the follow camera, so the other end of the
    // tunnel fills the background.
    const Image orbit = renderScene(a, glm::vec3(2.2f * radius, 0.8f * radius, -1.6f * radius), {0.0f, 0.0f, 0.0f}, 1024, 768);
    if (!writePng(out / "game_orbit.png", orbit, error)) return std::cerr << error << "\n", 1;
    std::cout << "preview: textures.png, ship.png, game.png, game_orbit.png in " << out.string() << "\n";
    return 0;
}
