/*
 * Checks how the handle table packs, issues, validates and links its entries, and how the resource
 * base classes load, count uses and bind. The table tests register heap objects with addResource,
 * which passes ownership to the table, then look them up by the issued handle, by altered copies
 * of it or by raw entry. Tracked objects report their deletion in a log vector. The last tests use
 * single resources and read captured output, counts or a trace string.
 */
#include "resources/EngineResource.h"
#include "resources/HandleManager.h"
#include "support/CaptureStdout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Engine::EngineResource;
using Engine::Handle;
using Engine::epriv::HandleManager;

namespace {

// Records its destruction so that deletion order and count can be checked.
struct Tracked : EngineResource {
    Tracked(int id, std::vector<int>& log) : EngineResource("tracked"), id(id), log(log) {}
    ~Tracked() override { log.push_back(id); }
    int id;
    std::vector<int>& log;
};

} // namespace

// A handle packs the index in bits 0 to 11, the counter in bits 12 to 26 and the type from bit 27
// up. For type 6 in slot 4 that is 6 << 27 | 2 << 12 | 4 = 0x30002004. The counter is 2 because an
// unused entry holds 1 and issuing raises it.
TEST(HandleManager, FreshTableIssuesConsecutiveIndicesWithCounterTwo) {
    std::vector<int> log; // outlives the table, whose destructor writes to it
    HandleManager table;
    const struct {
        std::uint32_t type;
        std::uint32_t expected;
    } cases[] = {{1, 0x08002001u}, {2, 0x10002002u}, {3, 0x18002003u}, {6, 0x30002004u}};
    for (const auto& c : cases) {
        const Handle h = table.addResource(new Tracked(0, log), c.type);
        EXPECT_EQ(h.value, c.expected);
        EXPECT_EQ(h.counter(), 2u);
        EXPECT_EQ(h.type(), c.type);
    }
    EXPECT_EQ(table.activeEntryCount(), 4);
}

// Twelve index bits give 4096 values and index 0 is never issued, which leaves 4095 slots.
TEST(HandleManager, TableHoldsAtMost4095Objects) {
    std::vector<int> log;
    {
        HandleManager table;
        Handle last;
        for (int i = 1; i <= 4095; ++i) last = table.addResource(new Tracked(i, log), 1);
        EXPECT_EQ(last.index(), 4095u);
        EXPECT_FALSE(last.null());
        for (int extra = 0; extra < 3; ++extra) {
            // Lives on the stack, so the table must neither keep nor delete it; its own destructor
            // logs -1 at the end of each turn.
            Tracked refused(-1, log);
            EXPECT_EQ(table.addResource(&refused, 1).value, 0u);
        }
        EXPECT_EQ(table.activeEntryCount(), 4095);
        log.clear(); // the refused objects were the caller's
    }
    // Every registered object is deleted exactly once, in slot order.
    ASSERT_EQ(log.size(), 4095u);
    for (int i = 0; i < 4095; ++i) EXPECT_EQ(log[static_cast<std::size_t>(i)], i + 1);
}

// The validated lookup compares slot and counter but not the type bits, so a handle with another
// type still finds the object.
TEST(HandleManager, ValidatedLookupRejectsStaleForgedAndUnissuedHandles) {
    std::vector<int> log; // outlives the table, whose destructor writes to it
    HandleManager table;
    auto* object = new Tracked(1, log);
    const Handle h = table.addResource(object, 2);
    const struct {
        const char* name;
        Handle handle;
        EngineResource* expected;
    } cases[] = {
        {"issued", h, object},
        {"other type bits, same slot and counter", Handle(h.index(), h.counter(), 5), object},
        {"counter differs", Handle(h.index(), h.counter() + 1, h.type()), nullptr},
        {"slot never issued", Handle(7, 2, 2), nullptr},
        {"index 0", Handle(0, 2, 2), nullptr},
        {"null handle", Handle(), nullptr},
    };
    for (const auto& c : cases) EXPECT_EQ(table.getResource(c.handle), c.expected) << c.name;
}

TEST(HandleManager, UncheckedLookupIsNullOnlyForNullHandles) {
    std::vector<int> log; // outlives the table, whose destructor writes to it
    HandleManager table;
    auto* object = new Tracked(1, log);
    const Handle h = table.addResource(object, 1);
    EXPECT_EQ(table.getResourceUnchecked(h), object);
    EXPECT_EQ(table.getResourceUnchecked(Handle(h.index(), 9, 1)), object); // no counter test
    // All four values have zero type bits, and that alone makes a handle null: 0x2001 names the
    // issued slot 1 with its right counter 2 and still yields nullptr.
    for (std::uint32_t raw : {0u, 1u, 0x7FFFFFFu, 0x0000'2001u}) EXPECT_EQ(table.getResourceUnchecked(Handle(raw)), nullptr);
}

TEST(HandleManager, FreeListLinksWrapAtTwelveBits) {
    HandleManager table;
    EXPECT_EQ(table.entry(0).nextFreeIndex(), 2u);
    EXPECT_EQ(table.entry(4093).nextFreeIndex(), 4095u);
    EXPECT_EQ(table.entry(4094).nextFreeIndex(), 0u); // 4096 & 0xFFF
    EXPECT_TRUE(table.entry(HandleManager::MAX_ENTRIES - 1).endOfList());
    // The last entry's link reads 1, a usable slot number, so the end of the list must be told by
    // endOfList and not by the link.
    EXPECT_EQ(table.entry(HandleManager::MAX_ENTRIES - 1).nextFreeIndex(), 1u);
    EXPECT_EQ(table.entry(100).counter(), 1u);
    EXPECT_FALSE(table.entry(100).active());
}

TEST(EngineResource, LoadAndUnloadLogOnceEach) {
    EngineResource resource("data/Models/ship.objcc");
    Engine::test::CaptureStdout capture;
    resource.load();
    // Already loaded, so this call logs nothing; the second unload is ignored in the same way.
    resource.load();
    resource.unload();
    resource.unload();
    EXPECT_EQ(capture.text(), ": data/Models/ship.objcc - loaded.\n: data/Models/ship.objcc - unloaded.\n");
    EXPECT_FALSE(resource.isLoaded());
}

TEST(EngineResource, UseCountStopsAtZero) {
    EngineResource resource;
    // The count is unsigned, so without the stop at zero this would wrap to a huge value.
    resource.decrementUseCount();
    EXPECT_EQ(resource.useCount(), 0u);
    resource.incrementUseCount();
    resource.incrementUseCount();
    resource.decrementUseCount();
    EXPECT_EQ(resource.useCount(), 1u);
}

TEST(BindableResource, FunctorsStartEmptyAndCanBeReplaced) {
    Engine::BindableResource resource("r");
    EXPECT_NO_THROW(resource.bind());
    EXPECT_NO_THROW(resource.unbind());
    std::string trace;
    resource.setCustomBindFunctor([&] { trace += "b"; });
    resource.setCustomUnbindFunctor([&] { trace += "u"; });
    resource.bind();
    resource.unbind();
    EXPECT_EQ(trace, "bu");
    // The defaults can be called, but nullptr leaves an empty std::function, and calling that
    // throws.
    resource.setCustomBindFunctor(nullptr);
    EXPECT_THROW(resource.bind(), std::bad_function_call);
}
