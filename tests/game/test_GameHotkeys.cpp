// The game's global keys without a window: Space pauses and resumes game logic and physics once
// per press, and Escape held when the hotkeys run stops the loop.

#include "Game.h"
#include "GameTestSupport.h"

#include "engine/EngineCore.h"

#include <initializer_list>

namespace {

class GameHotkeys : public Game::test::EngineTest {
protected:
    /// One frame of the game's hotkeys after `events` (true: press, false: release) of `key`.
    void frameAfter(sf::Keyboard::Key key, std::initializer_list<bool> events) {
        for (const bool down : events) down ? press(key) : release(key);
        Game::update(0.016);
        core.eventManager.onPostUpdate(0.016);
    }
};

TEST_F(GameHotkeys, SpaceTogglesThePauseOncePerPress) {
    ASSERT_FALSE(Engine::paused());
    frameAfter(sf::Keyboard::Space, {true});
    EXPECT_TRUE(Engine::paused());
    EXPECT_TRUE(core.physicsManager->isPaused());
    // Held down through later frames (no key repeat): nothing more.
    for (int frame = 0; frame < 2; ++frame) {
        frameAfter(sf::Keyboard::Space, {});
        EXPECT_TRUE(Engine::paused()) << "held, frame " << frame;
    }
    frameAfter(sf::Keyboard::Space, {false});
    frameAfter(sf::Keyboard::Space, {true, false});
    EXPECT_TRUE(Engine::paused()) << "pressed and released in one frame: the key is up when the hotkeys run";
    frameAfter(sf::Keyboard::Space, {true});
    EXPECT_FALSE(Engine::paused());
    EXPECT_FALSE(core.physicsManager->isPaused());
}

TEST_F(GameHotkeys, EscapeStopsOnlyWhileHeldWhenTheHotkeysRun) {
    frameAfter(sf::Keyboard::Escape, {true, false});
    EXPECT_FALSE(core.stopRequested);
    // Held, though another key went down after it in the same frame.
    press(sf::Keyboard::Escape);
    frameAfter(sf::Keyboard::F1, {true});
    EXPECT_TRUE(core.stopRequested);
}

} // namespace
