/*
 * Checks the text form of scripted input in both directions. In a script, a line holds a frame
 * number, an event name and its arguments; parse collects the steps by frame, and toEvent turns a
 * step into an SFML event. For recording, fromEvent and line go the other way, from event to step
 * to text. A mouse move is an offset in the text but a position in the event, so both conversions
 * are given the cursor's place. Input that cannot be read ends in a UsageError, which for a bad
 * line starts with the file's name and the line's number.
 */
#include "engine/InputScript.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

using Engine::epriv::InputScript;
using Engine::epriv::UsageError;

TEST(InputScript, ParsesEveryEventKindAtItsFrame) {
    // The text mixes the layouts parse has to accept: a comment, a blank line, a Windows line
    // ending, extra spaces before and between words, and a last line with no newline. Frames may
    // repeat, and they may skip numbers.
    const InputScript script = InputScript::parse("# header\n"
                                                  "\n"
                                                  "1 press Space\n"
                                                  "1 release Space\r\n"
                                                  "  2   move 10 -5.5\n"
                                                  "2 wheel -2\n"
                                                  "4 button press Left\n"
                                                  "4 button release XButton2\n"
                                                  "6 press LAlt\n"
                                                  "7 resize 640 480\n"
                                                  "9 close",
                                                  "keys.txt");
    ASSERT_EQ(script.stepsAt(1).size(), 2u);
    EXPECT_EQ(script.stepsAt(1)[0].kind, InputScript::Kind::Press);
    EXPECT_EQ(script.stepsAt(1)[0].code, sf::Keyboard::Space);
    EXPECT_EQ(script.stepsAt(1)[1].kind, InputScript::Kind::Release);
    ASSERT_EQ(script.stepsAt(2).size(), 2u);
    // 5.5 has an exact binary form, so the float can be compared without a tolerance.
    EXPECT_EQ(script.stepsAt(2)[0].dy, -5.5f);
    // The wheel's amount travels in code, the same field that holds the key or the button for
    // other kinds.
    EXPECT_EQ(script.stepsAt(2)[1].code, -2);
    // A frame without steps gives an empty list rather than an error, so a caller can ask for any
    // frame in turn.
    EXPECT_TRUE(script.stepsAt(3).empty());
    EXPECT_EQ(script.stepsAt(4)[1].code, sf::Mouse::XButton2);
    EXPECT_EQ(script.stepsAt(6)[0].code, sf::Keyboard::LAlt);
    ASSERT_EQ(script.stepsAt(7).size(), 1u);
    EXPECT_EQ(script.stepsAt(7)[0].kind, InputScript::Kind::Resize);
    EXPECT_EQ(script.stepsAt(7)[0].width, 640u);
    EXPECT_EQ(script.stepsAt(7)[0].height, 480u);
    EXPECT_EQ(script.stepsAt(9)[0].kind, InputScript::Kind::Close);
}

TEST(InputScript, KeyNamesMatchTheWindowingLibrary) {
    const struct {
        const char* name;
        sf::Keyboard::Key code;
    } cases[] = {{"A", sf::Keyboard::A},         {"Z", sf::Keyboard::Z},       {"Num0", sf::Keyboard::Num0},
                 {"Escape", sf::Keyboard::Escape}, {"LAlt", sf::Keyboard::LAlt}, {"RSystem", sf::Keyboard::RSystem},
                 {"Space", sf::Keyboard::Space}, {"Enter", sf::Keyboard::Enter}, {"Return", sf::Keyboard::Enter},
                 {"Down", sf::Keyboard::Down},   {"Numpad9", sf::Keyboard::Numpad9}, {"F1", sf::Keyboard::F1},
                 {"F10", sf::Keyboard::F10},     {"F15", sf::Keyboard::F15},   {"Pause", sf::Keyboard::Pause}};
    for (const auto& c : cases) EXPECT_EQ(InputScript::keyCode(c.name), static_cast<int>(c.code)) << c.name;
    // Names are matched with their case, and F15 is the last function key SFML knows, so neither
    // of these two is found.
    EXPECT_FALSE(InputScript::keyCode("space"));
    EXPECT_FALSE(InputScript::keyCode("F16"));
}

TEST(InputScript, MalformedLinesNameTheFileAndLine) {
    const struct {
        const char* text;
        const char* where;
    } cases[] = {
        {"1 press Space\nx press Space\n", "keys.txt:2:"},
        {"0 close\n", "keys.txt:1:"},
        {"1\n", "keys.txt:1:"},
        {"1 press\n", "keys.txt:1:"},
        {"1 press Spacebar\n", "keys.txt:1:"},
        {"1 press Space Space\n", "keys.txt:1:"},
        {"\n\n3 wheel up\n", "keys.txt:3:"},
        {"1 move 10\n", "keys.txt:1:"},
        {"1 move 1 nan\n", "keys.txt:1:"},
        {"1 button push Left\n", "keys.txt:1:"},
        {"1 button press Thumb\n", "keys.txt:1:"},
        {"1 close now\n", "keys.txt:1:"},
        {"1 resize 640\n", "keys.txt:1:"},
        {"1 resize 640 -480\n", "keys.txt:1:"},
        {"1 resize 4294967296 480\n", "keys.txt:1:"},
        {"1 resize 640.5 480\n", "keys.txt:1:"},
        {"1 jump\n", "keys.txt:1:"},
        {"-1 close\n", "keys.txt:1:"},
        {"1 text\n", "keys.txt:1:"},
        {"1 text 4294967296\n", "keys.txt:1:"},
        {"1 text -1\n", "keys.txt:1:"},
        {"1 focus found\n", "keys.txt:1:"},
        {"1 mouse arrived\n", "keys.txt:1:"},
    };
    for (const auto& c : cases) {
        try {
            (void)InputScript::parse(c.text, "keys.txt");
            // Reached only when parse did not throw. It records the failure and lets the loop go
            // on to the remaining cases.
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const UsageError& e) {
            // rfind with position 0 can match only at the very start, so the message has to begin
            // with the place, not merely contain it.
            EXPECT_EQ(std::string(e.what()).rfind(c.where, 0), 0u) << e.what();
        }
    }
}

TEST(InputScript, MissingFileIsAUsageError) {
    EXPECT_THROW((void)InputScript::load("/nonexistent/keys.txt"), UsageError);
}

TEST(InputScript, StepsBecomeWindowEvents) {
    const InputScript script = InputScript::parse("1 move 10 -5\n1 wheel 3\n1 close\n1 resize 300 200\n", "s");
    const auto& steps = script.stepsAt(1);
    // The step's offset is added to the cursor given here: 100 + 10 = 110 and 50 - 5 = 45. The
    // other steps do not depend on the cursor, so they pass zeros.
    const sf::Event move = InputScript::toEvent(steps[0], 100.0f, 50.0f);
    EXPECT_EQ(move.type, sf::Event::MouseMoved);
    EXPECT_EQ(move.mouseMove.x, 110);
    EXPECT_EQ(move.mouseMove.y, 45);
    const sf::Event wheel = InputScript::toEvent(steps[1], 0.0f, 0.0f);
    EXPECT_EQ(wheel.type, sf::Event::MouseWheelMoved);
    EXPECT_EQ(wheel.mouseWheel.delta, 3);
    EXPECT_EQ(InputScript::toEvent(steps[2], 0.0f, 0.0f).type, sf::Event::Closed);
    const sf::Event resized = InputScript::toEvent(steps[3], 0.0f, 0.0f);
    EXPECT_EQ(resized.type, sf::Event::Resized);
    EXPECT_EQ(resized.size.width, 300u);
    EXPECT_EQ(resized.size.height, 200u);
}

// What a recording writes reads back as the event it came from: every kind a script carries,
// with a move written relative to the cursor and played back from the same cursor.
TEST(InputScript, RecordedEventsReadBackAsTheSameEvents) {
    // Every kind of event, with the edge values a window system can report: every key and
    // button, the widest wheel steps, a minimised window (0 x 0), sizes past any context's
    // limit, and text codes past the last code point.
    const float cursorX = 160.0f, cursorY = 120.0f;
    std::vector<sf::Event> events;
    // sf::Event keeps its data in a union, so fill must write the member that belongs to the type
    // set just before it. The event is zeroed first, which leaves no field unset.
    const auto add = [&](sf::Event::EventType type, auto fill) {
        sf::Event e{};
        e.type = type;
        fill(e);
        events.push_back(e);
    };
    add(sf::Event::KeyPressed, [](sf::Event& e) { e.key.code = sf::Keyboard::F2; });
    add(sf::Event::KeyReleased, [](sf::Event& e) { e.key.code = sf::Keyboard::Unknown; });
    add(sf::Event::MouseWheelMoved, [](sf::Event& e) { e.mouseWheel.delta = -3; });
    // Relative to the cursor at 160, 120 this is 185 - 160 = 25 and 113 - 120 = -7, the "7 move 25
    // -7" line looked for below.
    add(sf::Event::MouseMoved, [](sf::Event& e) { e.mouseMove = {185, 113}; });
    add(sf::Event::MouseButtonPressed, [](sf::Event& e) { e.mouseButton.button = sf::Mouse::Right; });
    add(sf::Event::MouseButtonReleased, [](sf::Event& e) { e.mouseButton.button = sf::Mouse::XButton1; });
    // Starts at Unknown, which is -1 in SFML, so the value for a key without a name is covered
    // too. KeyCount itself is not a key and is left out.
    for (int key = sf::Keyboard::Unknown; key < sf::Keyboard::KeyCount; ++key)
        add(sf::Event::KeyPressed, [key](sf::Event& e) { e.key.code = static_cast<sf::Keyboard::Key>(key); });
    for (int button = 0; button < sf::Mouse::ButtonCount; ++button)
        add(sf::Event::MouseButtonPressed, [button](sf::Event& e) { e.mouseButton.button = static_cast<sf::Mouse::Button>(button); });
    // The smallest int has no positive counterpart, so a reader that parsed the digits as an int
    // and negated them afterwards would fail on it.
    for (int delta : {std::numeric_limits<int>::min(), 0, std::numeric_limits<int>::max()})
        add(sf::Event::MouseWheelMoved, [delta](sf::Event& e) { e.mouseWheel.delta = delta; });
    // The written offsets go past 16 bits, for example -32768 - 160 = -32928, but stay small
    // enough for a float to hold them exactly.
    for (const sf::Vector2i at : {sf::Vector2i{-32768, -1}, sf::Vector2i{0, 0}, sf::Vector2i{65535, 40000}})
        add(sf::Event::MouseMoved, [at](sf::Event& e) { e.mouseMove = {at.x, at.y}; });
    add(sf::Event::Resized, [](sf::Event& e) { e.size = {640, 360}; });
    // The largest unsigned value has to be accepted here, while the malformed lines above show
    // that one more is refused.
    for (const sf::Vector2u size : {sf::Vector2u{0, 0}, sf::Vector2u{16385, 20000},
                                    sf::Vector2u{std::numeric_limits<unsigned>::max(), 1}})
        add(sf::Event::Resized, [size](sf::Event& e) { e.size = {size.x, size.y}; });
    for (const sf::Uint32 code : {0u, 0x20ACu, 0x10FFFFu, 0x110000u, 0xFFFFFFFFu})
        add(sf::Event::TextEntered, [code](sf::Event& e) { e.text.unicode = code; });
    add(sf::Event::GainedFocus, [](sf::Event&) {});
    add(sf::Event::LostFocus, [](sf::Event&) {});
    add(sf::Event::MouseEntered, [](sf::Event&) {});
    add(sf::Event::MouseLeft, [](sf::Event&) {});
    add(sf::Event::Closed, [](sf::Event&) {});

    std::string text;
    for (const sf::Event& e : events) {
        const auto step = InputScript::fromEvent(e, cursorX, cursorY);
        ASSERT_TRUE(step) << e.type;
        // Every event is written at frame 7, so stepsAt(7) returns them in the order written and
        // steps[i] can be paired with events[i].
        text += InputScript::line(7, *step) + "\n";
    }
    EXPECT_NE(text.find("7 move 25 -7\n"), std::string::npos) << text;
    EXPECT_NE(text.find("7 release Unknown\n"), std::string::npos) << text;
    const InputScript script = InputScript::parse(text, "recorded.txt");
    const auto& steps = script.stepsAt(7);
    // Has to stop the test on a mismatch, because the loop below indexes steps by the number of
    // events.
    ASSERT_EQ(steps.size(), events.size()) << text;
    for (std::size_t i = 0; i < events.size(); ++i) {
        const sf::Event back = InputScript::toEvent(steps[i], cursorX, cursorY);
        const sf::Event& e = events[i];
        // Also has to stop the test: the switch reads the union member for e.type from both
        // events, which makes sense only if their types agree.
        ASSERT_EQ(back.type, e.type) << i;
        switch (e.type) {
        case sf::Event::KeyPressed:
        case sf::Event::KeyReleased: EXPECT_EQ(back.key.code, e.key.code); break;
        case sf::Event::MouseWheelMoved: EXPECT_EQ(back.mouseWheel.delta, e.mouseWheel.delta); break;
        case sf::Event::MouseMoved:
            EXPECT_EQ(back.mouseMove.x, e.mouseMove.x);
            EXPECT_EQ(back.mouseMove.y, e.mouseMove.y);
            break;
        case sf::Event::MouseButtonPressed:
        case sf::Event::MouseButtonReleased: EXPECT_EQ(back.mouseButton.button, e.mouseButton.button); break;
        case sf::Event::Resized:
            EXPECT_EQ(back.size.width, e.size.width);
            EXPECT_EQ(back.size.height, e.size.height);
            break;
        case sf::Event::TextEntered: EXPECT_EQ(back.text.unicode, e.text.unicode); break;
        // Focus, mouse enter and leave, and close events carry no data, so the type check above is
        // enough for them.
        default: break;
        }
    }
    // Events no script carries are left out.
    sf::Event joystick{};
    joystick.type = sf::Event::JoystickMoved;
    EXPECT_FALSE(InputScript::fromEvent(joystick, 0.0f, 0.0f));
}
