#pragma once
// ECSComponentPool: the pool of one component type in one scene; removes a component in O(1) by
// moving the last component into its place.

#include "ecs/SparseSet.h"

#include <utility>

namespace Engine::epriv {

template <class TEntity, class T> class ECSComponentPool final : public SparseSet<TEntity, T> {
public:
    using Storage = StableStorage;

    /// `storage` Heap gives a pool whose growth moves its components, as a vector's does.
    explicit ECSComponentPool(Storage storage = Storage::Reserved) : SparseSet<TEntity, T>(storage) {}

    /**
     * @brief Removes the component of the entity with ID `entityID`.
     * @return false when that entity has no component here.
     * @warning Invalidates every pointer into this pool.
     */
    bool removeComponent(const std::uint32_t& entityID) override {
        auto& sparse = this->m_Sparse;
        auto& dense = this->m_Dense;
        const std::uint32_t i = entityID - 1;
        if (i >= sparse.size() || sparse[i] == 0) return false;
        const std::uint32_t k = sparse[i];
        sparse[i] = 0;
        if (dense.size() > 1 && k != dense.size()) {
            // The last component fills the hole; maxLast names its owner.
            std::swap(dense[k - 1], dense.back());
            sparse[this->m_MaxLast] = k;
        }
        dense.pop_back();
        this->m_MaxLast = dense.empty() ? 0 : dense.back().owner().ID - 1;
        return true;
    }
};

} // namespace Engine::epriv
