/*
 * Builds a ribbon and brackets its drawing with depth state changes. The constructor attaches a
 * bind and an unbind functor to the mesh instance; they must run as a pair, or later draws would
 * go on without depth testing.
 */
#include "QuorvoRibbon.h"

#include "GameResources.h"
#include "QuorvoSpace.h"

#include "core/EngineGlobals.h"
#include "ecs/ComponentBody.h"
#include "ecs/ComponentModel.h"
#include "gl/GLStateCache.h"
#include "render/RenderManager.h"
#include "ecs/MeshInstance.h"

using Engine::epriv::GLCapability;

QuorvoRibbon::QuorvoRibbon(QuorvoSpace& scene, Engine::Handle mesh, float ribbonSize)
    : EntityWrapper(scene), size(ribbonSize) {
    if (!mesh.null()) {
        if (ComponentModel* model = addComponent<ComponentModel>(mesh, Game::resources.quorvoC)) {
            Engine::MeshInstance* instance = model->getMeshInstance(0);
            // Both functors keep a plain pointer to the instance that holds them and do not own
            // it.
            instance->setCustomBindFunctor(RibbonBindFunctor{instance});
            instance->setCustomUnbindFunctor(RibbonUnbindFunctor{instance});
        }
    }
    if (ComponentBody* body = addComponent<ComponentBody>()) {
        body->setPosition(0.0f, 0.0f, 0.0f);
        // One value sets both the scale and the public streaming unit, so the two start out equal.
        body->setScale(size, size, size);
    }
    scene.adopt(this);
}

QuorvoRibbon::~QuorvoRibbon() = default;

void RibbonBindFunctor::operator()() const {
    if (Engine::epriv::RenderManager* renderManager = Engine::epriv::Core::renderManager) {
        renderManager->glState().disable(GLCapability::DepthTest);
        renderManager->glState().disable(GLCapability::DepthMask);
    }
    // A custom functor replaces the default bind, so that is called here explicitly.
    Engine::DefaultMeshInstanceBindFunctor{instance}();
}

void RibbonUnbindFunctor::operator()() const {
    if (Engine::epriv::RenderManager* renderManager = Engine::epriv::Core::renderManager) {
        // Both states are switched on outright, not restored to earlier values.
        renderManager->glState().enable(GLCapability::DepthTest);
        renderManager->glState().enable(GLCapability::DepthMask);
    }
}
