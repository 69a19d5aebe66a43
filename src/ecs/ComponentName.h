#pragma once
// ComponentName: a text name for an entity. Its system does nothing.

#include "ecs/ComponentBaseClass.h"
#include "ecs/ECSSystemCI.h"

#include <string>

class ComponentName : public ComponentBaseClass {
public:
    explicit ComponentName(const Entity& owner, std::string name = "")
        : ComponentBaseClass(owner), m_Name(std::move(name)) {}
    /// Empties the name, then the base clears the owner.
    ~ComponentName() override;
    ComponentName(const ComponentName&) = default;
    ComponentName& operator=(const ComponentName&) = default;
    ComponentName(ComponentName&&) noexcept = default;
    ComponentName& operator=(ComponentName&&) noexcept = default;

    [[nodiscard]] const std::string& name() const { return m_Name; }
    void setName(std::string name) { m_Name = std::move(name); }

private:
    std::string m_Name;
};

namespace Engine::epriv {

using ComponentName_UpdateFunction = FunctorUpdateEmpty;
using ComponentName_ComponentAddedToEntityFunction = FunctorComponentEmpty;
using ComponentName_EntityAddedToSceneFunction = FunctorEntityEmpty;
using ComponentName_SceneEnteredFunction = FunctorSceneEmpty;
using ComponentName_SceneLeftFunction = FunctorSceneEmpty;

/// Installs nothing: every notification of the name system does nothing.
struct ComponentName_System final : ECSSystemCI {
    ComponentName_System();
};

} // namespace Engine::epriv
