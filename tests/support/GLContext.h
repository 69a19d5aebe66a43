#pragma once
// One hidden OpenGL 4.5 core context shared by the GL tests of a process.

#include <gtest/gtest.h>

namespace Engine::test {

/// Makes the shared context current, creating it on first use. False (with a test failure
/// explaining why) when no context can be made, for example without a display.
bool ensureGLContext();

/// Base fixture of the GL tests: every test starts with the shared context current.
class GLTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!ensureGLContext()) GTEST_FAIL() << "no OpenGL context: run GL tests with a display (xvfb-run -a)";
    }
};

} // namespace Engine::test
