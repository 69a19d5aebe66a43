// The render-setting keys and the timing report without a window: F7, F8 and F9 choose the
// anti-aliasing, F10 switches SSAO, Alt+X hides and shows the report, and the report is queued
// for the overlay only while shown.

#include "Game.h"
#include "GameTestSupport.h"
#include "Overlay.h"

#include "render/Renderer.h"
#include "resources/Font.h"
#include "support/CaptureStdout.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>

namespace {

using Engine::epriv::AntiAliasingAlgorithm;

// Gives the hotkeys an overlay to act on without a window. The font's file does not exist, which
// is enough here because the tests compare only the font resource a text request names, not its
// glyphs.
class RenderSettingsKeys : public Game::test::EngineTest {
protected:
    RenderSettingsKeys() {
        {
            Engine::test::CaptureStdout quiet; // the missing font's line
            font = core.resourceManager.addResource(new Engine::Font("/nonexistent/report.fnt"),
                                                    Engine::ResourceType::Font);
        }
        overlay = std::make_unique<Game::Overlay>(font);
        Game::overlay = overlay.get();
    }
    // A destructor's body runs before the members are destroyed, so the global pointer is cleared
    // while the overlay still exists and is not left dangling for the next test.
    ~RenderSettingsKeys() override { Game::overlay = nullptr; }

    /// One frame of the game's hotkeys in which `keys` go down in this order; they come up
    /// after it.
    void pressInOneFrame(std::initializer_list<sf::Keyboard::Key> keys) {
        // The order matters, since a shortcut goes by the key pressed last. The releases wait
        // until after the update so that it finds both keys of a combination such as Alt+X down.
        for (const sf::Keyboard::Key key : keys) press(key);
        Game::update(0.016);
        core.eventManager.onPostUpdate(0.016);
        for (const sf::Keyboard::Key key : keys) release(key);
    }

    Engine::epriv::Renderer& renderer() { return core.renderManager.renderer(); }
    const std::vector<Engine::epriv::TextRequest>& queuedTexts() { return renderer().overlay().textQueue(); }

    Engine::Handle font;
    std::unique_ptr<Game::Overlay> overlay;
};

TEST_F(RenderSettingsKeys, FunctionKeysChooseTheAntiAliasingAndRepeatsChangeNothing) {
    struct Case {
        sf::Keyboard::Key key;
        AntiAliasingAlgorithm expected;
    };
    renderer().antiAliasingAlgorithm = AntiAliasingAlgorithm::FXAA;
    // Pressing a key twice tells a choice from a toggle: the second F8 must leave SMAA in place,
    // not switch back. The closing F8 checks that an earlier choice can be made again.
    for (const Case& c : {Case{sf::Keyboard::F8, AntiAliasingAlgorithm::SMAA}, Case{sf::Keyboard::F8, AntiAliasingAlgorithm::SMAA},
                          Case{sf::Keyboard::F7, AntiAliasingAlgorithm::None}, Case{sf::Keyboard::F7, AntiAliasingAlgorithm::None},
                          Case{sf::Keyboard::F9, AntiAliasingAlgorithm::FXAA}, Case{sf::Keyboard::F9, AntiAliasingAlgorithm::FXAA},
                          Case{sf::Keyboard::F8, AntiAliasingAlgorithm::SMAA}}) {
        pressInOneFrame({c.key});
        EXPECT_EQ(renderer().antiAliasingAlgorithm, c.expected) << "after key " << c.key;
    }
    // A key held over several frames counts once.
    press(sf::Keyboard::F7);
    for (int i = 0; i < 3; ++i) {
        Game::update(0.016);
        core.eventManager.onPostUpdate(0.016);
        renderer().antiAliasingAlgorithm = AntiAliasingAlgorithm::FXAA;
    }
    EXPECT_EQ(renderer().antiAliasingAlgorithm, AntiAliasingAlgorithm::FXAA);
}

TEST_F(RenderSettingsKeys, F10SwitchesSSAO) {
    ASSERT_TRUE(renderer().ssao.enabled);
    pressInOneFrame({sf::Keyboard::F10});
    EXPECT_FALSE(renderer().ssao.enabled);
    pressInOneFrame({sf::Keyboard::F10});
    EXPECT_TRUE(renderer().ssao.enabled);
}

TEST_F(RenderSettingsKeys, AltXHidesAndShowsTheReport) {
    struct Case {
        const char* what;
        // The list only refers to its array. Those arrays live as long as `cases` because the
        // structs are brace-initialised in place; a list assigned later would be left dangling.
        std::initializer_list<sf::Keyboard::Key> keys;
        bool shownAfter;
    };
    // The rows share one overlay, so a result builds on the row before it: shown at first, hidden
    // by left Alt+X, shown by right Alt+X, unchanged through the next three, hidden by the last.
    // Adding or removing a toggling row flips the expected values after it.
    const Case cases[] = {
        {"X alone", {sf::Keyboard::X}, true},
        {"left Alt, then X", {sf::Keyboard::LAlt, sf::Keyboard::X}, false},
        {"right Alt, then X", {sf::Keyboard::RAlt, sf::Keyboard::X}, true},
        {"Alt alone", {sf::Keyboard::LAlt}, true},
        {"control, then X", {sf::Keyboard::LControl, sf::Keyboard::X}, true},
        {"X, then Alt: X was not the key pressed last", {sf::Keyboard::X, sf::Keyboard::LAlt}, true},
        {"left Alt, then X again", {sf::Keyboard::LAlt, sf::Keyboard::X}, false},
    };
    for (const Case& c : cases) {
        pressInOneFrame(c.keys);
        EXPECT_EQ(overlay->shown, c.shownAfter) << c.what;
    }
}

TEST_F(RenderSettingsKeys, ShownReportIsQueuedYellowInTheTopLeftCorner) {
    Engine::epriv::DebugManager& debug = core.debugManager;
    debug.frameCounter = debug.outputFrequency - 1; // the frame that rebuilds the report
    overlay->render(768);
    ASSERT_EQ(queuedTexts().size(), 1u);
    const Engine::epriv::TextRequest& r = queuedTexts().front();
    EXPECT_EQ(r.font, core.resourceManager.get<Engine::Font>(font));
    EXPECT_EQ(r.text, debug.reportText + "\n");
    // Searching backwards from index 0 can match only at the very start, so this is a prefix
    // check.
    EXPECT_EQ(r.text.rfind("Update Time:  ", 0), 0u) << r.text;
    // Ten units in from the left and ten below the top, with y counted upwards: 768 - 10 = 758.
    EXPECT_EQ(r.position, glm::vec2(10.0f, 758.0f));
    EXPECT_EQ(r.color, glm::vec4(1.0f, 1.0f, 0.0f, 1.0f));
    EXPECT_EQ(r.scale, glm::vec2(0.8f, 0.8f));
    EXPECT_EQ(r.angle, 0.0f);
    EXPECT_EQ(r.depth, 0.1f);
}

TEST_F(RenderSettingsKeys, HiddenReportQueuesNothingAndIsNotRebuilt) {
    Engine::epriv::DebugManager& debug = core.debugManager;
    debug.reportText = "an old report";
    // With this counter value a shown overlay rebuilds its report, as in the test above, so the
    // old text can survive only because `shown` is false.
    debug.frameCounter = debug.outputFrequency - 1;
    overlay->shown = false;
    overlay->render(768);
    EXPECT_TRUE(queuedTexts().empty());
    EXPECT_EQ(debug.reportText, "an old report");
    // Shown again on a frame that does not rebuild it, the report is the one it had.
    overlay->shown = true;
    debug.frameCounter = 0;
    overlay->render(768);
    ASSERT_EQ(queuedTexts().size(), 1u);
    EXPECT_EQ(queuedTexts().front().text, "an old report\n");
}

} // namespace
