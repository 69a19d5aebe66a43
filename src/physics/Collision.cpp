/*
 * Derives a body's local inertia from its Bullet shape, at construction and again whenever the
 * mass is set.
 */
#include "physics/Collision.h"

#include <BulletCollision/CollisionShapes/btCollisionShape.h>
#include <BulletCollision/BroadphaseCollision/btBroadphaseProxy.h>

namespace Engine {

Collision::Collision(epriv::ShapePtr shape, CollisionType kind, float mass) : m_Type(kind), m_Shape(std::move(shape)) {
    setMass(mass);
}

void Collision::setMass(float mass) {
    m_Inertia.setValue(0, 0, 0);
    if (!m_Shape || m_Type == CollisionType::None || m_Type == CollisionType::TriangleShapeStatic) return;
    // Bullet's empty shape asserts when asked for inertia, so the zero set above stands.
    if (m_Shape->getShapeType() == EMPTY_SHAPE_PROXYTYPE) return;
    m_Shape->calculateLocalInertia(mass, m_Inertia);
}

} // namespace Engine
