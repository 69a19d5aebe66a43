#include "ViewedModel.h"

#include "ecs/ComponentBody.h"
#include "ecs/ComponentModel.h"
#include "physics/CollisionType.h"
#include "resources/Mesh.h"
#include "ecs/MeshInstance.h"
#include "resources/MeshSkeleton.h"

namespace Viewer {

ViewedModel::ViewedModel(Engine::Scene& scene, const std::vector<Engine::Mesh*>& meshes, Engine::Material* material,
                         const glm::vec3& centre, const std::string& animation)
    : EntityWrapper(scene) {
    // The model first: the body's shape is built from the model's first mesh.
    if (ComponentModel* model = addComponent<ComponentModel>()) {
        for (Engine::Mesh* mesh : meshes) model->addMeshInstance(mesh, material);
        if (!animation.empty()) {
            for (std::size_t i = 0; i < model->getNumModels(); ++i) {
                Engine::MeshInstance& instance = *model->getMeshInstance(i);
                const Engine::MeshSkeleton* skeleton = instance.mesh() ? instance.mesh()->getSkeleton() : nullptr;
                if (skeleton == nullptr || !skeleton->hasAnimation(animation)) continue;
                if (instance.queueAnimation(animation) != 0) ++m_AnimatedInstances;
            }
        }
    }
    if (m_AnimatedInstances > 0) m_Animation = animation;
    if (ComponentBody* body = addComponent<ComponentBody>(Engine::CollisionType::Box)) body->setPosition(-centre);
}

} // namespace Viewer
