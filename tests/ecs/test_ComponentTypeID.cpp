/*
 * Checks how component types get their ids and how those ids relate to the pools of a scene. Ids
 * belong to the whole process, while a scene owns its pools and gets them when it is made. The id
 * doubles as the index into the pool list, which is why the engine types need fixed numbers. Tests
 * make a scene first because that registers the engine types.
 */
#include "EcsTestSupport.h"

#include "ecs/ComponentBody.h"
#include "ecs/ComponentCamera.h"
#include "ecs/ComponentLogic.h"
#include "ecs/ComponentModel.h"
#include "ecs/ComponentName.h"
#include "ecs/ComponentTypeID.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

using namespace Engine;
using Engine::epriv::getComponentTypeID;
using Engine::epriv::registerComponent;

namespace {
// Must not be registered by any test in this program, because a registration lasts as long as the
// process.
struct NeverRegistered {};
struct RegisteredLate {};
} // namespace

using ComponentTypeID = test::SceneFixture;

// The first scene registers the eight engine types; ids are process-wide and fixed.
TEST_F(ComponentTypeID, EngineTypesHaveTheirFixedIds) {
    Scene& scene = makeScene("ids");
    EXPECT_EQ(getComponentTypeID<ComponentLogic>(), 0u);
    EXPECT_EQ(getComponentTypeID<ComponentBody>(), 1u);
    EXPECT_EQ(getComponentTypeID<ComponentLogic1>(), 2u);
    EXPECT_EQ(getComponentTypeID<ComponentCamera>(), 3u);
    EXPECT_EQ(getComponentTypeID<ComponentLogic2>(), 4u);
    EXPECT_EQ(getComponentTypeID<ComponentModel>(), 5u);
    EXPECT_EQ(getComponentTypeID<ComponentLogic3>(), 6u);
    EXPECT_EQ(getComponentTypeID<ComponentName>(), 7u);
    Scene& second = makeScene("same ids");
    // A second scene registers the engine types again, which must neither add ids nor create extra
    // pools.
    EXPECT_EQ(second.ecs().componentPoolCount(), 8u);
    EXPECT_EQ(scene.ecs().componentPoolAt(3), &scene.ecs().componentPool<ComponentCamera>());
}

TEST_F(ComponentTypeID, UnregisteredTypeThrowsOutOfRange) {
    makeScene("ids");
    try {
        (void)getComponentTypeID<NeverRegistered>();
        FAIL() << "no exception";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "Unable to find key in unordered_map.");
    }
}

TEST_F(ComponentTypeID, RegisteringTwiceKeepsTheIdAndCountsOnce) {
    makeScene("ids");
    const std::uint32_t before = epriv::registeredComponentTypeCount();
    const std::uint32_t id = registerComponent<RegisteredLate>();
    EXPECT_EQ(registerComponent<RegisteredLate>(), id);
    // Ids are handed out in sequence from zero, so a new type gets the count from before its
    // registration: with 8 types known, the next id is 8.
    EXPECT_EQ(id, before);
    EXPECT_EQ(epriv::registeredComponentTypeCount(), before + 1);
    EXPECT_EQ(getComponentTypeID<RegisteredLate>(), id);
    EXPECT_EQ(epriv::detail::componentTypeIDs.at(std::type_index(typeid(RegisteredLate))), id)
        << "the cached id and the table agree";
}

// A type registered after a scene was made has no pool in that scene: lookups find nothing
// instead of reading past the pool list.
TEST_F(ComponentTypeID, TypeWithoutAPoolInTheSceneFindsNothing) {
    // The scene has to exist before the registration, or it could already hold a pool for the
    // type.
    Scene& scene = makeScene("ids");
    registerComponent<RegisteredLate>();
    const Entity e = scene.ecs().createEntity(scene);
    // The two lookups differ on purpose: asking for an entity's component yields null, while
    // asking for the pool itself throws, as it has no reference to return.
    EXPECT_EQ(scene.ecs().getComponent<RegisteredLate>(e), nullptr);
    EXPECT_THROW((void)scene.ecs().componentPool<RegisteredLate>(), std::out_of_range);
}
