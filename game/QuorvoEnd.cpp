/*
 * Assembles a tinted, scaled plate from optional components and then hands it to the scene, which
 * owns it from there; its per-frame logic does nothing.
 */
#include "QuorvoEnd.h"

#include "GameResources.h"
#include "QuorvoSpace.h"

#include "ecs/ComponentBody.h"
#include "ecs/ComponentLogic.h"
#include "ecs/ComponentModel.h"
#include "ecs/MeshInstance.h"

QuorvoEnd::QuorvoEnd(QuorvoSpace& scene, const glm::vec3& position, const glm::vec3& colour, float size)
    : EntityWrapper(scene) {
    // Without the plane mesh the model is skipped, but the body is still added, so the plate can
    // be placed and turned.
    if (Engine::Mesh* plane = QuorvoSpace::planeMesh()) {
        if (ComponentModel* model = addComponent<ComponentModel>(plane, Game::resources.quorvoD))
            model->getMeshInstance(0)->color = glm::vec4(colour, 1.0f);
    }
    if (ComponentBody* body = addComponent<ComponentBody>()) {
        body->setPosition(position);
        body->setScale(size, size, size);
    }
    // The plate passes itself as the logic's user pointer.
    addComponent<ComponentLogic>(QuorvoEndLogicFunctor(), static_cast<void*>(this));
    scene.adopt(this);
}

QuorvoEnd::~QuorvoEnd() = default;

void QuorvoEndLogicFunctor::operator()(ComponentLogic&, const float&) const {}
