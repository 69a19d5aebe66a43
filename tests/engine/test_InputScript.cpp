#include "engine/InputScript.h"

#include <gtest/gtest.h>

using Engine::epriv::InputScript;
using Engine::epriv::UsageError;

TEST(InputScript, ParsesEveryEventKindAtItsFrame) {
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
    EXPECT_EQ(script.stepsAt(2)[0].dy, -5.5f);
    EXPECT_EQ(script.stepsAt(2)[1].code, -2);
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
        {"1 resize 0 480\n", "keys.txt:1:"},
        {"1 resize 640 -480\n", "keys.txt:1:"},
        {"1 resize 16385 480\n", "keys.txt:1:"},
        {"1 resize 640.5 480\n", "keys.txt:1:"},
        {"1 jump\n", "keys.txt:1:"},
        {"-1 close\n", "keys.txt:1:"},
    };
    for (const auto& c : cases) {
        try {
            (void)InputScript::parse(c.text, "keys.txt");
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const UsageError& e) {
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
