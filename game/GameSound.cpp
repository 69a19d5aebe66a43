/*
 * Starts the game's looping sounds and switches each star's whoosh on and off by its place
 * relative to the camera. After start has set the speed of sound and begun the hum and the music,
 * updateWhoosh is meant to run per star and frame. The voice id in star.whoosh is the state that
 * carries over from one call to the next. Without a sound manager the functions return without
 * effect.
 */
#include "GameSound.h"

#include "GameResources.h"
#include "QuorvoStar.h"

#include "core/EngineGlobals.h"
#include "core/SoundManager.h"
#include "ecs/Entity.h"
#include "resources/ResourceManager.h"
#include "resources/Sound.h"

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>

namespace Game::sound {

namespace {

Engine::Sound* soundOf(Engine::Handle handle) {
    Engine::ResourceManager* resources = Engine::epriv::Core::resourceManager;
    return resources ? resources->get<Engine::Sound>(handle) : nullptr;
}

} // namespace

// The two loops are independent: if one sound can't be found, the other still starts. A radius of
// zero or less counts as 1, so the hum's minimum distance is then 4.
void start(const Entity& ship, float shipRadius) {
    Engine::epriv::SoundManager* manager = Engine::epriv::Core::soundManager;
    if (manager == nullptr || !manager->enabled()) return;
    manager->setSpeedOfSound(SPEED_OF_SOUND);
    if (Engine::Sound* hum = soundOf(resources.engineHum)) {
        Engine::epriv::VoiceSettings s;
        s.loop = true;
        s.positional = true;
        s.anchor = ship.data();
        s.volume = 0.4f;
        // Full in the follow view (about 2 radii away), fading as the orbit zooms out.
        s.minDistance = 4.0f * (shipRadius > 0.0f ? shipRadius : 1.0f);
        s.priority = 1; // never given up for a star
        hum->play(s);
    }
    if (Engine::Sound* music = soundOf(resources.ambient)) {
        Engine::epriv::VoiceSettings s;
        s.loop = true;
        s.volume = 0.25f;
        s.category = Engine::epriv::SoundCategory::Music;
        music->play(s);
    }
}

void updateWhoosh(QuorvoStar& star, const glm::vec3& position, const glm::vec3& camera) {
    Engine::epriv::SoundManager* manager = Engine::epriv::Core::soundManager;
    if (manager == nullptr || !manager->enabled()) return;
    const float lateral = glm::length(glm::vec2(position.x - camera.x, position.y - camera.y));
    const float along = position.z - camera.z; // the stars stream along +z: negative is ahead
    const bool near = lateral <= CLOSE_PASS && along >= -WHOOSH_AHEAD && along <= WHOOSH_BEHIND;
    if (!near) {
        // A star recycled to the far end also lands here, which ends its loop. Clearing the id
        // lets the next pass begin afresh.
        if (star.whoosh) manager->stop(star.whoosh);
        star.whoosh = {};
        return;
    }
    // Without this test every frame of a pass would add another loop. If the voice has ended while
    // the star is still near, a new one starts.
    if (manager->isPlaying(star.whoosh)) return;
    Engine::Sound* whoosh = soundOf(resources.whoosh);
    if (whoosh == nullptr) return;
    Engine::epriv::VoiceSettings s;
    s.loop = true;
    s.positional = true;
    s.anchor = star.entity().data();
    s.volume = 1.0f;
    s.minDistance = WHOOSH_MIN_DISTANCE;
    // Each star rushes at a pitch of its own, from its slot (not from rand()).
    s.pitch = 0.85f + 0.3f * static_cast<float>(star.entity().ID % 7) / 6.0f;
    // Example for the pitch: ID 9 leaves remainder 2, giving 0.85 + 0.3 * 2 / 6 = 0.95.
    star.whoosh = whoosh->play(s);
}

void toggleMute() {
    if (Engine::epriv::SoundManager* manager = Engine::epriv::Core::soundManager) manager->setMuted(!manager->muted());
}

} // namespace Game::sound
