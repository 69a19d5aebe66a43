/*
 * Looks scenes up by name and by ID, and selects the current one, through a SceneManager. A scene
 * made with new is found without being handed over, so each test constructs the EventManager and
 * the manager before its first scene. IDs count up from 1, which leaves 0 as an ID that finds
 * nothing.
 */
#include "core/EventManager.h"
#include "ecs/Scene.h"
#include "ecs/SceneManager.h"
#include "support/CaptureStdout.h"

#include <gtest/gtest.h>

using namespace Engine;

TEST(SceneManager, ScenesAreFoundByNameAndIdInConstructionOrder) {
    epriv::EventManager events;
    SceneManager scenes;
    auto* a = new Scene("Tunnel");
    auto* b = new Scene("Tunnel");
    auto* c = new Scene("Menu");
    EXPECT_EQ(a->id(), 1u);
    EXPECT_EQ(c->id(), 3u);
    EXPECT_EQ(scenes.getScene("Tunnel"), a);
    EXPECT_EQ(scenes.getSceneByID(2), b);
    EXPECT_EQ(scenes.getSceneByID(0), nullptr);
    EXPECT_EQ(scenes.getSceneByID(4), nullptr);
    EXPECT_EQ(scenes.getScene("tunnel"), nullptr);
}

TEST(SceneManager, SettingAnUnknownSceneKeepsTheCurrentOne) {
    epriv::EventManager events;
    SceneManager scenes;
    auto* menu = new Scene("Menu");
    test::CaptureStdout capture;
    scenes.setCurrentScene("Menu");
    scenes.setCurrentScene("Nowhere");
    // The cast picks the pointer overload. A null scene leaves Menu current and, as the exact text
    // below shows, prints nothing.
    scenes.setCurrentScene(static_cast<Scene*>(nullptr));
    EXPECT_EQ(scenes.getCurrentScene(), menu);
    EXPECT_EQ(capture.text(), "---- Initial scene set to: Menu\n"
                              "---- Scene not found: Nowhere (the current scene stays)\n");
}
