#include "EcsTestSupport.h"

#include "ecs/ComponentAccess.h"
#include "ecs/ComponentBody.h"
#include "ecs/ComponentName.h"
#include "ecs/EntityWrapper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

using namespace Engine;
using Engine::test::SceneFixture;

namespace {

struct BitsCase {
    const char* name;
    std::uint32_t id, scene, version;
    std::uint32_t expectedID, expectedScene, expectedWord;
};
const BitsCase kBits[] = {
    {"null", 0, 0, 0, 0, 0, 0u},
    {"first of scene 1", 1, 1, 0, 1, 1, 0x00200001u},
    {"largest fields", (1u << 21) - 1, 127, 15, (1u << 21) - 1, 127, 0xFFFFFFFFu},
    {"id and scene masked", (1u << 21) | 5u, 128 | 3u, 0, 5, 3, 0x00600005u},
    {"version in the top bits", 7, 2, 9, 7, 2, 0x90400007u},
};

} // namespace

TEST(Entity, FieldsPackIntoOneWordLowBitsFirst) {
    for (const auto& c : kBits) {
        SCOPED_TRACE(c.name);
        Entity e(c.id, c.scene);
        e.versionID = c.version & Entity::VERSION_MASK;
        EXPECT_EQ(e.ID, c.expectedID);
        EXPECT_EQ(e.sceneID, c.expectedScene);
        EXPECT_EQ(e.data(), c.expectedWord);
        std::uint32_t word = 0;
        std::memcpy(&word, &e, sizeof word);
        EXPECT_EQ(word, c.expectedWord);
    }
}

TEST(Entity, SameEntityOnlyWhenAllBitsAgree) {
    Entity a(3, 1), b(3, 1), otherScene(3, 2), otherVersion(3, 1);
    otherVersion.versionID = 1;
    EXPECT_EQ(a, b);
    EXPECT_FALSE(a == otherScene);
    EXPECT_FALSE(a == otherVersion);
}

using EntityRegistry = SceneFixture;

TEST_F(EntityRegistry, FirstEntitiesOfANewSceneCountUpWithVersionZero) {
    makeScene("first");
    Scene& scene = makeScene("second");
    auto& ecs = scene.ecs();
    for (std::uint32_t expected = 1; expected <= 3; ++expected) {
        const Entity e = ecs.createEntity(scene);
        EXPECT_EQ(e.ID, expected);
        EXPECT_EQ(e.sceneID, 2u);
        EXPECT_EQ(e.versionID, 0u);
    }
}

// Destroy the entity with ID 2 and run the frame's removal `cycles` times; the slot comes back
// each time with the next version, modulo 16.
TEST_F(EntityRegistry, RecycledSlotComesBackWithTheNextVersion) {
    struct Case {
        unsigned cycles;
        std::uint32_t version;
    };
    const Case cases[] = {{1, 1}, {2, 2}, {15, 15}, {16, 0}, {17, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cycles);
        Scene& scene = makeScene("recycling");
        auto& ecs = scene.ecs();
        ecs.createEntity(scene);
        Entity e = ecs.createEntity(scene);
        ecs.createEntity(scene);
        for (unsigned k = 0; k < c.cycles; ++k) {
            ASSERT_TRUE(ecs.destroyEntity(e));
            ecs.postUpdate();
            e = ecs.createEntity(scene);
            EXPECT_EQ(e.ID, 2u);
        }
        EXPECT_EQ(e.versionID, c.version);
        EXPECT_EQ(ecs.entityPool().size(), 3u);
    }
}

TEST_F(EntityRegistry, MostRecentlyFreedSlotIsReusedFirst) {
    Scene& scene = makeScene("lifo");
    auto& ecs = scene.ecs();
    Entity e[4];
    for (auto& x : e) x = ecs.createEntity(scene);
    ecs.destroyEntity(e[0]);
    ecs.destroyEntity(e[2]);
    ecs.postUpdate();
    EXPECT_EQ(ecs.createEntity(scene).ID, 3u);
    EXPECT_EQ(ecs.createEntity(scene).ID, 1u);
    EXPECT_EQ(ecs.createEntity(scene).ID, 5u);
}

// Scheduling a destruction is refused for anything that is not a live entity of the registry:
// otherwise one slot would enter the free list twice and two entities would share it.
TEST_F(EntityRegistry, DestroyEntityRefusesWhatIsNotALiveEntity) {
    Scene& scene = makeScene("misuse");
    Scene& other = makeScene("other");
    auto& ecs = scene.ecs();
    const Entity live = ecs.createEntity(scene);
    const Entity gone = ecs.createEntity(scene);
    ASSERT_TRUE(ecs.destroyEntity(gone));
    EXPECT_FALSE(ecs.destroyEntity(gone)) << "already scheduled";
    ecs.postUpdate();
    Entity stale = gone; // its slot is free now
    Entity foreign = other.ecs().createEntity(other);
    Entity beyond(99, scene.id());
    struct Case {
        const char* name;
        Entity entity;
    };
    const Case cases[] = {
        {"null", Entity()}, {"freed slot", stale}, {"other scene", foreign}, {"never created", beyond}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(ecs.destroyEntity(c.entity));
    }
    const Entity reused = ecs.createEntity(scene);
    EXPECT_FALSE(ecs.destroyEntity(stale)) << "the slot's new occupant has another version";
    EXPECT_TRUE(ecs.destroyEntity(reused));
    EXPECT_TRUE(ecs.destroyEntity(live));
    EXPECT_EQ(ecs.destroyedEntities().size(), 2u);
}

TEST_F(EntityRegistry, DestroyedEntityLosesEveryComponentAtTheEndOfTheFrame) {
    Scene& scene = makeScene("removal");
    EntityWrapper keep(scene), drop(scene);
    keep.addComponent<ComponentBody>();
    drop.addComponent<ComponentBody>();
    drop.addComponent<ComponentName>("doomed");
    ASSERT_TRUE(destroyEntity(drop.entity()));
    EXPECT_NE(drop.getComponent<ComponentBody>(), nullptr) << "removal waits for the end of the frame";
    scene.updateFrame(0.016);
    EXPECT_EQ(getComponent<ComponentBody>(drop.entity()), nullptr);
    EXPECT_EQ(getComponent<ComponentName>(drop.entity()), nullptr);
    EXPECT_NE(getComponent<ComponentBody>(keep.entity()), nullptr);
    EXPECT_TRUE(scene.ecs().destroyedEntities().empty());
}

TEST_F(EntityRegistry, EntityDestroyedInItsFirstFrameIsNeverAnnounced) {
    std::vector<std::string> log;
    Scene& scene = makeScene("short-lived");
    scene.ecs().registerComponentType<ComponentName>(test::recordingSystem("name", log));
    const Entity brief = scene.ecs().createEntity(scene);
    scene.ecs().destroyEntity(brief);
    scene.ecs().postUpdate();
    const Entity next = scene.ecs().createEntity(scene); // same slot, next version
    log.clear();
    scene.updateFrame(0.0);
    EXPECT_EQ(next.ID, brief.ID);
    EXPECT_EQ(std::count(log.begin(), log.end(), "name added 1"), 1);
}

TEST_F(EntityRegistry, LookupsThroughTheEntityReachAnyCreatedScene) {
    Scene& a = makeScene("a");
    Scene& b = makeScene("b");
    scenes.setCurrentScene(&a);
    EntityWrapper inB(b);
    ASSERT_NE(inB.addComponent<ComponentName>("in b"), nullptr);
    EXPECT_EQ(getComponent<ComponentName>(inB.entity())->name(), "in b");
    EXPECT_EQ(a.ecs().getComponent<ComponentName>(inB.entity()), nullptr);
    struct Case {
        const char* name;
        Entity entity;
    };
    const Case cases[] = {{"null", Entity()}, {"scene 0", Entity(1, 0)}, {"scene never made", Entity(1, 9)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Entity e = c.entity;
        EXPECT_EQ(getComponent<ComponentName>(e), nullptr);
        EXPECT_EQ(addComponent<ComponentName>(e, "x"), nullptr);
        EXPECT_FALSE(destroyEntity(e));
    }
}

TEST_F(EntityRegistry, WrappersTakeConsecutiveIdsAndLeaveTheirEntityBehind) {
    Scene& scene = makeScene("wrappers");
    Entity first;
    {
        EntityWrapper a(scene);
        EntityWrapper b(scene);
        EXPECT_EQ(a.entity().ID, 1u);
        EXPECT_EQ(b.entity().ID, 2u);
        EXPECT_EQ(a.entity().sceneID, scene.id());
        a.addComponent<ComponentName>("kept");
        first = a.entity();
    }
    ASSERT_NE(getComponent<ComponentName>(first), nullptr);
    EXPECT_EQ(getComponent<ComponentName>(first)->name(), "kept");
}
