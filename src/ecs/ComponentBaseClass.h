#pragma once
// ComponentBaseClass: the base of every component; records the entity that owns it. Components
// live by value in their pools, so every component type is movable.

#include "ecs/Entity.h"

class ComponentBaseClass {
public:
    explicit ComponentBaseClass(const Entity& owner) : m_Owner(owner) {}
    /// Clears the owner.
    virtual ~ComponentBaseClass() { m_Owner = Entity(); }
    ComponentBaseClass(const ComponentBaseClass&) = default;
    ComponentBaseClass& operator=(const ComponentBaseClass&) = default;
    ComponentBaseClass(ComponentBaseClass&&) noexcept = default;
    ComponentBaseClass& operator=(ComponentBaseClass&&) noexcept = default;

    [[nodiscard]] const Entity& owner() const { return m_Owner; }

private:
    Entity m_Owner;
};
