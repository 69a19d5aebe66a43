/*
 * Checks the two arrays of a component pool against each other. The sparse array is indexed by
 * owner ID minus 1 and holds a component's dense position plus 1, or 0 for none; the dense array
 * holds the components without gaps. Small tables pin the exact arrays after removals, and a
 * seeded random run compares the pool with a std::map, following every sparse entry into dense
 * after each step.
 */
#include "ecs/ComponentBaseClass.h"
#include "ecs/ECSComponentPool.h"
#include "ecs/Entity.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

using Engine::epriv::ECSComponentPool;

namespace {

struct Tagged : ComponentBaseClass {
    Tagged(const Entity& owner, int v) : ComponentBaseClass(owner), value(v) {}
    int value;
};
using Pool = ECSComponentPool<Entity, Tagged>;

// Keeps the dense order, so a test sees where a removal put the moved component and not just which
// owners remain.
std::vector<std::uint32_t> denseOwners(const Pool& pool) {
    std::vector<std::uint32_t> owners;
    for (const Tagged& t : pool.dense()) owners.push_back(t.owner().ID);
    return owners;
}

/// Checks every invariant of a pool; `sparseSizeBefore` is the size before the last operation.
void expectInvariants(const Pool& pool, std::size_t sparseSizeBefore) {
    const auto& sparse = pool.sparse();
    const auto dense = pool.dense();
    EXPECT_GE(sparse.size(), sparseSizeBefore) << "sparse only grows";
    // Two sparse entries cannot share a component, because its owner's ID must lead back to the
    // entry's own index. With that, an equal count means that no component is unreferenced.
    std::size_t referenced = 0;
    for (std::size_t i = 0; i < sparse.size(); ++i) {
        const std::uint32_t k = sparse[i];
        if (k == 0) continue;
        ++referenced;
        // This has to be an ASSERT: the next line would read past dense. It leaves this helper
        // only, so a caller that loops must look for failures itself.
        ASSERT_LE(k, dense.size()) << "sparse points past dense at index " << i;
        EXPECT_EQ(dense[k - 1].owner().ID, i + 1) << "wrong owner at index " << i;
    }
    EXPECT_EQ(referenced, dense.size()) << "dense has holes or unreferenced components";
    // maxLast is the sparse index of the last dense component's owner. An empty pool has no such
    // owner, so the tests that empty a pool check the value 0 themselves.
    if (!dense.empty()) {
        EXPECT_EQ(pool.maxLast(), dense.back().owner().ID - 1);
    }
}

} // namespace

// Owners 1, 2, 3 added in that order; each case removes some IDs in order.
TEST(SparsePool, RemovalMovesTheLastComponentIntoTheHole) {
    struct Case {
        const char* name;
        std::vector<std::uint32_t> remove;
        std::vector<bool> removed;
        std::vector<std::uint32_t> dense;
        std::vector<std::uint32_t> sparse;
        std::uint32_t maxLast;
    };
    // In "first", removing 1 from dense {1, 2, 3} moves component 3 to position 0, giving {3, 2}.
    // So sparse[0] becomes 0, sparse[2] becomes 1 and sparse[1] stays 2. The last owner is now 2,
    // hence maxLast 1.
    const Case cases[] = {
        {"first", {1}, {true}, {3, 2}, {0, 2, 1}, 1},
        {"middle", {2}, {true}, {1, 3}, {1, 0, 2}, 2},
        {"last", {3}, {true}, {1, 2}, {1, 2, 0}, 1},
        {"all, front first", {1, 2, 3}, {true, true, true}, {}, {0, 0, 0}, 0},
        {"twice", {2, 2}, {true, false}, {1, 3}, {1, 0, 2}, 2},
        {"absent and beyond", {0, 4, 100}, {false, false, false}, {1, 2, 3}, {1, 2, 3}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Pool pool;
        for (std::uint32_t id = 1; id <= 3; ++id) ASSERT_NE(pool.addComponent(Entity(id, 1), int(id) * 10), nullptr);
        for (std::size_t k = 0; k < c.remove.size(); ++k) EXPECT_EQ(pool.removeComponent(c.remove[k]), c.removed[k]);
        EXPECT_EQ(denseOwners(pool), c.dense);
        EXPECT_EQ(std::vector<std::uint32_t>(pool.sparse().begin(), pool.sparse().end()), c.sparse);
        EXPECT_EQ(pool.maxLast(), c.maxLast);
        // Each value was set to ten times its ID, so a component that was moved without its value
        // would show here.
        for (const Tagged& t : pool.dense()) EXPECT_EQ(t.value, int(t.owner().ID) * 10);
    }
}

TEST(SparsePool, RemovingTheOnlyComponentEmptiesThePool) {
    Pool pool;
    pool.addComponent(Entity(5, 1), 1);
    EXPECT_TRUE(pool.removeComponent(5));
    EXPECT_TRUE(pool.empty());
    // A pool that holds just owner 1 also has maxLast 0, so this value alone does not tell that a
    // pool is empty.
    EXPECT_EQ(pool.maxLast(), 0u);
    EXPECT_EQ(pool.sparse().size(), 5u);
}

TEST(SparsePool, SecondAddReturnsNullAndKeepsTheFirst) {
    Pool pool;
    ASSERT_NE(pool.addComponent(Entity(2, 1), 7), nullptr);
    EXPECT_EQ(pool.addComponent(Entity(2, 1), 8), nullptr);
    EXPECT_EQ(pool.size(), 1u);
    EXPECT_EQ(pool.getComponent(Entity(2, 1))->value, 7);
}

TEST(SparsePool, LookupsOutsideTheSparseArrayFindNothing) {
    Pool never;
    EXPECT_EQ(never.getComponent(Entity(1, 1)), nullptr);
    Pool pool;
    pool.addComponent(Entity(3, 1), 1);
    struct Case {
        const char* name;
        Entity entity;
    };
    // Adding ID 3 gave sparse three slots. ID 4 is the first one past the end, while ID 2 has a
    // slot that holds 0.
    const Case cases[] = {{"null entity", Entity()}, {"beyond sparse", Entity(4, 1)}, {"far beyond", Entity(1u << 20, 1)},
                          {"inside, none", Entity(2, 1)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pool.getComponent(c.entity), nullptr);
    }
    EXPECT_EQ(pool.addComponent(Entity(), 1), nullptr) << "the null entity has no slot";
    // Neither the failed lookups nor the refused add made the array grow.
    EXPECT_EQ(pool.sparse().size(), 3u);
}

TEST(SparsePool, LookupIgnoresTheVersion) {
    Pool pool;
    pool.addComponent(Entity(2, 1), 4);
    Entity later(2, 1);
    // The slot depends on the ID alone, so a hit does not prove that the entity's version is the
    // one the component was added with.
    later.versionID = 3;
    ASSERT_NE(pool.getComponent(later), nullptr);
    EXPECT_EQ(pool.getComponent(later)->value, 4);
}

// Thousands of random adds, removes and gets against a plain map, with every invariant checked
// after each step.
TEST(SparsePool, RandomOperationsMatchAReferenceMap) {
    std::mt19937 rng(20261215);
    // With 401 IDs over 8000 steps each ID comes up about twenty times, so repeated adds and
    // removals of absent IDs occur often.
    std::uniform_int_distribution<std::uint32_t> pickID(0, 400); // 0 is the null entity
    std::uniform_int_distribution<int> pickOp(0, 9);
    Pool pool;
    std::map<std::uint32_t, int> reference;
    int nextValue = 0;
    for (int step = 0; step < 8000; ++step) {
        SCOPED_TRACE(step);
        const std::uint32_t id = pickID(rng);
        const std::size_t sparseBefore = pool.sparse().size();
        const int op = pickOp(rng);
        if (op < 4) { // add
            const bool expectAdded = id != 0 && reference.count(id) == 0;
            Tagged* added = pool.addComponent(Entity(id, 1), nextValue);
            ASSERT_EQ(added != nullptr, expectAdded);
            if (added) {
                EXPECT_EQ(added->value, nextValue);
                EXPECT_EQ(added->owner(), Entity(id, 1));
                reference[id] = nextValue;
            }
            // Counts up even after a refused add, so a refused value that overwrote the stored one
            // would differ from the reference.
            ++nextValue;
        } else if (op < 7) { // remove
            // erase returns 0 or 1 here. ID 0 never enters the map, so removing the null entity
            // must report false.
            EXPECT_EQ(pool.removeComponent(id), reference.erase(id) == 1);
        } else { // get
            const Tagged* found = pool.getComponent(Entity(id, 1));
            const auto it = reference.find(id);
            ASSERT_EQ(found != nullptr, it != reference.end());
            if (found) {
                EXPECT_EQ(found->value, it->second);
            }
        }
        ASSERT_EQ(pool.size(), reference.size());
        expectInvariants(pool, sparseBefore);
        // A failed ASSERT inside expectInvariants does not end this test, so the loop stops here
        // at the first bad step.
        if (HasFailure()) return;
    }
    for (const auto& [id, value] : reference) EXPECT_EQ(pool.getComponent(Entity(id, 1))->value, value);
}
