/*
 * Guards loading and unloading with one flag, so repeated calls print nothing, and gives bindable
 * resources their initial functors.
 */
#include "resources/EngineResource.h"

#include <iostream>

namespace Engine {

EngineResource::EngineResource(std::string name) : m_Name(std::move(name)) {}

void EngineResource::load() {
    if (m_IsLoaded) return;
    m_IsLoaded = true;
    std::cout << ": " << m_Name << " - loaded." << std::endl;
}

void EngineResource::unload() {
    if (!m_IsLoaded) return;
    m_IsLoaded = false;
    std::cout << ": " << m_Name << " - unloaded." << std::endl;
}

// An empty std::function throws when called, so both functors get a do-nothing target before the
// first bind() or unbind().
BindableResource::BindableResource(std::string name)
    : EngineResource(std::move(name)), m_BindFunctor(emptyFunctor{}), m_UnbindFunctor(emptyFunctor{}) {}

} // namespace Engine
