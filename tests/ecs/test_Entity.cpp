/*
 * Checks how an entity handle packs into 32 bits and how a scene's registry hands out, retires and
 * reuses the slots behind such handles. A handle carries a slot ID, a scene ID and a version.
 * destroyEntity only schedules a removal; postUpdate carries it out and frees the slot; a later
 * createEntity reuses the slot with the version raised by one, so older handles stop matching. The
 * free functions find the scene from the handle itself, while calls on ecs() ask one particular
 * registry.
 */
#include "EcsTestSupport.h"

#include "ecs/ComponentAccess.h"
#include "ecs/ComponentBaseClass.h"
#include "ecs/ComponentBody.h"
#include "ecs/ComponentName.h"
#include "ecs/EntityWrapper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

using namespace Engine;
using Engine::test::SceneFixture;

namespace {

// The ID keeps 21 bits, the scene 7 and the version 4, so the word is ID | scene << 21 | version
// << 28. For ID 7, scene 2 and version 9 that is 0x7 + 0x400000 + 0x90000000 = 0x90400007.
struct BitsCase {
    const char* name;
    std::uint32_t id, scene, version;
    std::uint32_t expectedID, expectedScene, expectedWord;
};
// The masked row passes one bit too many in both fields: 2^21 + 5 keeps 5 and 128 + 3 keeps 3. The
// excess must not spill into the neighbouring field.
const BitsCase kBits[] = {
    {"null", 0, 0, 0, 0, 0, 0u},
    {"first of scene 1", 1, 1, 0, 1, 1, 0x00200001u},
    {"largest fields", (1u << 21) - 1, 127, 15, (1u << 21) - 1, 127, 0xFFFFFFFFu},
    {"id and scene masked", (1u << 21) | 5u, 128 | 3u, 0, 5, 3, 0x00600005u},
    {"version in the top bits", 7, 2, 9, 7, 2, 0x90400007u},
};

// A component that remembers a number, for checking which entity's data a lookup returns.
struct Numbered : ComponentBaseClass {
    // addComponent supplies the owner and forwards its extra arguments after it, so
    // addComponent<Numbered>(e, 21) arrives here with v = 21.
    Numbered(const Entity& owner, std::uint32_t v) : ComponentBaseClass(owner), value(v) {}
    std::uint32_t value;
};

} // namespace

TEST(Entity, FieldsPackIntoOneWordLowBitsFirst) {
    for (const auto& c : kBits) {
        SCOPED_TRACE(c.name);
        Entity e(c.id, c.scene);
        // The constructor takes only the ID and the scene, so the version has to be set
        // separately.
        e.versionID = c.version & Entity::VERSION_MASK;
        EXPECT_EQ(e.ID, c.expectedID);
        EXPECT_EQ(e.sceneID, c.expectedScene);
        EXPECT_EQ(e.data(), c.expectedWord);
        std::uint32_t word = 0;
        // Compares the bytes in memory with what data() returns. memcpy reads them without
        // breaking the aliasing rules that a pointer cast would.
        std::memcpy(&word, &e, sizeof word);
        EXPECT_EQ(word, c.expectedWord);
    }
}

// Both unequal handles share ID 3 with a, so comparing IDs alone would wrongly match them. The
// version must count too, or a handle to a freed slot would equal its new occupant.
TEST(Entity, SameEntityOnlyWhenAllBitsAgree) {
    Entity a(3, 1), b(3, 1), otherScene(3, 2), otherVersion(3, 1);
    otherVersion.versionID = 1;
    EXPECT_EQ(a, b);
    EXPECT_FALSE(a == otherScene);
    EXPECT_FALSE(a == otherVersion);
}

using EntityRegistry = SceneFixture;

TEST_F(EntityRegistry, FirstEntitiesOfANewSceneCountUpWithVersionZero) {
    // Takes scene ID 1, so the scene under test gets ID 2 and a registry that stamped a fixed 1
    // would be noticed.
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
    // The version has 4 bits, so 15 cycles reach its largest value, the 16th wraps to 0 and the
    // 17th gives 1 again. A handle kept through exactly 16 reuses therefore equals the current
    // one.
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
            // createEntity gets the slot back only after postUpdate has freed it. Without this
            // call the new entity would take ID 4 instead of 2.
            ecs.postUpdate();
            e = ecs.createEntity(scene);
            EXPECT_EQ(e.ID, 2u);
        }
        EXPECT_EQ(e.versionID, c.version);
        EXPECT_EQ(ecs.entityPool().size(), 3u);
    }
}

// The free list works as a stack: freeing IDs 1 and then 3 returns 3 first, then 1. With the list
// empty, the pool of four grows and the next ID is 5.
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
    // This handle has ID 1 and version 0, just like `live`; only its scene ID differs. A check
    // that left out the scene would destroy `live`.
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
    // The reused slot has ID 2 with version 1, while `stale` still says version 0, so the version
    // alone tells them apart.
    const Entity reused = ecs.createEntity(scene);
    EXPECT_FALSE(ecs.destroyEntity(stale)) << "the slot's new occupant has another version";
    EXPECT_TRUE(ecs.destroyEntity(reused));
    EXPECT_TRUE(ecs.destroyEntity(live));
    // Only `reused` and `live` are waiting. `gone` left the list in the earlier postUpdate, and
    // the refused calls added nothing.
    EXPECT_EQ(ecs.destroyedEntities().size(), 2u);
}

TEST_F(EntityRegistry, DestroyedEntityLosesEveryComponentAtTheEndOfTheFrame) {
    Scene& scene = makeScene("removal");
    EntityWrapper keep(scene), drop(scene);
    keep.addComponent<ComponentBody>();
    drop.addComponent<ComponentBody>();
    drop.addComponent<ComponentName>("doomed");
    ASSERT_TRUE(destroyEntity(drop.entity()));
    // Systems running later in the same frame can still read the components of an entity that is
    // already scheduled for destruction.
    EXPECT_NE(drop.getComponent<ComponentBody>(), nullptr) << "removal waits for the end of the frame";
    scene.updateFrame(0.016);
    EXPECT_EQ(getComponent<ComponentBody>(drop.entity()), nullptr);
    EXPECT_EQ(getComponent<ComponentName>(drop.entity()), nullptr);
    EXPECT_NE(getComponent<ComponentBody>(keep.entity()), nullptr);
    EXPECT_TRUE(scene.ecs().destroyedEntities().empty());
}

// Both handles name slot 1, so a leftover entry for `brief` in the list of new entities would
// announce that slot twice. The count of 1 belongs to `next`.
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
    // Makes the other scene current, so the free functions succeed only if they go by the handle's
    // scene ID and not by the current scene.
    scenes.setCurrentScene(&a);
    EntityWrapper inB(b);
    ASSERT_NE(inB.addComponent<ComponentName>("in b"), nullptr);
    EXPECT_EQ(getComponent<ComponentName>(inB.entity())->name(), "in b");
    EXPECT_EQ(a.ecs().getComponent<ComponentName>(inB.entity()), nullptr);
    struct Case {
        const char* name;
        Entity entity;
    };
    // Only scenes 1 and 2 exist here, so scene IDs 0 and 9 both lead nowhere. Lookup and add must
    // then return null and destroy must return false.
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
    // Copied out of the block because the wrappers are gone after it. The entity and its component
    // belong to the scene and must outlive them.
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

// Enough entities that every per-entity list and the pool outgrow the small pages they start in:
// slots, versions, components and announcements survive each growth step, and the slots freed at
// the end of a frame are handed out again most recent first, one version on.
TEST_F(EntityRegistry, ManyEntitiesKeepSlotsVersionsAndComponentsAsTheListsGrow) {
    constexpr std::uint32_t N = 100000; // 400 KB per list of entities
    Scene& scene = makeScene("many");
    auto& ecs = scene.ecs();
    std::vector<std::uint32_t> announced;
    epriv::ECSSystemCI ci;
    // The callback stores into a local vector by reference, so `announced` has to outlive the
    // calls to preUpdate. It must also be set before ci is passed to registerComponentType.
    ci.setOnEntityAddedToSceneFunction([&announced](void*, Entity& e, Scene&) { announced.push_back(e.ID); });
    ecs.registerComponentType<Numbered>(ci);

    std::vector<Entity> entities;
    for (std::uint32_t k = 1; k <= N; ++k) {
        Entity e = ecs.createEntity(scene);
        ASSERT_EQ(e.ID, k);
        ASSERT_EQ(e.versionID, 0u);
        ASSERT_NE(ecs.addComponent<Numbered>(e, k * 7), nullptr);
        entities.push_back(e);
    }
    ASSERT_EQ(ecs.justAddedEntities().size(), N);
    // Announces the waiting entities and empties the list. It runs before the destructions below,
    // so that all N are still alive when they are announced.
    ecs.preUpdate(scene, 0.0);
    ASSERT_EQ(announced.size(), N) << "each new entity is announced once";
    for (std::uint32_t k = 0; k < N; ++k) ASSERT_EQ(announced[k], k + 1) << "in creation order";
    EXPECT_TRUE(ecs.justAddedEntities().empty());

    for (std::uint32_t k = 3; k <= N; k += 3) ASSERT_TRUE(ecs.destroyEntity(entities[k - 1]));
    ecs.postUpdate();
    // For N = 100000 the remainder is 1, so this starts at 99999 and goes down in threes to 3, the
    // reverse of the order of destruction.
    std::uint32_t expectedID = N - N % 3; // the last one destroyed comes back first
    for (std::uint32_t k = 3; k <= N; k += 3, expectedID -= 3) {
        Entity e = ecs.createEntity(scene);
        ASSERT_EQ(e.ID, expectedID);
        ASSERT_EQ(e.versionID, 1u);
        EXPECT_FALSE(ecs.isAlive(entities[e.ID - 1])) << "the old handle of a reused slot is stale";
        ASSERT_NE(ecs.addComponent<Numbered>(e, e.ID * 11), nullptr);
        entities[e.ID - 1] = e;
    }
    // The 33333 freed slots have all been handed out again, so the pool must grow. A slot listed
    // twice would return an old ID here instead of 100001.
    EXPECT_EQ(ecs.createEntity(scene).ID, N + 1) << "no slot is free twice";
    ASSERT_EQ(ecs.entityPool().size(), N + 1);

    for (std::uint32_t id = 1; id <= N; ++id) {
        const Entity& e = entities[id - 1];
        ASSERT_TRUE(ecs.isAlive(e)) << id;
        // IDs start at 1 and pool positions at 0, so ID n lives at position n - 1.
        ASSERT_EQ(ecs.entityPool()[id - 1], e) << id;
        const Numbered* c = ecs.getComponent<Numbered>(e);
        ASSERT_NE(c, nullptr) << id;
        ASSERT_EQ(c->owner(), e) << id;
        // Slots divisible by 3 were refilled with 11 times their ID. Slot 3 must now give 33; 21
        // would be data left from its first occupant.
        ASSERT_EQ(c->value, id * (id % 3 == 0 ? 11 : 7)) << id;
    }
}
