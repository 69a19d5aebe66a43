// The viewer on every model file of Debian's assimp-testmodels package (nobody here wrote them)
// whose extension Assimp reads, as a new user would open them: a small window, two frames and a
// screenshot, a time limit per file, two files at a time on the display the tests run on. Each
// file ends up
//   shown:   exit 0 and a picture that is not one flat colour below the overlay's lines;
//   refused: exit 1 and at most three lines beside the ordinary start-up ones, the last naming
//            the file (with the reason);
//   failed:  anything else: a crash, a hang, a sanitizer report, exit 0 without a picture, or a
//            stack of lines.
// Failed must stay empty, with no exception: a file on which Assimp itself would crash or hang
// is refused by the engine before Assimp reads it.

#include "ProgramRun.h"

#include "support/TempDirectory.h"

#include <SFML/Graphics/Image.hpp>
#include <assimp/Importer.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <iomanip>
#include <filesystem>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string kModels = QUORVO_ASSIMP_MODELS;
const std::string kViewer = QUORVO_VIEWER_BINARY;
/// Seconds a file may take; the slowest of the package needs about 5 on a loaded llvmpipe.
constexpr int TIME_LIMIT = 40;
constexpr int WIDTH = 200;
constexpr int HEIGHT = 150;

enum class Outcome { Shown, Refused, Failed };
constexpr std::size_t OUTCOME_COUNT = 3;
const char* const kOutcomeNames[OUTCOME_COUNT] = {"shown", "refused", "failed"};

struct Result {
    std::string file; ///< relative to the package's folder
    Outcome outcome = Outcome::Failed;
    std::string why;
};

std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

/// The lines of `output` besides the ordinary ones of a start and an end.
std::vector<std::string> unusualLines(const std::string& output) {
    std::vector<std::string> lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line.starts_with("Setting vertical sync") || line.starts_with("Using OpenGL") ||
            line.starts_with("----") || line.starts_with("(Shader Program)") || line.starts_with("Screenshot written") ||
            line.ends_with(" - loaded.") || line.ends_with(" - unloaded."))
            continue;
        lines.push_back(line);
    }
    return lines;
}

/// Whether the picture below the overlay's lines (its top 30%) holds more than a flat colour:
/// a few pixels (more than noise) away from the bottom-left corner's colour.
bool showsSomething(const std::string& screenshot) {
    sf::Image picture;
    if (!fs::exists(screenshot) || !picture.loadFromFile(screenshot)) return false;
    const sf::Vector2u size = picture.getSize();
    if (size.x == 0 || size.y == 0) return false;
    const sf::Color background = picture.getPixel(0, size.y - 1);
    std::size_t different = 0;
    for (unsigned y = size.y * 3 / 10; y < size.y; ++y)
        for (unsigned x = 0; x < size.x; ++x)
            if (Viewer::test::channelDistance(picture.getPixel(x, y), background) > 12) ++different;
    return different >= 4;
}

Result sweepOne(const std::string& relative, const std::string& screenshot) {
    Result result{relative, Outcome::Failed, ""};
    const std::string path = kModels + "/" + relative;
    const int limit = TIME_LIMIT;
    const Viewer::test::ProgramRun run = Viewer::test::runProgram(
        ".", "timeout -k 5 " + std::to_string(limit) + " " + quoted(kViewer) + " " + quoted(path) +
                 " --frames=2 --fixed-dt=0.02 --window-size=" + std::to_string(WIDTH) + "x" + std::to_string(HEIGHT) +
                 " --screenshot=" + quoted(screenshot));
    const std::vector<std::string> lines = unusualLines(run.output);
    const std::string last = lines.empty() ? "" : lines.back();
    if (run.output.find("Sanitizer") != std::string::npos || run.output.find("runtime error:") != std::string::npos) {
        result.why = "sanitizer report";
    } else if (run.exitCode == 124 || run.exitCode == 137) {
        result.why = "no end within " + std::to_string(limit) + " s";
    } else if (run.exitCode >= 128 || run.exitCode < 0) {
        result.why = "ended by signal " + std::to_string(run.exitCode - 128);
    } else if (run.exitCode == 0) {
        if (showsSomething(screenshot)) result.outcome = Outcome::Shown;
        else result.why = "exit 0 without a picture";
    } else if (run.exitCode == 1) {
        if (lines.empty()) result.why = "exit 1 without a reason";
        else if (lines.size() > 3) result.why = "a stack of " + std::to_string(lines.size()) + " lines";
        else if (last.find(path) == std::string::npos) result.why = "the last line does not name the file";
        else result.outcome = Outcome::Refused;
    } else {
        result.why = "exit code " + std::to_string(run.exitCode);
    }
    if (result.outcome == Outcome::Failed && !last.empty()) result.why += "; last line: " + last.substr(0, 200);
    return result;
}

} // namespace

TEST(ViewerSweep, EveryModelOfTheTestSetIsShownOrRefusedInOneLine) {
    if (!fs::is_directory(kModels)) GTEST_SKIP() << kModels << " missing: install Debian's assimp-testmodels";
    ASSERT_TRUE(fs::exists(kViewer)) << kViewer;

    // Every file whose extension Assimp says it reads.
    Assimp::Importer importer;
    std::vector<std::string> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(kModels)) {
        if (!entry.is_regular_file()) continue;
        const std::string extension = lowered(entry.path().extension().string());
        if (extension.size() > 1 && importer.IsExtensionSupported(extension))
            files.push_back(fs::relative(entry.path(), kModels).string());
    }
    std::sort(files.begin(), files.end());
    // QUORVO_SWEEP_ONLY=TEXT keeps the files whose path holds TEXT (to look at a few again).
    const char* only = std::getenv("QUORVO_SWEEP_ONLY");
    if (only != nullptr && *only != '\0') {
        std::erase_if(files, [only](const std::string& f) { return f.find(only) == std::string::npos; });
        if (files.empty()) GTEST_SKIP() << "no file holds " << only;
    } else {
        ASSERT_GT(files.size(), 300u) << "the package holds about 400 model files";
    }

    // Two at a time, one per core.
    Engine::test::TempDirectory pictures("viewer-sweep");
    std::vector<Result> results(files.size());
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t i = next++; i < files.size(); i = next++)
            results[i] = sweepOne(files[i], (pictures.path() / (std::to_string(i) + ".png")).string());
    };
    std::thread second(work);
    work();
    second.join();

    // Counts by outcome, and by format (extension) and outcome.
    std::array<std::size_t, OUTCOME_COUNT> totals{};
    std::map<std::string, std::array<std::size_t, OUTCOME_COUNT>> byFormat;
    for (const Result& r : results) {
        ++totals[static_cast<std::size_t>(r.outcome)];
        ++byFormat[lowered(fs::path(r.file).extension().string())][static_cast<std::size_t>(r.outcome)];
    }
    std::ostringstream report;
    report << "viewer sweep over " << results.size() << " files of " << kModels << ":";
    for (std::size_t o = 0; o < OUTCOME_COUNT; ++o)
        report << " " << kOutcomeNames[o] << " " << totals[o] << (o + 1 < OUTCOME_COUNT ? "," : "");
    report << "\nformat      shown refused failed\n";
    for (const auto& [format, counts] : byFormat) {
        std::string name = format;
        name.resize(std::max<std::size_t>(name.size(), 10), ' ');
        report << name;
        for (std::size_t o = 0; o < OUTCOME_COUNT; ++o) report << " " << std::setw(6) << counts[o];
        report << "\n";
    }
    for (const Result& r : results)
        if (r.outcome == Outcome::Failed)
            report << kOutcomeNames[static_cast<std::size_t>(r.outcome)] << ": " << r.file << ": " << r.why << "\n";
    std::cout << report.str() << std::flush;

    EXPECT_EQ(totals[static_cast<std::size_t>(Outcome::Failed)], 0u) << report.str();
    if (only == nullptr || *only == '\0') {
        EXPECT_GT(totals[static_cast<std::size_t>(Outcome::Shown)], files.size() / 2);
    }
}
