// Frames 1, 60 and 240 of --seed=1 --fixed-dt=0.0166 at 1024 x 768 (timing overlay hidden),
// compared with the reference pictures in tests/game/golden/. The references are kept small: both
// pictures are reduced by averaging 4 x 4 blocks before the comparison, which then allows 5/255
// per channel on at least 99.9 % of the pixels. A failing comparison writes the frame and a
// difference image (eight times the per-channel difference) next to the test's output.
//
// When a change of the picture is intended, rewrite the references with:
//   QUORVO_UPDATE_GOLDEN=1 tools/with-display.sh build/tests/game/test_game_golden

#include "GameRunSupport.h"

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

namespace {

using namespace Game::test;

constexpr unsigned kReduction = 4;

// The picture reduced by averaging `kReduction` x `kReduction` blocks.
sf::Image reduced(const sf::Image& picture) {
    const sf::Vector2u size = picture.getSize();
    const unsigned w = size.x / kReduction;
    const unsigned h = size.y / kReduction;
    sf::Image small;
    small.create(w, h);
    for (unsigned y = 0; y < h; ++y)
        for (unsigned x = 0; x < w; ++x) {
            unsigned sum[3] = {0, 0, 0};
            for (unsigned dy = 0; dy < kReduction; ++dy)
                for (unsigned dx = 0; dx < kReduction; ++dx) {
                    const sf::Color c = picture.getPixel(x * kReduction + dx, y * kReduction + dy);
                    sum[0] += c.r;
                    sum[1] += c.g;
                    sum[2] += c.b;
                }
            const unsigned n = kReduction * kReduction;
            small.setPixel(x, y,
                           sf::Color(static_cast<sf::Uint8>((sum[0] + n / 2) / n), static_cast<sf::Uint8>((sum[1] + n / 2) / n),
                                     static_cast<sf::Uint8>((sum[2] + n / 2) / n)));
        }
    return small;
}

sf::Image difference(const sf::Image& a, const sf::Image& b) {
    sf::Image diff;
    diff.create(a.getSize().x, a.getSize().y, sf::Color::Black);
    if (a.getSize() != b.getSize()) return diff;
    for (unsigned y = 0; y < a.getSize().y; ++y)
        for (unsigned x = 0; x < a.getSize().x; ++x) {
            const sf::Color p = a.getPixel(x, y);
            const sf::Color q = b.getPixel(x, y);
            const auto amplified = [](int d) { return static_cast<sf::Uint8>(std::min(255, 8 * std::abs(d))); };
            diff.setPixel(x, y, sf::Color(amplified(p.r - q.r), amplified(p.g - q.g), amplified(p.b - q.b)));
        }
    return diff;
}

class GoldenFrames : public ::testing::TestWithParam<unsigned> {};

TEST_P(GoldenFrames, MatchTheReferencePicture) {
    const unsigned frame = GetParam();
    const std::string name = "frame_" + std::to_string(frame);
    const GameRun run = playGame(frame, hideOverlay(), "golden_" + name);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    ASSERT_EQ(run.picture.getSize(), sf::Vector2u(1024, 768)) << run.output;
    const sf::Image actual = reduced(run.picture);

    const std::filesystem::path reference = std::filesystem::path(QUORVO_SOURCE_DIR) / "tests/game/golden" / (name + ".png");
    if (const char* update = std::getenv("QUORVO_UPDATE_GOLDEN"); update != nullptr && std::string(update) == "1") {
        std::filesystem::create_directories(reference.parent_path());
        ASSERT_TRUE(actual.saveToFile(reference.string())) << reference;
        std::cout << "Reference written: " << reference.string() << std::endl;
        return;
    }

    sf::Image expected;
    ASSERT_TRUE(expected.loadFromFile(reference.string()))
        << reference << " is missing; write it with QUORVO_UPDATE_GOLDEN=1";
    const double share = matchingShare(actual, expected, 5);
    if (share < 0.999) {
        const std::string output = binaryDir() + "/golden_" + name;
        run.picture.saveToFile(output + "_actual.png");
        difference(actual, expected).saveToFile(output + "_difference.png");
        ADD_FAILURE() << "frame " << frame << ": only " << share * 100.0 << " % of the pixels within 5/255; see "
                      << output << "_actual.png and " << output << "_difference.png";
    }
}

INSTANTIATE_TEST_SUITE_P(Frames, GoldenFrames, ::testing::Values(1u, 60u, 240u),
                         [](const ::testing::TestParamInfo<unsigned>& info) { return "Frame" + std::to_string(info.param); });

} // namespace
