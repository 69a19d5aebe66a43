#pragma once
// MeshCollisionData: what a mesh keeps for the physics that collides with it. The mesh only owns
// it and frees it with its data; physics builds it from the mesh the first time a body asks.

namespace Engine {

class MeshCollisionData {
public:
    virtual ~MeshCollisionData() = default;
    MeshCollisionData(const MeshCollisionData&) = delete;
    MeshCollisionData& operator=(const MeshCollisionData&) = delete;

protected:
    MeshCollisionData() = default;
};

} // namespace Engine
