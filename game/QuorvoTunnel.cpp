/*
 * Builds one tube: model if the mesh loaded, then a body scaled evenly by its size, then handover
 * to the scene. It has no logic of its own; the scene moves it.
 */
#include "QuorvoTunnel.h"

#include "GameResources.h"
#include "QuorvoSpace.h"

#include "ecs/ComponentBody.h"
#include "ecs/ComponentModel.h"

QuorvoTunnel::QuorvoTunnel(QuorvoSpace& scene, Engine::Handle material, float tunnelSize)
    : EntityWrapper(scene), size(tunnelSize) {
    if (!Game::resources.tunnelMesh.null()) addComponent<ComponentModel>(Game::resources.tunnelMesh, material);
    if (ComponentBody* body = addComponent<ComponentBody>()) {
        body->setPosition(0.0f, 0.0f, 0.0f);
        body->setScale(size, size, size);
    }
    scene.adopt(this);
}

QuorvoTunnel::~QuorvoTunnel() = default;
