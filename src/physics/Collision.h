#pragma once
// Collision: the collision record of a physical body: its kind, the local inertia for the body's
// mass and the Bullet shape, which the record owns (a compound with its children).

#include "physics/CollisionType.h"
#include "physics/MeshCollisionFactory.h"

#include <LinearMath/btVector3.h>

namespace Engine {

class Collision final {
public:
    /// Kind None, no shape, inertia (0, 0, 0).
    Collision() = default;
    /// Takes `shape`, stores `kind` and computes the local inertia for `mass`.
    Collision(epriv::ShapePtr shape, CollisionType kind, float mass);
    Collision(const Collision&) = delete; // owns the shape
    Collision& operator=(const Collision&) = delete;

    /// Local inertia = (0, 0, 0); then, when there is a shape that is not Bullet's empty shape
    /// and the kind is neither None nor TriangleShapeStatic, the shape's inertia for `mass`.
    void setMass(float mass);

    [[nodiscard]] CollisionType getType() const { return m_Type; }
    [[nodiscard]] const btVector3& getInertia() const { return m_Inertia; }
    [[nodiscard]] btCollisionShape* getShape() const { return m_Shape.get(); }

private:
    CollisionType m_Type = CollisionType::None;
    btVector3 m_Inertia{0, 0, 0};
    epriv::ShapePtr m_Shape;
};

} // namespace Engine
