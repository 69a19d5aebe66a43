/*
 * Drives the event manager with hand-made SFML events, so no window is needed. Events go in
 * through handleEvent, which updates the key, mouse and focus state and notifies the registered
 * observers; onPostUpdate then closes the frame by ending "once" keys, clearing the mouse movement
 * and fading the wheel. Tests that follow dispatching use a Recorder, which stores each event it
 * is sent. The manager keeps plain pointers to its observers, so recorders are unregistered before
 * they go out of scope.
 */
#include "core/EventManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using Engine::Event;
using Engine::EventObserver;
using Engine::EventType;
using Engine::epriv::EventManager;

namespace {

// Value-initialised, so the modifier flags in the SFML event are all false; modifiers that show up
// in a dispatched event come from the manager's own key state.
sf::Event key(sf::Event::EventType type, sf::Keyboard::Key code) {
    sf::Event e{};
    e.type = type;
    e.key.code = code;
    return e;
}
sf::Event press(sf::Keyboard::Key code) { return key(sf::Event::KeyPressed, code); }
sf::Event release(sf::Keyboard::Key code) { return key(sf::Event::KeyReleased, code); }

sf::Event moveTo(int x, int y) {
    sf::Event e{};
    e.type = sf::Event::MouseMoved;
    e.mouseMove.x = x;
    e.mouseMove.y = y;
    return e;
}

sf::Event wheel(int delta) {
    sf::Event e{};
    e.type = sf::Event::MouseWheelMoved;
    e.mouseWheel.delta = delta;
    return e;
}

struct Recorder : EventObserver {
    std::vector<Event> seen;
    void onEvent(const Event& e) override { seen.push_back(e); }
};

} // namespace

TEST(EventManager, KeyDownOnceFollowsTheLastKeyOfTheFrame) {
    using K = sf::Keyboard;
    // "Down" is kept per key, but "once" belongs to the last key event of the frame. With A then B
    // pressed, both are down and B alone passes once. A second press of A in the same frame takes
    // "once" away from A again.
    const struct {
        const char* name;
        std::vector<sf::Event> events;
        K::Key query;
        bool down;
        bool once;
    } cases[] = {
        {"single press", {press(K::Space)}, K::Space, true, true},
        {"press and release in one frame", {press(K::Space), release(K::Space)}, K::Space, false, false},
        {"two keys: the first", {press(K::A), press(K::B)}, K::A, true, false},
        {"two keys: the second", {press(K::A), press(K::B)}, K::B, true, true},
        {"two repeats of one key", {press(K::A), press(K::A)}, K::A, true, false},
        {"never pressed", {}, K::Q, false, false},
    };
    for (const auto& c : cases) {
        // A new manager for each case, since key state would otherwise carry over from the
        // previous one.
        EventManager events;
        for (const auto& e : c.events) events.handleEvent(e);
        EXPECT_EQ(events.isKeyDown(c.query), c.down) << c.name;
        EXPECT_EQ(events.isKeyDownOnce(c.query), c.once) << c.name;
    }
}

TEST(EventManager, HeldKeyPassesOnceOnlyInItsFirstFrameAndAgainOnARepeat) {
    EventManager events;
    events.handleEvent(press(sf::Keyboard::X));
    EXPECT_TRUE(events.isKeyDownOnce(sf::Keyboard::X));
    // Ends the frame: the key stays down but is no longer new.
    events.onPostUpdate(0.016);
    EXPECT_TRUE(events.isKeyDown(sf::Keyboard::X));
    EXPECT_FALSE(events.isKeyDownOnce(sf::Keyboard::X));
    // With key repeat on, a repeat arriving in a later frame passes again.
    events.handleEvent(press(sf::Keyboard::X));
    EXPECT_TRUE(events.isKeyDownOnce(sf::Keyboard::X));
}

// A query is not read-only: asking for a key that was never seen adds an entry for it to the map,
// with the value false.
TEST(EventManager, QueryingAnUnknownKeyInsertsFalse) {
    EventManager events;
    EXPECT_FALSE(events.isKeyDown(sf::Keyboard::F9));
    ASSERT_EQ(events.keyStatus.count(sf::Keyboard::F9), 1u);
    EXPECT_FALSE(events.keyStatus.at(sf::Keyboard::F9));
}

TEST(EventManager, KeyEventsCarryModifiersIncludingTheirOwnKey) {
    EventManager events;
    Recorder recorder;
    recorder.registerEvent(EventType::KeyPressed);
    recorder.registerEvent(EventType::KeyReleased);
    events.handleEvent(press(sf::Keyboard::LShift));
    events.handleEvent(press(sf::Keyboard::RAlt));
    events.handleEvent(press(sf::Keyboard::X));
    events.handleEvent(release(sf::Keyboard::LShift));
    // The indices follow the order of sending: 0 is LShift down, 1 RAlt down, 2 X down, 3 LShift
    // up.
    ASSERT_EQ(recorder.seen.size(), 4u);
    EXPECT_TRUE(recorder.seen[0].eventKey.shift);   // its own key counts
    EXPECT_FALSE(recorder.seen[0].eventKey.alt);
    EXPECT_TRUE(recorder.seen[2].eventKey.alt);
    EXPECT_TRUE(recorder.seen[2].eventKey.shift);
    EXPECT_FALSE(recorder.seen[2].eventKey.control);
    EXPECT_EQ(recorder.seen[2].eventKey.code, sf::Keyboard::X);
    EXPECT_EQ(recorder.seen[3].type, EventType::KeyReleased);
    // The key state is updated before the event is built, so releasing LShift reports shift as
    // already up, just as pressing it reports shift as down.
    EXPECT_FALSE(recorder.seen[3].eventKey.shift);
    recorder.unregisterEvent(EventType::KeyPressed);
    recorder.unregisterEvent(EventType::KeyReleased);
}

TEST(EventManager, WheelNotchAddsTenAndDecaysExponentiallyWithFrameTime) {
    EventManager events;
    events.handleEvent(wheel(1));
    EXPECT_DOUBLE_EQ(events.getMouseWheelDelta(), 10.0);
    events.onPostUpdate(0.0); // the first frame: no decay
    EXPECT_DOUBLE_EQ(events.getMouseWheelDelta(), 10.0);
    // Sixty frames of 1/60 s make one second, and the decay is exp(-3 t): 10 falls to about 0.498.
    // The tolerance covers the rounding of sixty multiplications.
    for (int frame = 0; frame < 60; ++frame) events.onPostUpdate(1.0 / 60.0);
    EXPECT_NEAR(events.getMouseWheelDelta(), 10.0 * std::exp(-3.0), 1e-9);
}

TEST(EventManager, WheelDecayStaysBetweenZeroAndOneForLongFrames) {
    // Software-rendered frames can take seconds: one frame of dt must neither reverse the wheel
    // nor let it grow, and must fade it as much as two frames of dt / 2.
    for (const double dt : {0.001, 1.0 / 60.0, 0.5, 1.0, 1.5, 2.0, 3.0, 10.0}) {
        SCOPED_TRACE(dt);
        EventManager once;
        once.handleEvent(wheel(1));
        once.onPostUpdate(dt);
        EXPECT_GE(once.getMouseWheelDelta(), 0.0);
        EXPECT_LT(once.getMouseWheelDelta(), 10.0);
        EventManager twice;
        twice.handleEvent(wheel(1));
        twice.onPostUpdate(dt / 2.0);
        twice.onPostUpdate(dt / 2.0);
        EXPECT_NEAR(once.getMouseWheelDelta(), twice.getMouseWheelDelta(), 1e-9);
    }
}

TEST(EventManager, MouseMovementCountsOnlyWithFocusButIsAlwaysDispatched) {
    EventManager events;
    Recorder recorder;
    recorder.registerEvent(EventType::MouseMoved);
    bool focused = true;
    // Captures the flag by reference, so changing `focused` below takes effect at the next event.
    events.hasFocus = [&] { return focused; };

    events.handleEvent(moveTo(100, 50));
    events.handleEvent(moveTo(110, 45));
    EXPECT_EQ(events.getMousePosition(), glm::vec2(110, 45));
    // The difference adds up over the frame. The first move goes from (0, 0) to (100, 50), the
    // second adds (10, -5), which makes (110, 45), the same as the position because it started at
    // the origin.
    EXPECT_EQ(events.getMouseDifference(), glm::vec2(110, 45));

    focused = false;
    events.handleEvent(moveTo(300, 300));
    EXPECT_EQ(events.getMousePosition(), glm::vec2(110, 45));
    EXPECT_EQ(events.getMouseDifference(), glm::vec2(110, 45));
    // The move without focus left position and difference alone, yet it reached the observer with
    // its own coordinates.
    ASSERT_EQ(recorder.seen.size(), 3u);
    EXPECT_EQ(recorder.seen[2].eventMouseMoved.x, 300.0f);

    events.onPostUpdate(0.016);
    EXPECT_EQ(events.getMouseDifference(), glm::vec2(0, 0));
    recorder.unregisterEvent(EventType::MouseMoved);
}

TEST(EventManager, CursorCentringSnapsOnlyBeyondOnePixel) {
    const struct {
        glm::vec2 position;
        glm::vec2 expected;
    } cases[] = {
        {{512.0f, 384.0f}, {512.0f, 384.0f}},
        {{513.0f, 384.0f}, {513.0f, 384.0f}}, // exactly one pixel away stays
        {{513.0f, 385.0f}, {512.0f, 384.0f}},
        {{0.0f, 0.0f}, {512.0f, 384.0f}},
    };
    // The distance to the centre is judged for both axes together. (513, 385) is one pixel off on
    // each axis, about 1.41 in all, and snaps to the centre; (513, 384) is exactly 1 away and
    // stays.
    for (const auto& c : cases) {
        EventManager events;
        events.position = c.position;
        // An arbitrary non-zero movement, there to show that moving the cursor back does not count
        // as mouse movement or erase it.
        events.difference = glm::vec2(7.0f, 3.0f);
        events.centerCursor(1025, 769); // halves in whole numbers: (512, 384)
        EXPECT_EQ(events.getMousePosition(), c.expected);
        EXPECT_EQ(events.difference, glm::vec2(7.0f, 3.0f)) << "the frame's movement is kept";
    }
}

TEST(EventManager, ButtonEventsReportTheStoredPositionInWholePixels) {
    EventManager events;
    Recorder recorder;
    recorder.registerEvent(EventType::MouseButtonPressed);
    events.position = glm::vec2(10.75f, 20.5f);
    sf::Event e{};
    e.type = sf::Event::MouseButtonPressed;
    // The coordinates 999 in the SFML event are ignored; the dispatched event takes the stored
    // position. Its fractions are cut off, not rounded: 10.75 becomes 10, where rounding would
    // give 11.
    e.mouseButton = {sf::Mouse::Right, 999, 999};
    events.handleEvent(e);
    ASSERT_EQ(recorder.seen.size(), 1u);
    EXPECT_EQ(recorder.seen[0].eventMouseButton.x, 10.0f);
    EXPECT_EQ(recorder.seen[0].eventMouseButton.y, 20.0f);
    EXPECT_TRUE(events.isMouseButtonDown(sf::Mouse::Right));
    EXPECT_EQ(events.currentButton, sf::Mouse::Right);
    recorder.unregisterEvent(EventType::MouseButtonPressed);
}

TEST(EventManager, ObserversRegisterOnceAndDispatchInOrder) {
    EventManager events;
    Recorder a, b;
    a.registerEvent(EventType::SceneChanged);
    // Registering the same observer twice has no further effect, so the list holds two entries,
    // not three, and `a` is sent the next event once.
    a.registerEvent(EventType::SceneChanged);
    b.registerEvent(EventType::SceneChanged);
    ASSERT_EQ(events.observersOf(EventType::SceneChanged).size(), 2u);
    EXPECT_EQ(events.observersOf(EventType::SceneChanged)[0], &a);

    events.dispatchEvent(Event(EventType::SceneChanged));
    EXPECT_EQ(a.seen.size(), 1u);
    EXPECT_EQ(b.seen.size(), 1u);

    a.unregisterEvent(EventType::SceneChanged);
    events.dispatchEvent(Event(EventType::SceneChanged));
    // `a` stays at its one event after leaving, while `b` goes on to two, so removing one observer
    // does not disturb the other.
    EXPECT_EQ(a.seen.size(), 1u);
    EXPECT_EQ(b.seen.size(), 2u);
    // Asking for the observers of a type nobody registered for gives an empty list.
    EXPECT_TRUE(events.observersOf(EventType::WindowResized).empty());
    b.unregisterEvent(EventType::SceneChanged);
}

TEST(EventManager, WindowEventsAreDispatchedWithTheirPayload) {
    EventManager events;
    Recorder recorder;
    for (EventType t : {EventType::WindowClosed, EventType::TextEntered, EventType::JoystickMoved})
        recorder.registerEvent(t);
    sf::Event closed{};
    closed.type = sf::Event::Closed;
    sf::Event text{};
    text.type = sf::Event::TextEntered;
    // A code point beyond 8 bits, so a narrowing on the way to the observer would show.
    text.text.unicode = 0x263A;
    sf::Event joystick{};
    joystick.type = sf::Event::JoystickMoved;
    joystick.joystickMove = {2, sf::Joystick::V, -0.5f};
    sf::Event focus{};
    focus.type = sf::Event::LostFocus;
    for (const auto& e : {closed, text, joystick, focus}) events.handleEvent(e);

    // Four events were handled, but the recorder is not registered for lost focus, so three
    // arrive.
    ASSERT_EQ(recorder.seen.size(), 3u);
    EXPECT_EQ(recorder.seen[0].type, EventType::WindowClosed);
    EXPECT_EQ(recorder.seen[1].eventTextEntered.unicode, 0x263Au);
    EXPECT_EQ(recorder.seen[2].eventJoystickMoved.joystickID, 2u);
    EXPECT_EQ(recorder.seen[2].eventJoystickMoved.axis, static_cast<int>(sf::Joystick::V));
    EXPECT_EQ(recorder.seen[2].eventJoystickMoved.position, -0.5f);
    for (EventType t : {EventType::WindowClosed, EventType::TextEntered, EventType::JoystickMoved})
        recorder.unregisterEvent(t);
}

// Focus is what the last focus event said, and every event handled is shown to `received`
// first, in order, whatever it is (a recording hears it all).
TEST(EventManager, FocusFollowsFocusEventsAndEveryEventIsReceivedInOrder) {
    EventManager events;
    std::vector<sf::Event::EventType> received;
    events.received = [&](const sf::Event& e) { received.push_back(e.type); };
    sf::Event lost{};
    lost.type = sf::Event::LostFocus;
    sf::Event gained{};
    gained.type = sf::Event::GainedFocus;

    // Starts as true so that the false after the first event is known to come from that event.
    events.focused = true;
    events.handleEvent(lost);
    EXPECT_FALSE(events.focused);
    events.handleEvent(press(sf::Keyboard::A));
    events.handleEvent(gained);
    EXPECT_TRUE(events.focused);
    events.handleEvent(wheel(2));
    const std::vector<sf::Event::EventType> expected = {sf::Event::LostFocus, sf::Event::KeyPressed,
                                                        sf::Event::GainedFocus, sf::Event::MouseWheelMoved};
    // The list holds focus, key and wheel events alike, though no observer is registered:
    // `received` does not depend on registration.
    EXPECT_EQ(received, expected);
}
