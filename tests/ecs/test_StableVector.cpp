#include "ecs/ComponentBaseClass.h"
#include "ecs/ECSComponentPool.h"
#include "ecs/Entity.h"
#include "ecs/StableVector.h"

#include <gtest/gtest.h>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

using Engine::epriv::ECSComponentPool;
namespace AddressSpace = Engine::epriv::AddressSpace;
using Engine::epriv::StableStorage;
using Engine::epriv::StableVector;

namespace {

const char* storageName(StableStorage s) { return s == StableStorage::Reserved ? "reserved" : "heap"; }

// A component that owns heap memory and counts its live instances, so that a growth that copies
// without destroying, destroys twice or loses the moved value shows.
struct Counted : ComponentBaseClass {
    static inline int live = 0;
    Counted(const Entity& owner, int v)
        : ComponentBaseClass(owner), value(std::make_unique<int>(v)), label("component number " + std::to_string(v)) {
        ++live;
    }
    Counted(Counted&& other) noexcept
        : ComponentBaseClass(std::move(other)), value(std::move(other.value)), label(std::move(other.label)) {
        ++live;
    }
    Counted& operator=(Counted&&) noexcept = default;
    ~Counted() override { --live; }
    std::unique_ptr<int> value;
    std::string label; // longer than the small-string buffer: a self-pointer would show a bitwise move
};

// The same with a move that may throw (and here always does), which heap growth must not use: it
// copies instead, so that a failure midway leaves the old elements intact.
struct CopiedOnGrowth : ComponentBaseClass {
    static inline int live = 0;
    CopiedOnGrowth(const Entity& owner, int v) : ComponentBaseClass(owner), value(v) { ++live; }
    CopiedOnGrowth(const CopiedOnGrowth& other) : ComponentBaseClass(other), value(other.value) { ++live; }
    CopiedOnGrowth(CopiedOnGrowth&&) noexcept(false) : ComponentBaseClass(Entity()), value(-1) {
        throw std::logic_error("a move that may throw was used");
    }
    CopiedOnGrowth& operator=(const CopiedOnGrowth&) = default;
    ~CopiedOnGrowth() override { --live; }
    int value;
};

struct ThrowsOnConstruction {
    explicit ThrowsOnConstruction(bool fail) {
        if (fail) throw std::runtime_error("no");
    }
};

} // namespace

TEST(StableVector, GrowingKeepsEveryElementWhereItIs) {
    StableVector<std::uint64_t> v(1u << 21);
    v.emplace_back(7u);
    const std::uint64_t* first = &v[0];
    std::vector<const std::uint64_t*> addresses;
    for (std::uint64_t k = 1; k < 1000; ++k) addresses.push_back(&v.emplace_back(k * 3));
    for (std::uint64_t k = 1000; k < 600000; ++k) v.emplace_back(k * 3); // several megabytes: huge pages
    ASSERT_EQ(v.storage(), StableStorage::Reserved) << "this platform reserves addresses";
    EXPECT_EQ(&v[0], first);
    EXPECT_EQ(v[0], 7u);
    for (std::size_t k = 0; k < addresses.size(); ++k) {
        ASSERT_EQ(addresses[k], &v[k + 1]);
        ASSERT_EQ(*addresses[k], (k + 1) * 3);
    }
    for (std::size_t k = 1; k < v.size(); ++k) ASSERT_EQ(v[k], k * 3) << k;
}

TEST(StableVector, NeverHoldsMoreThanItsMaximum) {
    for (const StableStorage storage : {StableStorage::Reserved, StableStorage::Heap}) {
        SCOPED_TRACE(storageName(storage));
        StableVector<int> v(10, storage);
        for (int k = 0; k < 10; ++k) v.emplace_back(k);
        EXPECT_LE(v.capacity(), 10u);
        EXPECT_THROW(v.emplace_back(10), std::length_error);
        EXPECT_THROW(v.reserve(11), std::length_error);
        ASSERT_EQ(v.size(), 10u);
        for (int k = 0; k < 10; ++k) EXPECT_EQ(v[static_cast<std::size_t>(k)], k);
    }
}

TEST(StableVector, AConstructorThatThrowsAddsNothing) {
    for (const StableStorage storage : {StableStorage::Reserved, StableStorage::Heap}) {
        SCOPED_TRACE(storageName(storage));
        StableVector<ThrowsOnConstruction> v(100, storage);
        v.emplace_back(false);
        EXPECT_THROW(v.emplace_back(true), std::runtime_error);
        EXPECT_EQ(v.size(), 1u);
        for (int k = 0; k < 10; ++k) v.emplace_back(false); // grows past the failed slot
        EXPECT_EQ(v.size(), 11u);
    }
}

TEST(StableVector, ResizeFillsAndShrinks) {
    for (const StableStorage storage : {StableStorage::Reserved, StableStorage::Heap}) {
        SCOPED_TRACE(storageName(storage));
        StableVector<std::uint32_t> v(1u << 21, storage);
        v.resize(5000, 9u);
        v[4999] = 1;
        v.resize(70000, 0u);
        ASSERT_EQ(v.size(), 70000u);
        EXPECT_EQ(v[0], 9u);
        EXPECT_EQ(v[4998], 9u);
        EXPECT_EQ(v[4999], 1u);
        EXPECT_EQ(v[5000], 0u);
        EXPECT_EQ(v[69999], 0u);
        v.resize(3, 0u);
        EXPECT_EQ(v.size(), 3u);
        EXPECT_EQ(v[2], 9u);
    }
}

// Non-trivial components through growth, removal and destruction of a pool: every component keeps
// its owner and values, and every instance ever made is destroyed exactly once.
TEST(StableVector, PoolsMoveNonTrivialComponentsAndDestroyEachOnce) {
    for (const StableStorage storage : {StableStorage::Reserved, StableStorage::Heap}) {
        SCOPED_TRACE(storageName(storage));
        Counted::live = 0;
        {
            ECSComponentPool<Entity, Counted> pool(storage);
            std::map<std::uint32_t, int> reference;
            std::mt19937 rng(4);
            for (std::uint32_t id = 1; id <= 20000; ++id) {
                ASSERT_NE(pool.addComponent(Entity(id, 1), static_cast<int>(id) * 7), nullptr);
                reference[id] = static_cast<int>(id) * 7;
                if (id % 3 == 0) { // remove one at random now and then, so removal and growth mix
                    const std::uint32_t victim = std::uniform_int_distribution<std::uint32_t>(1, id)(rng);
                    EXPECT_EQ(pool.removeComponent(victim), reference.erase(victim) == 1);
                }
                ASSERT_EQ(Counted::live, static_cast<int>(pool.size()));
            }
            ASSERT_EQ(pool.size(), reference.size());
            for (const auto& [id, value] : reference) {
                const Counted* c = pool.getComponent(Entity(id, 1));
                ASSERT_NE(c, nullptr) << id;
                ASSERT_EQ(c->owner(), Entity(id, 1));
                ASSERT_NE(c->value, nullptr) << id;
                ASSERT_EQ(*c->value, value);
                ASSERT_EQ(c->label, "component number " + std::to_string(value));
            }
        }
        EXPECT_EQ(Counted::live, 0) << "destroying the pool destroys every component once";
    }
}

TEST(StableVector, HeapGrowthCopiesWhatCannotBeMovedSafely) {
    CopiedOnGrowth::live = 0;
    {
        StableVector<CopiedOnGrowth> v(1000, StableStorage::Heap);
        for (int k = 0; k < 1000; ++k) v.emplace_back(Entity(static_cast<std::uint32_t>(k + 1), 1), k);
        ASSERT_EQ(CopiedOnGrowth::live, 1000);
        for (int k = 0; k < 1000; ++k) ASSERT_EQ(v[static_cast<std::size_t>(k)].value, k);
    }
    EXPECT_EQ(CopiedOnGrowth::live, 0);
}

TEST(StableVector, SwapExchangesElementsAndTruncateDestroysTheTail) {
    for (const StableStorage storage : {StableStorage::Reserved, StableStorage::Heap}) {
        SCOPED_TRACE(storageName(storage));
        Counted::live = 0;
        {
            StableVector<Counted> a(100000, storage), b(100000, storage);
            for (int k = 0; k < 20000; ++k) a.emplace_back(Entity(static_cast<std::uint32_t>(k + 1), 1), k);
            b.emplace_back(Entity(1, 2), -1);
            const Counted* first = &a[0];
            a.swap(b);
            ASSERT_EQ(b.size(), 20000u);
            ASSERT_EQ(a.size(), 1u);
            EXPECT_EQ(&b[0], first) << "a swap moves no element";
            EXPECT_EQ(a[0].owner(), Entity(1, 2));
            for (int k = 20000; k < 30000; ++k) b.emplace_back(Entity(static_cast<std::uint32_t>(k + 1), 1), k);
            b.truncate(15000);
            b.truncate(20000); // longer than the array: nothing happens
            ASSERT_EQ(b.size(), 15000u);
            EXPECT_EQ(Counted::live, 15001);
            for (int k = 0; k < 15000; ++k) ASSERT_EQ(*b[static_cast<std::size_t>(k)].value, k);
        }
        EXPECT_EQ(Counted::live, 0);
    }
}

#if defined(__linux__)

namespace {

// Bytes of [begin, begin + bytes) that are backed by memory now.
std::size_t residentBytes(const void* begin, std::size_t bytes) {
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<std::uintptr_t>(begin) / page * page;
    const std::size_t pages = (reinterpret_cast<std::uintptr_t>(begin) + bytes - start + page - 1) / page;
    std::vector<unsigned char> resident(pages);
    if (mincore(reinterpret_cast<void*>(start), pages * page, resident.data()) != 0) return SIZE_MAX;
    return page * static_cast<std::size_t>(std::count_if(resident.begin(), resident.end(), [](unsigned char r) { return r & 1; }));
}

} // namespace

// Growing one element at a time, an array holds at most twice what it needs while it fits in its
// head of small pages, and past the head at most one huge page more than it needs: a small scene's
// lists take no huge page, and a large one's take no more than a reserved array's.
TEST(StableVector, MemoryFollowsTheElementsHeld) {
    const std::size_t page = AddressSpace::pageSize();
    const std::size_t head = StableVector<std::uint32_t>::HEAD_BYTES;
    for (const std::size_t count : {std::size_t(1000), std::size_t(50000), std::size_t(100000), std::size_t(1) << 20}) {
        SCOPED_TRACE(count);
        StableVector<std::uint32_t> v(Entity::ID_MASK);
        for (std::size_t k = 0; k < count; ++k) v.emplace_back(static_cast<std::uint32_t>(k));
        const std::size_t used = count * sizeof(std::uint32_t);
        const std::size_t limit = used <= head ? std::max(page, 2 * used)
                                               : head + (used - head + AddressSpace::HUGE_PAGE - 1) / AddressSpace::HUGE_PAGE * AddressSpace::HUGE_PAGE;
        const std::size_t resident = residentBytes(v.data(), v.capacity() * sizeof(std::uint32_t));
        EXPECT_GE(resident, used);
        EXPECT_LE(resident, limit);
    }
}

#endif
