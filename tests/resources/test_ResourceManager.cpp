/*
 * Checks that a lookup by name also filters by type, keeps insertion order between equal names and
 * compares the whole string.
 */
#include "resources/ResourceManager.h"

#include <gtest/gtest.h>

using namespace Engine;

namespace {

struct Named : EngineResource {
    explicit Named(const std::string& name) : EngineResource(name) {}
};
struct OtherNamed : EngineResource {
    explicit OtherNamed(const std::string& name) : EngineResource(name) {}
};

} // namespace

TEST(ResourceManager, FindByNameTakesTheFirstMatchOfTheRightTypeExactly) {
    ResourceManager resources;
    // Added first under the shared name, so a lookup that ignored the type would return it for
    // `Named`.
    auto* other = new OtherNamed("hull");
    auto* first = new Named("hull");
    auto* second = new Named("hull");
    auto* empty = new Named("");
    resources.addResource(other, ResourceType::Mesh);
    resources.addResource(first, ResourceType::Texture);
    resources.addResource(second, ResourceType::Texture);
    resources.addResource(empty, ResourceType::Texture);
    EXPECT_EQ(resources.findByName<Named>("hull"), first);
    EXPECT_EQ(resources.findByName<OtherNamed>("hull"), other);
    EXPECT_EQ(resources.findByName<Named>(""), empty);
    // Neither a different case nor a mere prefix counts as a match; both give null.
    EXPECT_EQ(resources.findByName<Named>("Hull"), nullptr);
    EXPECT_EQ(resources.findByName<Named>("hul"), nullptr);
}
