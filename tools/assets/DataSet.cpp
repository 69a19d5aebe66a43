/*
 * Bakes the game's models, textures, font, icon and sounds into one folder and reports each file
 * as it is written. Two background jobs build the ship maps and the effect pictures while the
 * calling thread prepares and writes the models; the other outputs follow one after another. The
 * ship mesh and its maps are used twice, for their own files and for the window icon, so the icon
 * comes after both. The first failure ends the bake with false, and files already written stay in
 * the folder.
 */
#include "DataSet.h"

#include <cmath>
#include <future>
#include <sstream>

#include <glm/gtc/matrix_transform.hpp>

#include "BitmapFont.h"
#include "DdsWriter.h"
#include "GameModels.h"
#include "GameTextures.h"
#include "Noise.h"
#include "ObjccWriter.h"
#include "GameSounds.h"
#include "SoftwareRenderer.h"

namespace Engine::tools {

// Kept by hand in step with the paths spelled out in `bakeDataSet`, in the order it writes them; a
// file added there has to be added here too. The list is built on the first call, and later calls
// return the same object.
const std::vector<std::string>& dataSetFiles() {
    static const std::vector<std::string> files = {
        "Models/dreadnaught.objcc",
        "Models/quorvoTunnel.objcc",
        "Models/ribbon1.objcc",
        "Models/ribbon2.objcc",
        "Textures/dreadnaught.dds",
        "Textures/dreadnaught_Normal.dds",
        "Textures/dreadnaught_Glow.dds",
        "Textures/HUD/Crosshair.dds",
        "Textures/HUD/CrosshairArrow.dds",
        "Textures/Skyboxes/StarFlare.dds",
        "Textures/Effects/quorvo_a.dds",
        "Textures/Effects/quorvo_b.dds",
        "Textures/Effects/quorvo_c.dds",
        "Textures/Effects/quorvo_d.dds",
        "Fonts/consolas.fnt",
        "Fonts/consolas.png",
        "Textures/icon.png",
        "Sounds/engine_hum.wav",
        "Sounds/whoosh.flac",
        "Sounds/ambient.ogg",
    };
    return files;
}

// Welding turns the builders' corners into shared vertices plus indices, with the same threshold
// for all the models.
PreparedMesh prepareShip() { return weldVertices(buildShip(), DEFAULT_WELD_THRESHOLD); }
PreparedMesh prepareTunnel() { return weldVertices(buildTunnel(), DEFAULT_WELD_THRESHOLD); }
PreparedMesh prepareRibbon(int which) { return weldVertices(buildRibbon(which), DEFAULT_WELD_THRESHOLD); }

namespace {

constexpr int SHIP_TEXTURE_SIZE = 1024;
constexpr int EFFECT_SIZE = 512;
// Also the size of the star flare, not just of the crosshair pictures.
constexpr int HUD_SIZE = 256;

// Three indices make a triangle: a quad with 4 vertices and 6 indices reads "4 vertices, 2
// triangles".
std::string describe(const PreparedMesh& m) {
    std::ostringstream s;
    s << m.positions.size() << " vertices, " << m.indices.size() / 3 << " triangles";
    return s.str();
}

std::string describe(const Image& image, BlockFormat format) {
    std::ostringstream s;
    s << image.width << "x" << image.height << " " << fourCC(format) << " with mipmaps";
    return s.str();
}

/// The 64 x 64 window icon: the ship seen from behind inside a ring of light.
Image makeIcon(const PreparedMesh& ship, const ShipMaps& maps) {
    // Drawn at 256 and halved twice at the end (256, 128, 64), which smooths the edges of the ship
    // and the circle.
    const int size = 256;
    Image background(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Half a pixel is added to sample pixel centres, so dx runs from about -0.498 to 0.498
            // and r is never exactly zero.
            const float dx = (static_cast<float>(x) + 0.5f) / size - 0.5f, dy = (static_cast<float>(y) + 0.5f) / size - 0.5f;
            const float r = std::sqrt(dx * dx + dy * dy);
            const float angle = std::atan2(dy, dx);
            // The logarithm spaces the rings by a constant ratio, each about 1.57 times further
            // out than the last; the 0.02 stops them crowding endlessly towards the centre.
            const float rings = std::pow(0.5f + 0.5f * std::cos(std::log(r + 0.02f) * 14.0f), 6.0f);
            // `atan2` goes down to about -3.14, so adding 3.2 keeps the sector number positive (1
            // to 152). Without it, truncation towards zero would merge the two sectors beside
            // angle 0. The fourth power leaves only a few rays bright.
            const float streaks = std::pow(hashUnit(static_cast<int>((angle + 3.2f) * 24.0f), 0, 0, 5), 4.0f);
            glm::vec3 c = glm::mix(glm::vec3(0.02f, 0.02f, 0.08f), glm::vec3(0.1f, 0.05f, 0.3f), std::min(1.0f, r * 2.0f));
            c += glm::vec3(0.3f, 0.55f, 1.0f) * rings * std::min(1.0f, r * 2.5f) * 0.6f;
            c += glm::vec3(0.9f, 0.5f, 1.0f) * streaks * std::min(1.0f, r * 2.0f) * 0.5f;
            c += glm::vec3(1.0f, 0.95f, 0.85f) * std::exp(-r * r / 0.004f);
            // Opaque up to r = 0.47, half transparent at 0.485, gone from 0.5.
            const float alpha = 1.0f - std::max(0.0f, std::min(1.0f, (r - 0.47f) / 0.03f)); // round icon
            background.at(x, y) = glm::vec4(glm::min(c, glm::vec3(1.0f)), alpha);
        }
    SoftwareRenderer renderer(size, size);
    renderer.clear(background);
    renderer.setCamera(glm::lookAt(glm::vec3(0.0f, 2.4f, 6.2f), glm::vec3(0.0f, 0.0f, -0.4f), glm::vec3(0, 1, 0)),
                       glm::perspective(glm::radians(45.0f), 1.0f, 0.1f, 100.0f));
    renderer.setLights({{{2.0f, 4.0f, 4.0f}, {3.0f, 2.8f, 2.6f}, {1.0f, 0.05f, 0.01f}}}, glm::vec3(0.12f, 0.12f, 0.18f));
    // `item` refers to these and to the mesh by pointer, so they have to live until `draw`
    // returns.
    const MipImage diffuse = MipImage::fromImage(maps.diffuse), normal = MipImage::fromImage(maps.normal),
                   glow = MipImage::fromImage(maps.glow);
    DrawItem item;
    item.mesh = &ship;
    item.diffuse = &diffuse;
    item.normal = &normal;
    item.glow = &glow;
    renderer.draw(item);
    Image icon = renderer.image();
    // The circle's alpha replaces whatever rendering left, which also trims any part of the ship
    // outside it. Done before downsampling so that the rim is averaged too.
    for (std::size_t i = 0; i < icon.pixels.size(); ++i) icon.pixels[i].a = background.pixels[i].a;
    return icon.downsampled().downsampled();
}

} // namespace

// `progress` runs on the calling thread, after the file it names has been written.
bool bakeDataSet(const std::filesystem::path& folder, const std::function<void(const std::string&)>& progress,
                 std::string& error) {
    auto note = [&](const std::string& file, const std::string& what) { progress(file + " (" + what + ")"); };
    auto writeDds = [&](const std::string& file, const Image& image, BlockFormat format) {
        if (!writeFileBytes(folder / file, encodeDds(image, format, true), error)) return false;
        note(file, describe(image, format));
        return true;
    };
    // The textures take most of the time; two of them are built beside the models.
    auto shipMapsJob = std::async(std::launch::async, [] { return makeShipMaps(SHIP_TEXTURE_SIZE); });
    // The results keep the order a to d, which the file names below rely on. An early return still
    // waits for both jobs, because a future from `std::async` blocks in its destructor.
    auto effectsJob = std::async(std::launch::async, [] {
        std::vector<Image> effects;
        for (char c : {'a', 'b', 'c', 'd'}) effects.push_back(makeQuorvoEffect(c, EFFECT_SIZE));
        return effects;
    });

    const PreparedMesh ship = prepareShip();
    const struct {
        const char* file;
        PreparedMesh mesh;
    } models[] = {{"Models/dreadnaught.objcc", ship},
                  {"Models/quorvoTunnel.objcc", prepareTunnel()},
                  {"Models/ribbon1.objcc", prepareRibbon(1)},
                  {"Models/ribbon2.objcc", prepareRibbon(2)}};
    for (const auto& m : models) {
        if (!writeObjcc(folder / m.file, m.mesh, error)) return false;
        note(m.file, describe(m.mesh));
    }

    // Waits for the job and rethrows anything it threw. The maps are kept in a local because the
    // future gives its result only once and the icon needs them again.
    const ShipMaps maps = shipMapsJob.get();
    // The chain stops at the first failed write. BC5 stores just two channels, so a reader of the
    // normal map has to rebuild the third.
    if (!writeDds("Textures/dreadnaught.dds", maps.diffuse, BlockFormat::BC1) ||
        !writeDds("Textures/dreadnaught_Normal.dds", maps.normal, BlockFormat::BC5) ||
        !writeDds("Textures/dreadnaught_Glow.dds", maps.glow, BlockFormat::BC1) ||
        !writeDds("Textures/HUD/Crosshair.dds", makeCrosshair(HUD_SIZE), BlockFormat::BC3) ||
        !writeDds("Textures/HUD/CrosshairArrow.dds", makeCrosshairArrow(HUD_SIZE), BlockFormat::BC3) ||
        !writeDds("Textures/Skyboxes/StarFlare.dds", makeStarFlare(HUD_SIZE), BlockFormat::BC3))
        return false;
    const std::vector<Image> effects = effectsJob.get();
    const char* effectFiles[] = {"Textures/Effects/quorvo_a.dds", "Textures/Effects/quorvo_b.dds",
                                 "Textures/Effects/quorvo_c.dds", "Textures/Effects/quorvo_d.dds"};
    for (std::size_t i = 0; i < effects.size(); ++i)
        if (!writeDds(effectFiles[i], effects[i], BlockFormat::BC3)) return false;

    // The default options name the page "consolas.png", which has to match the file written below,
    // and read the font from a fixed system path.
    BitmapFont font;
    if (!generateBitmapFont(BitmapFontOptions{}, font, error)) return false;
    const std::vector<std::uint8_t> fnt(font.description.begin(), font.description.end());
    if (!writeFileBytes(folder / "Fonts/consolas.fnt", fnt, error)) return false;
    note("Fonts/consolas.fnt", "BMFont text, DejaVu Sans Mono");
    if (!writePng(folder / "Fonts/consolas.png", font.page, error)) return false;
    note("Fonts/consolas.png", std::to_string(font.page.width) + "x" + std::to_string(font.page.height) + " page");

    if (!writePng(folder / "Textures/icon.png", makeIcon(ship, maps), error)) return false;
    note("Textures/icon.png", "64x64");

    const struct {
        const char* file;
        SoundSamples sound;
        const char* what;
    } sounds[] = {{"Sounds/engine_hum.wav", makeEngineHum(), "2 s mono loop"},
                  {"Sounds/whoosh.flac", makeWhoosh(), "1 s mono loop"},
                  {"Sounds/ambient.ogg", makeAmbient(), "8 s stereo loop"}};
    for (const auto& s : sounds) {
        if (!writeSoundFile(folder / s.file, s.sound, error)) return false;
        note(s.file, s.what);
    }
    return true;
}

} // namespace Engine::tools
