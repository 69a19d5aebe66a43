#include "ecs/ECS.h"

#include "ecs/Scene.h"

#include <algorithm>

namespace Engine::epriv {

template <class TEntity> ECS<TEntity>::~ECS() {
    m_Systems.clear();
    m_ComponentPools.clear();
}

template <class TEntity> TEntity ECS<TEntity>::createEntity(Scene& scene) {
    std::uint32_t i;
    if (m_Freelist.empty()) { // a fresh slot, as if pushed onto the free list and popped again
        i = static_cast<std::uint32_t>(m_EntityPool.size());
        m_EntityPool.emplace_back(0, 0);
        m_SlotState.push_back(SlotState::Free);
    } else {
        i = m_Freelist.back();
        m_Freelist.pop_back();
    }
    TEntity& slot = m_EntityPool[i];
    // Built in a register and stored whole: writing the fields one by one and reading the word
    // back stalls on every creation.
    TEntity entity(i + 1, scene.id());
    entity.versionID = slot.versionID;
    slot = entity;
    m_SlotState[i] = SlotState::Alive;
    m_JustAddedEntities.push_back(entity);
    return entity;
}

template <class TEntity> void ECS<TEntity>::reserveEntities(std::size_t count) {
    count = std::min<std::size_t>(count, TEntity::ID_MASK); // no registry holds more
    m_EntityPool.reserve(count);
    m_SlotState.reserve(count);
    m_JustAddedEntities.reserve(count);
}

template <class TEntity> bool ECS<TEntity>::isAlive(const TEntity& entity) const {
    const std::uint32_t i = entity.ID - 1;
    return entity.ID != 0 && i < m_EntityPool.size() && m_SlotState[i] == SlotState::Alive &&
           m_EntityPool[i] == entity;
}

template <class TEntity> bool ECS<TEntity>::destroyEntity(const TEntity& entity) {
    if (!isAlive(entity)) return false;
    m_SlotState[entity.ID - 1] = SlotState::Destroying;
    m_DestroyedEntities.push_back(entity.ID);
    return true;
}

template <class TEntity> void ECS<TEntity>::preUpdate(Scene& scene, const double&) {
    if (m_JustAddedEntities.empty()) return;
    // Taken out first: an entity created by a notification joins the next frame's list.
    StableVector<TEntity> added(TEntity::ID_MASK);
    added.swap(m_JustAddedEntities); // `added` returns the storage when it goes
    for (auto& system : m_Systems) {
        if (!system) continue;
        for (TEntity& entity : added) system->onEntityAddedToScene(entity, scene);
    }
}

template <class TEntity> void ECS<TEntity>::update(const double& dt, Scene& scene) {
    for (auto& system : m_Systems)
        if (system) system->onUpdate(dt, scene);
}

template <class TEntity> void ECS<TEntity>::onSceneEntered(Scene& scene) {
    for (auto& system : m_Systems)
        if (system) system->onSceneEntered(scene);
}

template <class TEntity> void ECS<TEntity>::onSceneLeft(Scene& scene) {
    for (auto& system : m_Systems)
        if (system) system->onSceneLeft(scene);
}

template <class TEntity> void ECS<TEntity>::postUpdate() {
    if (m_DestroyedEntities.empty()) return;
    for (auto& pool : m_ComponentPools) {
        if (!pool) continue;
        for (const std::uint32_t id : m_DestroyedEntities) pool->removeComponent(id);
    }
    for (const std::uint32_t id : m_DestroyedEntities) {
        TEntity& slot = m_EntityPool[id - 1];
        slot.versionID = (slot.versionID + 1u) & TEntity::VERSION_MASK;
        m_SlotState[id - 1] = SlotState::Free;
        m_Freelist.push_back(id - 1);
    }
    // An entity created and destroyed within the same frame is never announced: its slot may
    // already belong to someone else by the next preUpdate.
    if (!m_JustAddedEntities.empty()) {
        const TEntity* kept = std::remove_if(m_JustAddedEntities.begin(), m_JustAddedEntities.end(), [this](const TEntity& e) {
            return m_SlotState[e.ID - 1] != SlotState::Alive || !(m_EntityPool[e.ID - 1] == e);
        });
        m_JustAddedEntities.truncate(static_cast<std::size_t>(kept - m_JustAddedEntities.begin()));
    }
    std::vector<std::uint32_t>().swap(m_DestroyedEntities);
}

template class ECS<Entity>;

} // namespace Engine::epriv
