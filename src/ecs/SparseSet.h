#pragma once
// SparseSet: component storage of one type in one scene. `sparse` maps an entity index (ID - 1)
// to the 1-based position of its component in `dense` (0: none); `dense` holds the components by
// value, packed, in no particular order.
//
// Invariants (checked by the tests after every operation):
// - `dense` has no holes; its size is the number of entities that have a component;
// - sparse[i] = k > 0  <=>  dense[k-1] is the component of the entity with ID i + 1, and that
//   component's owner() is that entity;
// - `sparse` only grows;
// - when `dense` is not empty, maxLast is the index (ID - 1) of the owner of dense's last element.
//
// Both arrays are StableVectors sized for the largest entity ID: growing them never moves a
// component, so filling a pool costs one construction per component and no more.

#include "ecs/StableVector.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <utility>

namespace Engine::epriv {

template <class TEntity, class... Ts> class SparseSet;

/// The type-independent base: what removal of a destroyed entity needs to know.
template <class TEntity> class SparseSet<TEntity> {
public:
    /// Where the arrays of a pool keep their elements (see StableVector).
    using Storage = StableStorage;

    explicit SparseSet(Storage storage = Storage::Reserved) : m_Sparse(TEntity::ID_MASK, storage) {}
    virtual ~SparseSet() = default;
    SparseSet(const SparseSet&) = delete; // systems keep a pointer to their pool
    SparseSet& operator=(const SparseSet&) = delete;

    /// Removes the component of the entity with ID `entityID`, if any. The base holds no
    /// components and returns false.
    virtual bool removeComponent(const std::uint32_t& entityID) { return false; }

    /// Index (ID - 1) of the owner of the last component in `dense`; 0 when empty.
    [[nodiscard]] std::uint32_t maxLast() const { return m_MaxLast; }
    /// Per entity index, 0 or the 1-based position of its component in `dense`.
    [[nodiscard]] std::span<const std::uint32_t> sparse() const { return m_Sparse; }

protected:
    std::uint32_t m_MaxLast = 0;
    StableVector<std::uint32_t> m_Sparse;
};

/// The storage of one component type T. T's constructor takes the owner entity first, and T
/// exposes it through owner().
template <class TEntity, class T> class SparseSet<TEntity, T> : public SparseSet<TEntity> {
public:
    using Storage = StableStorage;

    explicit SparseSet(Storage storage = Storage::Reserved)
        : SparseSet<TEntity>(storage), m_Dense(TEntity::ID_MASK, storage) {}

    /**
     * @brief The components, packed. Elements may be read and changed; the set itself only
     *        changes through add and remove.
     * @warning Any add or remove of T in this pool may move components: spans, references and
     *          pointers into it are valid only until then.
     */
    [[nodiscard]] std::span<T> dense() { return m_Dense; }
    [[nodiscard]] std::span<const T> dense() const { return m_Dense; }
    [[nodiscard]] std::size_t size() const { return m_Dense.size(); }
    [[nodiscard]] bool empty() const { return m_Dense.empty(); }
    /// Makes room for `count` components and entity indices below `count` (at most one per
    /// possible entity) before they are added.
    void reserve(std::size_t count) {
        count = std::min<std::size_t>(count, TEntity::ID_MASK);
        m_Dense.reserve(count);
        this->m_Sparse.reserve(count);
    }
    [[nodiscard]] T* begin() { return m_Dense.data(); }
    [[nodiscard]] T* end() { return m_Dense.data() + m_Dense.size(); }

    /**
     * @brief Constructs a T for `entity` at the end of `dense`.
     * @return The new component, or null when the entity already has a T (the arguments are
     *         dropped) or is the null entity.
     * @warning Invalidates every pointer into this pool.
     */
    template <class... Args> T* addComponent(const TEntity& entity, Args&&... args) {
        const std::uint32_t n = entity.ID;
        if (n == 0) return nullptr;
        const std::uint32_t i = n - 1;
        if (i == this->m_Sparse.size()) // the next entity index, the usual case: no component yet
            this->m_Sparse.emplace_back(0u);
        else if (i > this->m_Sparse.size())
            this->m_Sparse.resize(n, 0);
        else if (this->m_Sparse[i] != 0)
            return nullptr;
        m_Dense.emplace_back(entity, std::forward<Args>(args)...);
        this->m_Sparse[i] = static_cast<std::uint32_t>(m_Dense.size());
        this->m_MaxLast = i;
        return &m_Dense.back();
    }

    /// The component of the entity with ID `entity.ID`, or null. Versions are not compared.
    [[nodiscard]] T* getComponent(const TEntity& entity) {
        const std::uint32_t i = entity.ID - 1; // the null entity wraps to the largest index
        if (i >= this->m_Sparse.size()) return nullptr;
        const std::uint32_t k = this->m_Sparse[i];
        return k != 0 ? &m_Dense[k - 1] : nullptr;
    }
    [[nodiscard]] const T* getComponent(const TEntity& entity) const {
        return const_cast<SparseSet*>(this)->getComponent(entity);
    }

protected:
    StableVector<T> m_Dense;
};

} // namespace Engine::epriv
