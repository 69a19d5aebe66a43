#include "ecs/ComponentBody.h"

ComponentBody::ComponentBody(const Entity& owner)
    : ComponentBaseClass(owner), data(std::make_unique<PlainBodyData>()) {}

ComponentBody::~ComponentBody() = default;

glm::vec3 ComponentBody::position() const { return data ? glm::vec3(data->modelMatrix[3]) : glm::vec3(0.0f); }

void ComponentBody::setPosition(float x, float y, float z) {
    if (!data) return;
    data->position = glm::vec3(x, y, z);
    data->modelMatrix[3] = glm::vec4(x, y, z, data->modelMatrix[3].w);
}

glm::vec3 ComponentBody::getScale() const { return data ? data->scale : glm::vec3(1.0f); }

void ComponentBody::setScale(float x, float y, float z) {
    if (data) data->scale = glm::vec3(x, y, z);
}

glm::mat4 ComponentBody::modelMatrix() const { return data ? data->modelMatrix : glm::mat4(1.0f); }

namespace Engine::epriv {

void ComponentBody_UpdateFunction::operator()(void*, const double&, Scene&) const {}
void ComponentBody_EntityAddedToSceneFunction::operator()(void*, Entity&, Scene&) const {}
void ComponentBody_SceneEnteredFunction::operator()(void*, Scene&) const {}
void ComponentBody_SceneLeftFunction::operator()(void*, Scene&) const {}

ComponentBody_System::ComponentBody_System() {
    setUpdateFunction(ComponentBody_UpdateFunction());
    setOnComponentAddedToEntityFunction(ComponentBody_ComponentAddedToEntityFunction());
    setOnEntityAddedToSceneFunction(ComponentBody_EntityAddedToSceneFunction());
    setOnSceneEnteredFunction(ComponentBody_SceneEnteredFunction());
    setOnSceneLeftFunction(ComponentBody_SceneLeftFunction());
}

} // namespace Engine::epriv
