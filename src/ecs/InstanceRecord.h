#pragma once
// InstanceRecord: what an instanced draw reads per instance from the vertex buffer, 128 bytes:
// the model matrix relative to the camera (four vec4 columns), the colour, and the normal
// matrix's three columns with the god-rays colour's red, green and blue in their fourth
// components. The geometry vertex source declares them at attribute locations 7 to 14.

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include <cstddef>
#include <cstdint>

namespace Engine {

struct InstanceRecord {
    glm::mat4 model{1.0f};
    glm::vec4 color{1.0f};
    glm::vec4 normal0{0.0f};
    glm::vec4 normal1{0.0f};
    glm::vec4 normal2{0.0f};
};
static_assert(sizeof(InstanceRecord) == 128, "the vertex attributes assume a tightly packed 128-byte record");

/// The first attribute location of the record; it takes eight consecutive vec4 locations.
inline constexpr std::uint32_t INSTANCE_ATTRIBUTE_FIRST = 7;
inline constexpr std::uint32_t INSTANCE_ATTRIBUTE_COUNT = 8;

} // namespace Engine
