#pragma once
// ECS: one scene's entity registry. Hands out entities and recycles their slots through a free
// list, owns one component pool and one system per component type (indexed by the process-wide
// type id), and runs the per-frame order: entity-added notifications (preUpdate), system updates
// (update), end-of-frame removal of destroyed entities (postUpdate).
//
// Main thread only, except that the parallel system updates touch components inside the pools
// while the main thread waits.

#include "ecs/ComponentTypeID.h"
#include "ecs/ECSComponentPool.h"
#include "ecs/ECSSystem.h"
#include "ecs/Entity.h"
#include "ecs/StableVector.h"

#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <utility>
#include <vector>

namespace Engine {
class Scene;
}

namespace Engine::epriv {

template <class TEntity> class ECS {
public:
    ECS() = default;
    /// Deletes every system, then every pool with its components.
    virtual ~ECS();
    ECS(const ECS&) = delete; // systems point at the pools
    ECS& operator=(const ECS&) = delete;

    /**
     * @brief Creates an entity in `scene`, reusing the most recently freed slot first. The
     *        scene's systems hear of it at the start of the next frame.
     */
    TEntity createEntity(Scene& scene);

    /**
     * @brief Schedules `entity` for destruction at the end of this frame's update: its
     *        components are removed then and its slot is recycled with the next version.
     * @return false, and nothing is scheduled, when `entity` is not a live entity of this
     *         registry (null, another scene, a stale version, already destroyed or already
     *         scheduled).
     */
    bool destroyEntity(const TEntity& entity);

    /// Makes room for `count` entities in all, so that creating them does not reallocate.
    void reserveEntities(std::size_t count);
    /// Makes room for `count` components of T.
    template <class T> void reserve(std::size_t count) { componentPool<T>().reserve(count); }

    /// Whether `entity` names a live slot of this registry with the same version.
    [[nodiscard]] bool isAlive(const TEntity& entity) const;

    /**
     * @brief Constructs a T for `entity` from (entity, args...) and tells T's system.
     * @return The new component, or null when the entity already has a T or is null.
     * @warning The pointer is valid only until the next add or remove of T in this scene; do
     *          not keep it. Look the component up again with getComponent when needed.
     */
    template <class T, class... Args> T* addComponent(TEntity& entity, Args&&... args) {
        auto* pool = poolOrNull<T>();
        if (pool == nullptr) return nullptr;
        T* component = pool->addComponent(entity, std::forward<Args>(args)...);
        if (component) m_Systems[getComponentTypeID<T>()]->onComponentAddedToEntity(component, entity);
        return component;
    }

    /**
     * @brief The entity's T, or null. Versions are not compared.
     * @warning Valid only until the next add or remove of T in this scene; do not keep it.
     */
    template <class T> [[nodiscard]] T* getComponent(const TEntity& entity) {
        auto* pool = poolOrNull<T>();
        return pool ? pool->getComponent(entity) : nullptr;
    }

    /// The pool of T, for systems that walk all components.
    /// @throws std::out_of_range when T is not a component type of this registry.
    template <class T> [[nodiscard]] ECSComponentPool<TEntity, T>& componentPool() {
        auto* pool = poolOrNull<T>();
        if (pool == nullptr) throw std::out_of_range("Unable to find key in unordered_map.");
        return *pool;
    }

    /**
     * @brief Registers T (process-wide) and gives this registry a pool of T, if it has none,
     *        and a fresh system built from `ci`, replacing any system at T's id.
     */
    template <class T> void registerComponentType(const ECSSystemCI& ci) {
        const std::uint32_t id = registerComponent<T>();
        if (m_ComponentPools.size() <= id) {
            m_ComponentPools.resize(id + 1);
            m_Systems.resize(id + 1);
        }
        if (!m_ComponentPools[id]) m_ComponentPools[id] = std::make_unique<ECSComponentPool<TEntity, T>>();
        m_Systems[id].reset();
        m_Systems[id] = std::make_unique<ECSSystem<TEntity, T>>(ci, *this);
    }

    /// Entity-added notifications for the entities created since the last call: system-major,
    /// creation order within each system.
    void preUpdate(Scene& scene, const double& dt);
    /// Every system's update, in type-id order.
    void update(const double& dt, Scene& scene);
    void onSceneEntered(Scene& scene);
    void onSceneLeft(Scene& scene);
    /// Removes the components of the entities scheduled for destruction and frees their slots.
    void postUpdate();

    [[nodiscard]] std::span<const TEntity> entityPool() const { return m_EntityPool; }
    [[nodiscard]] const std::vector<std::uint32_t>& freelist() const { return m_Freelist; }
    [[nodiscard]] std::span<const TEntity> justAddedEntities() const { return m_JustAddedEntities; }
    [[nodiscard]] const std::vector<std::uint32_t>& destroyedEntities() const { return m_DestroyedEntities; }
    [[nodiscard]] std::size_t componentPoolCount() const { return m_ComponentPools.size(); }
    [[nodiscard]] SparseSet<TEntity>* componentPoolAt(std::size_t id) const {
        return id < m_ComponentPools.size() ? m_ComponentPools[id].get() : nullptr;
    }
    [[nodiscard]] ECSSystem<TEntity>* systemAt(std::size_t id) const {
        return id < m_Systems.size() ? m_Systems[id].get() : nullptr;
    }

private:
    enum class SlotState : std::uint8_t { Free, Alive, Destroying };

    template <class T> ECSComponentPool<TEntity, T>* poolOrNull() {
        const std::uint32_t id = getComponentTypeID<T>();
        if (id >= m_ComponentPools.size()) [[unlikely]]
            return nullptr;
        return static_cast<ECSComponentPool<TEntity, T>*>(m_ComponentPools[id].get());
    }

    // The per-entity lists are megabytes with a million entities: StableVectors, which grow
    // without copying. The list of new entities gives its storage back every frame.
    StableVector<TEntity> m_EntityPool{TEntity::ID_MASK};
    std::vector<std::uint32_t> m_Freelist;
    StableVector<TEntity> m_JustAddedEntities{TEntity::ID_MASK};
    std::vector<std::uint32_t> m_DestroyedEntities;
    std::vector<std::unique_ptr<SparseSet<TEntity>>> m_ComponentPools;
    std::vector<std::unique_ptr<ECSSystem<TEntity>>> m_Systems;
    /// Per slot: free, alive, or scheduled for destruction. Guards the free list against a
    /// slot being freed twice.
    StableVector<SlotState> m_SlotState{TEntity::ID_MASK};
};

extern template class ECS<Entity>;

/// The pool behind the untyped first argument of a system's functors.
template <class T> [[nodiscard]] inline ECSComponentPool<Entity, T>& poolCast(void* pool) {
    return *static_cast<ECSComponentPool<Entity, T>*>(pool);
}

} // namespace Engine::epriv
