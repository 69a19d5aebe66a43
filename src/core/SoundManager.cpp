/*
 * Publishes the manager through Core::soundManager and, on each update, advances the queues before
 * the sounds.
 */
#include "core/SoundManager.h"

#include "core/EngineGlobals.h"

namespace Engine::epriv {

SoundManager::SoundManager() { Core::soundManager = this; }

SoundManager::~SoundManager() {
    soundQueues.clear();
    sounds.clear();
    // A manager constructed later may hold the global by now; its pointer then stays.
    if (Core::soundManager == this) Core::soundManager = nullptr;
}

void SoundManager::update(double dt) {
    for (auto& queue : soundQueues) queue->update(dt);
    for (auto& sound : sounds) sound->update(dt);
}

} // namespace Engine::epriv
