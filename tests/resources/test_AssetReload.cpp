// Reloading assets whose files changed, seen through inotify: a texture, a .objcc mesh, an
// imported model and a font (description and page) take the new data in place, keeping their
// handles; a broken file of each kind keeps the old data and prints one line naming the file; a
// hundred reloads leave no GL object behind.
#include "gl/GLObjectCensus.h"
#include "render/RenderFixture.h"
#include "resources/Font.h"
#include "resources/FontTestSupport.h"
#include "resources/Mesh.h"
#include "resources/ResourceManager.h"
#include "resources/Texture.h"
#include "resources/VertexData.h"
#include "support/CaptureStdout.h"
#include "support/TempDirectory.h"

#include <SFML/Graphics/Image.hpp>
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using Engine::test::CaptureStdout;

namespace {

// Each test loads assets through a ResourceManager that is already watching files, overwrites or
// replaces those files on disk, calls reload() and then checks how many reloads were counted and
// what the assets now hold. The fixture's write and writePicture make the files, reload captures
// what is printed, and texel reads a picture back from the GL. The order matters: a file has to
// exist before its asset is loaded, and has to be changed before reload() is called, since that
// call picks the changes up. put32 and put16 append big-endian bytes for the small meshes that
// objccTriangle builds.
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}
// High byte first, as in put32: 0x3C00 goes out as 3C 00.
void put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}

/// A one-triangle .objcc file whose first vertex has x = `firstX` (a half float).
std::string objccTriangle(std::uint16_t firstX) {
    // The result is 84 bytes long: three header words (12), three vertices of 22 bytes and three
    // 16-bit indices (6). A file cut at 40 bytes therefore ends 6 bytes into the second vertex,
    // with the first vertex whole.
    std::vector<std::uint8_t> out;
    put32(out, 3);
    put32(out, 3);
    put32(out, 0);
    // As half floats 0xC000 is -2 and 0x3800 is 0.5, so the corners are (firstX, 0, 0), (0, -2, 0)
    // and (0, 0, 0.5). The second corner lies 2 from the origin whatever firstX is; the x of the
    // first corner is what tells one version of the file from another.
    const std::uint16_t positions[3][3] = {{firstX, 0, 0}, {0, 0xC000, 0}, {0, 0, 0x3800}};
    for (const auto& p : positions) {
        for (std::uint16_t h : p) put16(out, h);
        put16(out, 0x3800);
        put16(out, 0x3C00);
        put32(out, 0x1FF00000u);
        put32(out, 0x000001FFu);
        put32(out, 0x0007FC00u);
    }
    for (std::uint16_t i : {0, 1, 2}) put16(out, i);
    return std::string(out.begin(), out.end());
}

// Both values are exact as half floats, so the tests can compare the x they read back with 1 and
// 2.
constexpr std::uint16_t HALF_ONE = 0x3C00, HALF_TWO = 0x4000;

// Holds one temporary folder and one manager per test. Files are rewritten under the same name,
// because the path is what ties a change on disk to a loaded asset.
class AssetReload : public Engine::test::RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        // An ASSERT that fails in the base SetUp returns from that function alone, so the failure
        // has to be asked for here before anything is built on it.
        if (HasFatalFailure()) return;
        ASSERT_FALSE(folder.path().empty());
        resources = std::make_unique<Engine::ResourceManager>();
        // Watching starts while the manager is still empty, so that it is in place before a test
        // loads its first asset.
        ASSERT_TRUE(resources->watchFiles());
    }
    void TearDown() override {
        {
            CaptureStdout quiet;
            // The assets hold GL objects, so they are released before the base class tears down.
            // The inner scope keeps the capture alive during the release. In the census test the
            // pointer is already null here and reset does nothing.
            resources.reset();
        }
        RenderTest::TearDown();
    }

    std::string write(const std::string& name, const std::string& bytes) const {
        const std::string path = (folder / name).string();
        // The stream is a temporary, destroyed at the end of this statement, so the bytes are
        // flushed and the file is closed before the caller can ask for a reload.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        return path;
    }
    // Paints one solid colour, so a single texel is enough to recognise the picture and the row
    // order does not matter. SFML picks the format from the extension of `name`.
    std::string writePicture(const std::string& name, unsigned width, unsigned height, sf::Color colour) const {
        sf::Image image;
        image.create(width, height, colour);
        const std::string path = (folder / name).string();
        EXPECT_TRUE(image.saveToFile(path));
        return path;
    }
    /// Reloads what changed; `output` gets what was printed.
    std::size_t reload(std::string& output) {
        // The capture covers the reload alone and ends when this function returns; its text has to
        // be copied out before that.
        CaptureStdout out;
        const std::size_t count = resources->reloadChangedFiles();
        output = out.text();
        return count;
    }
    /// The first texel of a texture as the GL holds it.
    static sf::Color texel(const Engine::Texture& texture) {
        // A texture without a GL name or without a size gives Transparent, which equals none of
        // the colours painted here. It also keeps the code below from indexing an empty vector.
        if (texture.address() == 0 || texture.width() <= 0 || texture.height() <= 0) return sf::Color::Transparent;
        // glGetTexImage writes the whole of level 0, so the buffer must hold width x height x 4
        // bytes (64 for an 8 x 2 picture) even though one texel is returned. The texture stays
        // bound afterwards.
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(texture.width() * texture.height() * 4));
        texture.bind();
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return {pixels[0], pixels[1], pixels[2], pixels[3]};
    }
    static bool oneLineNaming(const std::string& output, const std::string& file) {
        // The last condition asks that the first line break is also the last character, which
        // means exactly one finished line. On empty output that condition would hold by itself,
        // since size() - 1 wraps round to npos; the two searches before it make the result false.
        return output.find(file) != std::string::npos && output.find("not reloaded") != std::string::npos &&
               output.find('\n') == output.size() - 1;
    }

    // Declared before the manager, so that it is destroyed after it and the files outlive the
    // assets made from them.
    Engine::test::TempDirectory folder{"quorvo_reload_"};
    std::unique_ptr<Engine::ResourceManager> resources;
};

// Follows one texture through a good change, a broken one and no change. The raw pointer and the
// handle are both kept, to show that the same object takes the new picture.
TEST_F(AssetReload, TextureTakesTheNewPictureInPlaceAndKeepsItWhenTheFileBreaks) {
    const std::string path = writePicture("hull.png", 4, 4, sf::Color::Red);
    Engine::Texture* texture;
    {
        CaptureStdout quiet;
        texture = new Engine::Texture(path, false, GL_RGBA8);
    }
    const Engine::Handle handle = resources->addTexture(texture);
    ASSERT_EQ(texel(*texture), sf::Color::Red);

    // A material's anisotropic filtering stays with the texture.
    texture->bind();
    // Anisotropy is a parameter of the GL texture object. A reload that swapped in a fresh object
    // without carrying it over would read back the default instead of 4.
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY, 4.0f);

    std::string output;
    // Width, height and colour all change, so a reload that refilled the old 4 x 4 storage would
    // be noticed.
    writePicture("hull.png", 8, 2, sf::Color::Blue);
    EXPECT_EQ(reload(output), 1u) << output;
    EXPECT_EQ(output, "(Texture) " + path + " reloaded.\n");
    GLfloat anisotropy = 0.0f;
    // Bound again because the reload may have left another texture bound, and the query below
    // reads whichever one is.
    texture->bind();
    glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY, &anisotropy);
    EXPECT_EQ(anisotropy, 4.0f);
    EXPECT_EQ(resources->get<Engine::Texture>(handle), texture);
    EXPECT_EQ(texture->width(), 8);
    EXPECT_EQ(texture->height(), 2);
    EXPECT_EQ(texel(*texture), sf::Color::Blue);

    write("hull.png", "this is no picture");
    EXPECT_EQ(reload(output), 0u);
    EXPECT_TRUE(oneLineNaming(output, path)) << output;
    EXPECT_EQ(texture->width(), 8);
    EXPECT_NE(texture->address(), 0u);
    EXPECT_EQ(texel(*texture), sf::Color::Blue);

    // Nothing changed since: nothing happens.
    EXPECT_EQ(reload(output), 0u);
    // The broken file is still on disk at this point. Its failure was reported once and is not
    // tried again until the file changes.
    EXPECT_EQ(output, "");
}

// The first corner's x goes from 1 to 2, and must then stay at 2 when a shortened file arrives.
TEST_F(AssetReload, ObjccMeshTakesTheNewVerticesAndKeepsThemWhenTheFileIsCut) {
    const std::string path = write("tri.objcc", objccTriangle(HALF_ONE));
    std::vector<Engine::Handle> handles;
    {
        CaptureStdout quiet;
        handles = resources->loadMesh(path);
    }
    ASSERT_EQ(handles.size(), 1u);
    auto* mesh = resources->get<Engine::Mesh>(handles[0]);
    ASSERT_TRUE(mesh != nullptr && mesh->getVertexData() != nullptr);
    EXPECT_FLOAT_EQ(mesh->getVertexData()->getPositions()[0].x, 1.0f);

    std::string output;
    write("tri.objcc", objccTriangle(HALF_TWO));
    EXPECT_EQ(reload(output), 1u) << output;
    EXPECT_EQ(output, "(Mesh) " + path + " reloaded.\n");
    ASSERT_NE(mesh->getVertexData(), nullptr);
    EXPECT_FLOAT_EQ(mesh->getVertexData()->getPositions()[0].x, 2.0f);
    EXPECT_FLOAT_EQ(mesh->getRadius(), 2.0f);
    EXPECT_TRUE(mesh->isLoaded());

    // The cut file still holds a complete first vertex with x = 1. Finding 2 below shows that
    // nothing of a file that fails part-way reaches the mesh.
    write("tri.objcc", objccTriangle(HALF_ONE).substr(0, 40));
    EXPECT_EQ(reload(output), 0u);
    EXPECT_TRUE(oneLineNaming(output, path)) << output;
    ASSERT_NE(mesh->getVertexData(), nullptr);
    EXPECT_FLOAT_EQ(mesh->getVertexData()->getPositions()[0].x, 2.0f);
}

// The same course for a text model: three corners, then four with a radius of 3, then a file whose
// face refers to vertices that it does not define.
TEST_F(AssetReload, ImportedModelTakesTheNewVerticesAndKeepsThemWhenTheFileBreaks) {
    const std::string path = write("tri.obj", "v 1 0 0\nv 0 1 0\nv 0 0 1\nf 1 2 3\n");
    std::vector<Engine::Handle> handles;
    {
        CaptureStdout quiet;
        handles = resources->loadMesh(path);
    }
    ASSERT_EQ(handles.size(), 1u);
    auto* mesh = resources->get<Engine::Mesh>(handles[0]);
    ASSERT_TRUE(mesh != nullptr && mesh->getVertexData() != nullptr);
    EXPECT_EQ(mesh->getVertexData()->getPositions().size(), 3u);

    std::string output;
    // One normal for both triangles, so that they share their corners (a model without normals
    // gets each triangle's own normal and so its own corners).
    write("tri.obj", "v 3 0 0\nv 0 1 0\nv 0 0 1\nv 1 1 1\nvn 0 0 1\nf 1//1 2//1 3//1\nf 1//1 3//1 4//1\n");
    EXPECT_EQ(reload(output), 1u) << output;
    EXPECT_EQ(output, "(Mesh) " + path + " reloaded.\n");
    EXPECT_EQ(mesh->getVertexData()->getPositions().size(), 4u);
    EXPECT_FLOAT_EQ(mesh->getRadius(), 3.0f);

    write("tri.obj", "f 1 2 3\nthis is no model\n");
    EXPECT_EQ(reload(output), 0u);
    EXPECT_TRUE(oneLineNaming(output, path)) << output;
    ASSERT_NE(mesh->getVertexData(), nullptr);
    EXPECT_EQ(mesh->getVertexData()->getPositions().size(), 4u);
}

// A glyph's u is its x in the description divided by the page width, so this test changes each of
// the two in turn: 10/64, then 20/64, then 20/128. The description names no page; the picture
// beside it with the same stem is used, and is therefore written first.
TEST_F(AssetReload, FontTakesNewGlyphsAndANewPageAndKeepsThemWhenTheDescriptionBreaks) {
    writePicture("mono.png", 64, 32, sf::Color::White);
    const std::string file = write("mono.fnt", "chars count=1\nchar id=65 x=10 y=0 width=8 height=8 xadvance=9\n");
    // The lambda is called at once, so that the pointer can be initialised while the capture lives
    // no longer than the constructor.
    auto* font = [&] {
        CaptureStdout quiet;
        return new Engine::Font(file);
    }();
    resources->addResource(font, Engine::ResourceType::Font);
    ASSERT_NE(font->glyph('A'), nullptr);
    EXPECT_FLOAT_EQ(font->glyph('A')->uvs[0].x, 10.0f / 64);

    std::string output;
    write("mono.fnt", "chars count=1\nchar id=65 x=20 y=0 width=8 height=8 xadvance=9\n");
    EXPECT_EQ(reload(output), 1u) << output;
    EXPECT_EQ(output, "(Font) " + file + " reloaded.\n");
    EXPECT_FLOAT_EQ(font->glyph('A')->uvs[0].x, 20.0f / 64);

    // A new page: the texture takes it, and the glyphs are measured against its new width.
    const std::string page = writePicture("mono.png", 128, 32, sf::Color::White);
    // One written file gives two reloads. The font counts too although its description did not
    // change, and its line comes second because it needs the new width of the texture.
    EXPECT_EQ(reload(output), 2u) << output;
    EXPECT_EQ(output, "(Texture) " + page + " reloaded.\n(Font) " + file + " reloaded.\n");
    EXPECT_FLOAT_EQ(font->glyph('A')->uvs[0].x, 20.0f / 128);

    // An x that is no number makes the whole description unusable, so the glyph keeps 20/128.
    write("mono.fnt", "chars count=1\nchar id=65 x=oops y=0 width=8 height=8 xadvance=9\n");
    EXPECT_EQ(reload(output), 0u);
    EXPECT_TRUE(oneLineNaming(output, file)) << output;
    ASSERT_NE(font->glyph('A'), nullptr);
    EXPECT_FLOAT_EQ(font->glyph('A')->uvs[0].x, 20.0f / 128);
}

TEST_F(AssetReload, EveryMeshAFileFeedsIsReloadedWhenTheFileWasLoadedTwice) {
    // One file loaded by two requests gives two meshes of the same place in the file.
    const std::string objcc = write("tri.objcc", objccTriangle(HALF_ONE));
    const std::string obj = write("tri.obj", "v 1 0 0\nv 0 1 0\nv 0 0 1\nf 1 2 3\n");
    std::vector<Engine::Mesh*> meshes;
    {
        CaptureStdout quiet;
        // Each path is loaded twice in a row, so meshes 0 and 1 come from the .objcc file and
        // meshes 2 and 3 from the .obj file. The checks at the end rely on this order.
        for (const std::string& path : {objcc, objcc, obj, obj})
            for (const Engine::Handle handle : resources->loadMesh(path)) meshes.push_back(resources->get<Engine::Mesh>(handle));
    }
    ASSERT_EQ(meshes.size(), 4u);
    ASSERT_NE(meshes[0], meshes[1]);

    std::string output;
    write("tri.objcc", objccTriangle(HALF_TWO));
    write("tri.obj", "v 3 0 0\nv 0 1 0\nv 0 0 1\nv 1 1 1\nvn 0 0 1\nf 1//1 2//1 3//1\nf 1//1 3//1 4//1\n");
    // The count goes by file and not by mesh: four meshes change, but two reloads are counted and
    // two lines printed.
    EXPECT_EQ(reload(output), 2u) << output;
    EXPECT_EQ(output, "(Mesh) " + objcc + " reloaded.\n(Mesh) " + obj + " reloaded.\n");
    for (std::size_t i = 0; i < meshes.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(meshes[i]->getVertexData(), nullptr);
        EXPECT_EQ(meshes[i]->getVertexData()->getPositions().size(), i < 2 ? 3u : 4u);
        EXPECT_EQ(meshes[i]->getVertexData()->indices.size(), i < 2 ? 3u : 6u);
        EXPECT_FLOAT_EQ(meshes[i]->getRadius(), i < 2 ? 2.0f : 3.0f);
    }
}

// A failed first load still hands out a handle to an unloaded mesh, and its file stays watched.
// Mending the file must then do the work of a first load, including the upload to the GL.
TEST_F(AssetReload, AFileMendedAfterAFailedFirstLoadIsLoadedAndDrawable) {
    const std::string path = write("tri.objcc", objccTriangle(HALF_ONE).substr(0, 40));
    Engine::Mesh* mesh;
    {
        CaptureStdout out;
        const std::vector<Engine::Handle> handles = resources->loadMesh(path);
        ASSERT_EQ(handles.size(), 1u);
        mesh = resources->get<Engine::Mesh>(handles[0]);
        ASSERT_NE(out.text().find("nothing loaded"), std::string::npos) << out.text();
    }
    ASSERT_FALSE(mesh->isLoaded());

    std::string output;
    write("tri.objcc", objccTriangle(HALF_TWO));
    EXPECT_EQ(reload(output), 1u) << output;
    // Searched for and not compared as a whole, so other lines may stand beside this one.
    EXPECT_NE(output.find("(Mesh) " + path + " reloaded.\n"), std::string::npos) << output;
    EXPECT_TRUE(mesh->isLoaded());
    ASSERT_NE(mesh->getVertexData(), nullptr);
    EXPECT_NE(mesh->getVertexData()->vao, 0u) << "loaded but never uploaded: nothing to draw";
    EXPECT_FLOAT_EQ(mesh->getRadius(), 2.0f);
}

TEST_F(AssetReload, ASpecialOrHugeFileRenamedOverAnAssetKeepsTheOldDataWithOneLine) {
    // What an editor's rename puts in place may be anything: a FIFO (reading it would wait for
    // a writer for ever), a link to /dev/zero (which never ends) or a 3 GB file (sparse here).
    const std::string picture = writePicture("hull.png", 4, 4, sf::Color::Red);
    const std::string objcc = write("tri.objcc", objccTriangle(HALF_ONE));
    const std::string obj = write("tri.obj", "v 1 0 0\nv 0 1 0\nv 0 0 1\nf 1 2 3\n");
    writePicture("mono.png", 64, 32, sf::Color::White);
    const std::string fnt = write("mono.fnt", "chars count=1\nchar id=65 x=10 y=0 width=8 height=8 xadvance=9\n");
    Engine::Texture* texture;
    Engine::Font* font;
    std::vector<Engine::Handle> meshes;
    {
        CaptureStdout quiet;
        texture = new Engine::Texture(picture, false, GL_RGBA8);
        font = new Engine::Font(fnt);
        meshes = resources->loadMesh(objcc);
        const std::vector<Engine::Handle> more = resources->loadMesh(obj);
        meshes.insert(meshes.end(), more.begin(), more.end());
    }
    resources->addTexture(texture);
    resources->addResource(font, Engine::ResourceType::Font);
    ASSERT_EQ(meshes.size(), 2u);

    const struct {
        const char* what;
        std::string reason;
    } replacements[] = {
        {"fifo", "is not a regular file (a FIFO)"},
        {"zero", "is not a regular file (a character device)"},
        {"huge", "bytes allowed"},
    };
    for (const auto& r : replacements) {
        // Twelve replacements in all, with the assets never reloaded successfully in between. From
        // the second kind on, each rename goes over the special file left by the kind before.
        for (const std::string& path : {picture, objcc, obj, fnt}) {
            SCOPED_TRACE(std::string(r.what) + " over " + path);
            // The replacement is built under another name and renamed into place, so the watched
            // path changes in one step. The rename also frees the staged name for the next round,
            // which mkfifo and create_symlink need.
            const std::string staged = path + ".new";
            if (std::string(r.what) == "fifo") {
                ASSERT_EQ(mkfifo(staged.c_str(), 0600), 0);
            } else if (std::string(r.what) == "zero") {
                std::filesystem::create_symlink("/dev/zero", staged);
            } else {
                std::ofstream(staged, std::ios::binary);
                // Extends the empty file to its full length without writing any data.
                std::filesystem::resize_file(staged, 3'000'000'000ull);
            }
            std::filesystem::rename(staged, path);
            std::string output;
            EXPECT_EQ(reload(output), 0u) << output;
            EXPECT_TRUE(oneLineNaming(output, path)) << output;
            EXPECT_NE(output.find(r.reason), std::string::npos) << output;
        }
    }
    // Checked once after all replacements: the contents must still be those of the very first
    // load, for both meshes x = 1.
    EXPECT_EQ(texel(*texture), sf::Color::Red);
    EXPECT_EQ(texture->width(), 4);
    ASSERT_NE(font->glyph('A'), nullptr);
    EXPECT_FLOAT_EQ(font->glyph('A')->uvs[0].x, 10.0f / 64);
    for (const Engine::Handle handle : meshes) {
        const auto* mesh = resources->get<Engine::Mesh>(handle);
        ASSERT_NE(mesh->getVertexData(), nullptr);
        EXPECT_EQ(mesh->getVertexData()->getPositions().size(), 3u);
        EXPECT_FLOAT_EQ(mesh->getVertexData()->getPositions()[0].x, 1.0f);
    }
}

TEST_F(AssetReload, AHundredReloadsLeaveNoGLObjectBehind) {
    const std::string picture = writePicture("hull.png", 4, 4, sf::Color::Red);
    const std::string model = write("tri.objcc", objccTriangle(HALF_ONE));
    // Counted before and after the assets are made, to give two baselines: the loop must come back
    // to the later one, and destroying the manager to this one.
    const std::size_t withoutAssets = Engine::epriv::GLObjectCensus::take().total();
    {
        CaptureStdout quiet;
        resources->addTexture(new Engine::Texture(picture, true, GL_RGBA8));
        ASSERT_EQ(resources->loadMesh(model).size(), 1u);
    }
    const std::size_t before = Engine::epriv::GLObjectCensus::take().total();
    std::size_t reloaded = 0;
    for (int i = 0; i < 100; ++i) {
        // Widths run through 4, 5 and 6 while the colours alternate, so the texture changes size
        // at each step and not just its contents.
        writePicture("hull.png", 4 + static_cast<unsigned>(i % 3), 4, i % 2 ? sf::Color::Blue : sf::Color::Green);
        write("tri.objcc", objccTriangle(i % 2 ? HALF_TWO : HALF_ONE));
        std::string output;
        reloaded += reload(output);
    }
    // Two files in each of 100 rounds. Without this count, a run in which nothing was reloaded
    // would also leave the number of objects unchanged.
    EXPECT_EQ(reloaded, 200u);
    EXPECT_EQ(Engine::epriv::GLObjectCensus::take().total(), before);
    {
        CaptureStdout quiet;
        resources.reset();
    }
    // What the assets hold goes with them: as many GL objects as before they were made.
    EXPECT_EQ(Engine::epriv::GLObjectCensus::take().total(), withoutAssets) << Engine::epriv::GLObjectCensus::take().text();
}

} // namespace
