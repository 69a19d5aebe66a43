// Runs the built game on copies of its data set in which one file is damaged: missing, empty, cut
// to half its size, or with its header kept and every later byte replaced by random bytes. Each
// run must end normally after its 120 frames, write its screenshot, and print exactly one line
// that names the damaged file and says what is wrong with it.
//
// The table holds every file the game reads from data/ (the start-up test of the game lists the
// meshes and textures; the font, its page, the window icon and the sounds complete it). The
// sound plays to OpenAL Soft's null output, so the sound files are read as with a device. Each case is its
// own CTest test, so `ctest -j` runs several games at once; the window is tiny (64 x 48) to keep
// the software rasteriser's frames short: the faults are in loading, not in the picture.

#include "support/ProcessRun.h"

#include <SFML/Graphics/Image.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

enum class Damage { Missing, Empty, Half, RandomAfterHeader };

struct DataFile {
    std::string path; ///< relative to the working directory, as the game names it
    /// What each damage must make the game say, in the line naming the file; empty when the
    /// damage leaves a well-formed file (random block-compressed texels are valid texels).
    std::string missing, empty, half, random;
};

const std::string OBJCC_MISSING = "file not found";
const std::string OBJCC_EMPTY = "shorter than the 12-byte header";
const std::string OBJCC_HALF = "truncated: header announces";
const std::string OBJCC_RANDOM = "refers to vertex";
const std::string DDS_MISSING = "cannot be opened (No such file or directory)";
const std::string DDS_EMPTY = "shorter than the 128-byte DDS header";
const std::string DDS_HALF = "of face 0 needs bytes up to";
const std::string PNG_MISSING = "the image cannot be decoded: cannot be opened (No such file or directory)";
const std::string PNG_EMPTY = "the image cannot be decoded: the file is empty";
const std::string PNG_CORRUPT = "the image cannot be decoded: the pixel data cannot be decoded (";

DataFile objcc(const std::string& path) { return {path, OBJCC_MISSING, OBJCC_EMPTY, OBJCC_HALF, OBJCC_RANDOM}; }
DataFile dds(const std::string& path) { return {path, DDS_MISSING, DDS_EMPTY, DDS_HALF, ""}; }
DataFile png(const std::string& path) { return {path, PNG_MISSING, PNG_EMPTY, PNG_CORRUPT, PNG_CORRUPT}; }
const std::string SOUND_MISSING = "cannot be opened (missing or unreadable); it plays silently.";
const std::string SOUND_EMPTY = "the file is empty; it plays silently.";
const std::string SOUND_HALF = "truncated: ";
/// A sound file of `randomFault` after its header; empty when random samples are still samples.
DataFile sound(const std::string& path, const std::string& randomFault) {
    return {path, SOUND_MISSING, SOUND_EMPTY, SOUND_HALF, randomFault};
}

const std::vector<DataFile>& dataFiles() {
    static const std::vector<DataFile> files = {
        objcc("data/Models/dreadnaught.objcc"),
        objcc("data/Models/quorvoTunnel.objcc"),
        objcc("data/Models/ribbon1.objcc"),
        objcc("data/Models/ribbon2.objcc"),
        dds("data/Textures/dreadnaught.dds"),
        dds("data/Textures/dreadnaught_Normal.dds"),
        dds("data/Textures/dreadnaught_Glow.dds"),
        dds("data/Textures/HUD/Crosshair.dds"),
        dds("data/Textures/HUD/CrosshairArrow.dds"),
        dds("data/Textures/Skyboxes/StarFlare.dds"),
        dds("data/Textures/Effects/quorvo_a.dds"),
        dds("data/Textures/Effects/quorvo_b.dds"),
        dds("data/Textures/Effects/quorvo_c.dds"),
        dds("data/Textures/Effects/quorvo_d.dds"),
        sound("data/Sounds/engine_hum.wav", ""),
        sound("data/Sounds/whoosh.flac", "truncated: a metadata block runs past the end of the file"),
        sound("data/Sounds/ambient.ogg", "damaged: no page starts at byte 58"),
        png("data/Textures/icon.png"),
        png("data/Fonts/consolas.png"),
        {"data/Fonts/consolas.fnt", "the font description cannot be read: cannot be opened (No such file or directory)",
         "the description is empty", "glyph lines of the 95 its chars line announces",
         "the description holds no glyph line"},
    };
    return files;
}

/// Files of the baked data set the game never opens: the baker's stamp.
const std::set<std::string> UNREAD_FILES = {"data/.baked"};

const std::string SOURCE_DIR = std::string(QUORVO_BINARY_DIR) + "/data";

std::vector<char> readBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/// Bytes at the start of a file that its reader takes as the header.
std::size_t headerSize(const std::string& path, const std::vector<char>& bytes) {
    const std::string extension = fs::path(path).extension().string();
    if (extension == ".objcc") return 12;
    if (extension == ".dds") return 128;
    if (extension == ".png") return 8 + 8 + 13 + 4; // signature and the IHDR chunk
    if (extension == ".wav") return 44;             // RIFF, fmt and the data chunk's header
    if (extension == ".flac") return 4 + 4 + 34;    // the marker and STREAMINFO
    if (extension == ".ogg") return 58;             // the first page: the Vorbis identification
    // A BMFont description: the info, common, page and chars lines before the first glyph.
    const std::string text(bytes.begin(), bytes.end());
    const std::size_t glyphs = text.find("\nchar ");
    return glyphs == std::string::npos ? 0 : glyphs + 1;
}

/// Copies the data set into `folder`/data, hard-linking the untouched files, and damages `damaged`.
void makeDataSet(const fs::path& folder, const std::string& damaged, Damage damage) {
    fs::remove_all(folder);
    for (const auto& entry : fs::recursive_directory_iterator(SOURCE_DIR)) {
        const fs::path relative = fs::path("data") / fs::relative(entry.path(), SOURCE_DIR);
        const fs::path target = folder / relative;
        if (entry.is_directory()) {
            fs::create_directories(target);
            continue;
        }
        fs::create_directories(target.parent_path());
        if (relative.generic_string() == damaged) continue;
        std::error_code linkError;
        fs::create_hard_link(entry.path(), target, linkError);
        if (linkError) fs::copy_file(entry.path(), target);
    }
    if (damage == Damage::Missing) return;
    std::vector<char> bytes = readBytes(fs::path(QUORVO_BINARY_DIR) / damaged);
    if (damage == Damage::Empty) bytes.clear();
    if (damage == Damage::Half) bytes.resize(bytes.size() / 2);
    if (damage == Damage::RandomAfterHeader) {
        std::mt19937 random(1);
        for (std::size_t i = headerSize(damaged, bytes); i < bytes.size(); ++i)
            bytes[i] = static_cast<char>(random() & 0xFF);
    }
    std::ofstream(folder / damaged, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

using GameRun = Engine::test::ProcessRun;

GameRun runGame(const fs::path& workingDirectory, const std::string& arguments) {
    return Engine::test::runInFolder(workingDirectory.string(), "'" QUORVO_GAME_BINARY "' " + arguments);
}

bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

/// The lines naming `file` other than the load and unload lines every resource prints.
std::vector<std::string> faultLines(const std::string& output, const std::string& file) {
    std::vector<std::string> found;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);)
        if (line.find(file) != std::string::npos && !endsWith(line, " - loaded.") && !endsWith(line, " - unloaded."))
            found.push_back(line);
    return found;
}

struct Case {
    DataFile file;
    Damage damage;
};

std::string damageName(Damage damage) {
    switch (damage) {
    case Damage::Missing: return "Missing";
    case Damage::Empty: return "Empty";
    case Damage::Half: return "Half";
    case Damage::RandomAfterHeader: return "RandomAfterHeader";
    }
    return "";
}

// Names the case in test output (and in the CTest names, which carry the parameter).
void PrintTo(const Case& c, std::ostream* out) { *out << c.file.path << " " << damageName(c.damage); }

std::vector<Case> allCases() {
    std::vector<Case> cases;
    for (const DataFile& file : dataFiles())
        for (Damage damage : {Damage::Missing, Damage::Empty, Damage::Half, Damage::RandomAfterHeader})
            cases.push_back({file, damage});
    return cases;
}

class DamagedData : public testing::TestWithParam<Case> {};

TEST_P(DamagedData, TheGamePlaysOnAndOneLineNamesTheFileAndTheFault) {
    const Case& c = GetParam();
    const std::string& expected = c.damage == Damage::Missing ? c.file.missing
                                  : c.damage == Damage::Empty ? c.file.empty
                                  : c.damage == Damage::Half  ? c.file.half
                                                              : c.file.random;
    const std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
    std::string folderName = "damaged_data_" + name;
    std::replace(folderName.begin(), folderName.end(), '/', '_');
    const fs::path folder = fs::path(QUORVO_BINARY_DIR) / folderName;
    makeDataSet(folder, c.file.path, c.damage);
    const fs::path shot = folder / "shot.png";

    const GameRun run = runGame(folder, "console --seed=1 --fixed-dt=0.0166 --frames=120 --window-size=64x48 "
                                        "--screenshot=" + shot.string());
    sf::Image picture;
    const bool written = picture.loadFromFile(shot.string());
    fs::remove_all(folder);

    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(written) << run.output;
    EXPECT_EQ(picture.getSize(), sf::Vector2u(64, 48));
    const std::vector<std::string> lines = faultLines(run.output, c.file.path);
    if (expected.empty()) {
        // Well-formed after the damage: the file loads as usual and nothing is reported.
        EXPECT_TRUE(lines.empty()) << run.output;
        EXPECT_NE(run.output.find(": " + c.file.path + " - loaded.\n"), std::string::npos) << run.output;
        return;
    }
    ASSERT_EQ(lines.size(), 1u) << run.output;
    EXPECT_NE(lines[0].find(expected), std::string::npos) << "expected \"" << expected << "\" in: " << lines[0];
}

INSTANTIATE_TEST_SUITE_P(EveryFile, DamagedData, testing::ValuesIn(allCases()),
                         [](const testing::TestParamInfo<Case>& info) {
                             std::string name = info.param.file.path.substr(5) + "_" + damageName(info.param.damage);
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

TEST(DamagedDataTable, HoldsEveryFileOfTheDataSetTheGameReads) {
    std::set<std::string> inTable;
    for (const DataFile& file : dataFiles()) inTable.insert(file.path);
    std::set<std::string> onDisk;
    for (const auto& entry : fs::recursive_directory_iterator(SOURCE_DIR))
        if (entry.is_regular_file()) {
            const std::string path = (fs::path("data") / fs::relative(entry.path(), SOURCE_DIR)).generic_string();
            if (UNREAD_FILES.count(path) == 0) onDisk.insert(path);
        }
    EXPECT_EQ(inTable, onDisk);
}

} // namespace
