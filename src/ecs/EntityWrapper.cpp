/*
 * Creates the entity in the constructor; the destructor clears only the handle.
 */
#include "ecs/EntityWrapper.h"

#include "ecs/ECS.h"
#include "ecs/Scene.h"

EntityWrapper::EntityWrapper(Engine::Scene& scene) : m_Entity() { m_Entity = scene.ecs().createEntity(scene); }

EntityWrapper::~EntityWrapper() { m_Entity = Entity(); }
