/*
 * Builds the shown entity in one pass: mesh instances, then their animation, then the body that
 * moves it all to the origin.
 */
#include "ViewedModel.h"

#include "ecs/ComponentBody.h"
#include "ecs/ComponentModel.h"
#include "physics/CollisionType.h"
#include "resources/Mesh.h"
#include "ecs/MeshInstance.h"
#include "resources/MeshSkeleton.h"

namespace Viewer {

ViewedModel::ViewedModel(Engine::Scene& scene, const std::vector<Engine::Mesh*>& meshes, Engine::Material* material,
                         const glm::vec3& centre, const std::string& animation,
                         const std::vector<Engine::Material*>& meshMaterials)
    : EntityWrapper(scene) {
    // The model first: the body's shape is built from the model's first mesh.
    if (ComponentModel* model = addComponent<ComponentModel>()) {
        for (std::size_t i = 0; i < meshes.size(); ++i) {
            // A short or empty material list and a null entry both end in the shared material.
            Engine::Material* own = i < meshMaterials.size() ? meshMaterials[i] : nullptr;
            model->addMeshInstance(meshes[i], own ? own : material);
        }
        if (!animation.empty()) {
            for (std::size_t i = 0; i < model->getNumModels(); ++i) {
                Engine::MeshInstance& instance = *model->getMeshInstance(i);
                const Engine::MeshSkeleton* skeleton = instance.mesh() ? instance.mesh()->getSkeleton() : nullptr;
                if (skeleton == nullptr || !skeleton->hasAnimation(animation)) continue;
                // Only an instance whose queueAnimation returns something other than 0 is counted.
                if (instance.queueAnimation(animation) != 0) ++m_AnimatedInstances;
            }
        }
    }
    // The name is kept only if some instance took the animation, so otherwise animation() stays
    // empty whatever was asked for.
    if (m_AnimatedInstances > 0) m_Animation = animation;
    // With a centre of (1, 2, 3) the body goes to (-1, -2, -3), which brings that point to (0, 0,
    // 0).
    if (ComponentBody* body = addComponent<ComponentBody>(Engine::CollisionType::Box)) body->setPosition(-centre);
}

} // namespace Viewer
