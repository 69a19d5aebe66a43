/*
 * Plays sounds through a fixed set of voices: the slots below m_PoolSize play loaded buffers, the
 * slots after them stream files. play and playStream pick a voice and hand it to start, which sets
 * it up and returns an id; update then runs once per frame to end finished voices, move the others
 * and advance the queues. An id joins the slot with the voice's generation, and release raises
 * that generation, so an old id finds nothing. Slots are worked out from addresses inside
 * `sounds`, which therefore must not be reordered. With sound disabled or no device, `sounds`
 * stays empty and nothing plays.
 */
#include "core/SoundManager.h"

#include "core/EngineGlobals.h"
#include "core/SoundMath.h"
#include "core/platform/AudioOutput.h"

#include <SFML/Audio/Listener.hpp>
#include <SFML/Audio/SoundBuffer.hpp>

#include <glm/geometric.hpp>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <ostream>

namespace Engine::epriv {

namespace {
float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
} // namespace

SoundManager::SoundManager(const SoundOptions& options)
    : m_MasterVolume(clamp01(options.masterVolume)), m_SpeedOfSound(DEFAULT_SPEED_OF_SOUND) {
    // Set before the early returns, so a manager without sound can still be reached and called.
    Core::soundManager = this;
    if (!options.enabled) return;
    if (!platform::AudioOutput::available()) {
        std::cout << "Sound: no audio output device was found; the game plays on without sound." << std::endl;
        return;
    }
    m_Enabled = true;
    // At least one pool voice exists, even for a budget of 0.
    m_PoolSize = std::max<std::size_t>(options.voiceBudget, 1);
    // Room for all voices up front keeps emplace_back from moving those already built. The pool
    // must come first: with budgets of 32 and 4, slots 0 to 31 play buffers and 32 to 35 stream.
    sounds.reserve(m_PoolSize + options.streamBudget);
    for (std::size_t i = 0; i < m_PoolSize; ++i) sounds.emplace_back(false);
    for (std::size_t i = 0; i < options.streamBudget; ++i) sounds.emplace_back(true);
    m_Opened = std::chrono::steady_clock::now();
    // Has to follow m_Enabled, without which the call does nothing.
    applyGlobalVolume();
    sf::Listener::setPosition(0.0f, 0.0f, 0.0f);
    sf::Listener::setDirection(0.0f, 0.0f, -1.0f);
    sf::Listener::setUpVector(0.0f, 1.0f, 0.0f);
}

SoundManager::~SoundManager() {
    soundQueues.clear();
    for (SoundVoice& voice : sounds) voice.source().stop();
    sounds.clear();
    // The check keeps an older manager from clearing the pointer to one created after it.
    if (Core::soundManager == this) Core::soundManager = nullptr;
}

// Voices ------------------------------------------------------------------------------------

VoiceId SoundManager::idOf(std::size_t slot) const {
    // Generation in the high 16 bits, slot + 1 in the low 16, so slot 0 does not produce a 0
    // there. Slot 4 at generation 2 gives 131072 + 5 = 131077. Slot + 1 must fit in 16 bits or it
    // would run into the generation.
    return VoiceId{(static_cast<std::uint32_t>(sounds[slot].generation) << 16) | static_cast<std::uint32_t>(slot + 1)};
}

SoundVoice* SoundManager::voiceOf(VoiceId id) {
    return const_cast<SoundVoice*>(static_cast<const SoundManager*>(this)->voiceOf(id));
}

const SoundVoice* SoundManager::voiceOf(VoiceId id) const {
    if (id.null() || id.slot() >= sounds.size()) return nullptr;
    const SoundVoice& voice = sounds[id.slot()];
    // Both checks count: an ended sound's voice is inactive, and a voice taken again since then
    // has another generation.
    return voice.active && voice.generation == id.generation() ? &voice : nullptr;
}

float SoundManager::categoryVolume(SoundCategory category) const {
    return category == SoundCategory::Music ? m_MusicVolume : m_EffectsVolume;
}

// Master volume and mute are left out: they act on all voices alike and would not change which is
// quieter. An unplaced sound at volume 0.8 in a category at 0.5 gives 0.4.
float SoundManager::estimateAudibility(const VoiceSettings& settings, bool placed, const glm::vec3& position) const {
    float gain = clamp01(settings.volume) * categoryVolume(settings.category);
    if (placed) gain *= distanceGain(glm::distance(position, m_ListenerPosition), settings.minDistance, settings.rollOff);
    return gain;
}

// Searches only the pool, never the stream slots. Prefers an idle voice already bound to `buffer`,
// then the first idle one, then takes over an active one. Returns null if the new play has to give
// way.
SoundVoice* SoundManager::takeVoice(const sf::SoundBuffer& buffer, float audibility, std::int32_t priority) {
    SoundVoice* free = nullptr;
    for (std::size_t i = 0; i < m_PoolSize; ++i) {
        SoundVoice& voice = sounds[i];
        if (voice.active) continue;
        // A voice bound to this buffer already plays it again without a heap block.
        if (voice.boundBuffer() == &buffer) return &voice;
        if (free == nullptr) free = &voice;
    }
    if (free != nullptr) return free;
    // The budget is full: the lowest priority, and the quietest among it, gives way, unless it
    // is louder than the new play.
    SoundVoice* victim = nullptr;
    for (std::size_t i = 0; i < m_PoolSize; ++i) {
        SoundVoice& voice = sounds[i];
        if (victim == nullptr || voice.settings.priority < victim->settings.priority ||
            (voice.settings.priority == victim->settings.priority && voice.audibility < victim->audibility))
            victim = &voice;
    }
    // Priority decides before loudness: a voice of priority 1 at 0.9 gives way to a play of
    // priority 2 at 0.1. At equal priority the new play must be strictly louder, so 0.3 against
    // 0.3 is refused and equal sounds do not keep cutting each other off.
    if (victim == nullptr || victim->settings.priority > priority ||
        (victim->settings.priority == priority && victim->audibility >= audibility))
        return nullptr;
    // Ends the old sound properly, so that its id no longer reaches the voice once the new sound
    // uses it.
    release(*victim, "stolen");
    return victim;
}

VoiceId SoundManager::play(const sf::SoundBuffer& buffer, const VoiceSettings& settings) {
    if (!m_Enabled) return {};
    // Only mono sounds can be placed in space; SFML plays buffers with more channels without
    // position or attenuation.
    const bool placed = settings.positional && buffer.getChannelCount() == 1;
    glm::vec3 position = settings.position;
    // Asked before a voice is taken: the position is needed for the ranking, and a sound whose
    // anchor is gone must not displace another.
    if (settings.anchor != 0 && m_Resolve && !m_Resolve(settings.anchor, position)) return {};
    SoundVoice* voice = takeVoice(buffer, estimateAudibility(settings, placed, position), settings.priority);
    if (voice == nullptr) return {};
    // Must come before start, which reads the channel count from the voice.
    voice->bind(buffer);
    return start(*voice, settings);
}

VoiceId SoundManager::playStream(const std::string& file, const VoiceSettings& settings) {
    if (!m_Enabled) return {};
    // Streams never displace each other; with all stream slots active the result is an empty id.
    for (std::size_t i = m_PoolSize; i < sounds.size(); ++i) {
        SoundVoice& voice = sounds[i];
        if (voice.active) continue;
        if (!voice.open(file)) {
            std::cout << "(Sound) " << file << " cannot be streamed; it stays silent." << std::endl;
            // The voice was not made active, so its slot stays free for the next file.
            return {};
        }
        return start(voice, settings);
    }
    return {};
}

VoiceId SoundManager::start(SoundVoice& voice, const VoiceSettings& settings) {
    voice.settings = settings;
    voice.active = true;
    voice.held = false;
    voice.hasPrevious = false;
    // applyPlace below uses the velocity for the Doppler pitch, so it has to be set by then.
    voice.velocity = settings.velocity;
    voice.placed = settings.positional && voice.channelCount() == 1;
    voice.setLoop(settings.loop);
    sf::SoundSource& source = voice.source();
    source.setRelativeToListener(!voice.placed);
    if (voice.placed) {
        source.setMinDistance(std::max(settings.minDistance, 1e-3f));
        source.setAttenuation(std::max(settings.rollOff, 0.0f));
    } else {
        // At the listener's own origin and without attenuation, an unplaced sound is equally loud
        // wherever the listener goes.
        source.setPosition(0.0f, 0.0f, 0.0f);
        source.setAttenuation(0.0f);
    }
    glm::vec3 position = settings.position;
    locate(voice, position);
    applyPlace(voice, position);
    applyVolume(voice);
    // Place, pitch and volume are already set here, so the sound does not begin with the values of
    // the voice's previous one.
    if (m_Paused)
        voice.held = true; // starts with the game
    else
        source.play();
    log("start", voice);
    return idOf(static_cast<std::size_t>(&voice - sounds.data()));
}

void SoundManager::release(SoundVoice& voice, const char* why) {
    // Makes a second release harmless to the generation, and lets stopAll call this on every
    // voice.
    if (!voice.active) return;
    voice.source().stop();
    voice.active = false;
    voice.held = false;
    log(why, voice);
    // From here on, ids handed out for the ended sound no longer match. The count skips 0 when it
    // wraps.
    if (++voice.generation == 0) voice.generation = 1;
}

void SoundManager::stop(VoiceId id) {
    if (SoundVoice* voice = voiceOf(id)) release(*voice, "stop");
}

bool SoundManager::isPlaying(VoiceId id) const { return voiceOf(id) != nullptr; }

void SoundManager::setPosition(VoiceId id, const glm::vec3& position, const glm::vec3& velocity) {
    if (SoundVoice* voice = voiceOf(id)) {
        // Stored in the settings as well, because update reads them again each frame. A voice with
        // an anchor goes back to the anchor's position at the next update.
        voice->settings.position = position;
        voice->settings.velocity = velocity;
        voice->velocity = velocity;
        applyPlace(*voice, position);
    }
}

void SoundManager::setVolume(VoiceId id, float volume) {
    if (SoundVoice* voice = voiceOf(id)) {
        voice->settings.volume = volume;
        applyVolume(*voice);
    }
}

float SoundManager::dopplerFactor(VoiceId id) const {
    const SoundVoice* voice = voiceOf(id);
    if (voice == nullptr || !voice->placed) return 1.0f;
    return dopplerPitch(m_ListenerPosition, m_ListenerVelocity, voice->previousPosition, voice->velocity, m_SpeedOfSound);
}

float SoundManager::audibility(VoiceId id) const {
    const SoundVoice* voice = voiceOf(id);
    return voice ? voice->audibility : 0.0f;
}

void SoundManager::stopAll() {
    for (auto& queue : soundQueues) queue->stop(*this);
    for (SoundVoice& voice : sounds) release(voice, "stop");
}

std::size_t SoundManager::playingCount() const {
    return static_cast<std::size_t>(std::count_if(sounds.begin(), sounds.end(), [](const SoundVoice& v) { return v.active; }));
}

// Anchor 0 means a fixed position from the settings. False means the anchor cannot be resolved,
// and update then ends the voice.
bool SoundManager::locate(SoundVoice& voice, glm::vec3& position) const {
    if (voice.settings.anchor == 0) {
        position = voice.settings.position;
        return true;
    }
    return m_Resolve && m_Resolve(voice.settings.anchor, position);
}

// Overwrites previousPosition, so a caller that derives a velocity from it must do that first, as
// update does.
void SoundManager::applyPlace(SoundVoice& voice, const glm::vec3& position) {
    voice.previousPosition = position;
    voice.hasPrevious = true;
    voice.audibility = estimateAudibility(voice.settings, voice.placed, position);
    // Starts from the set pitch each time, so the Doppler factor does not build up: 1.2 with a
    // factor of 1.05 gives 1.26, and the next frame starts from 1.2 again.
    float pitch = voice.settings.pitch;
    if (voice.placed) {
        voice.source().setPosition(position.x, position.y, position.z);
        pitch *= dopplerPitch(m_ListenerPosition, m_ListenerVelocity, position, voice.velocity, m_SpeedOfSound);
    }
    voice.source().setPitch(std::max(pitch, 1e-3f));
}

void SoundManager::applyVolume(SoundVoice& voice) const {
    // SFML's volume runs from 0 to 100: 0.5 in a category at 0.8 gives 40. Distance is not
    // included, as the source's own attenuation handles it.
    voice.source().setVolume(100.0f * clamp01(voice.settings.volume) * categoryVolume(voice.settings.category));
}

// Listener, volumes, pause ------------------------------------------------------------------

void SoundManager::setListener(const glm::vec3& position, const glm::vec3& forward, const glm::vec3& up) {
    m_ListenerPosition = position;
    if (!m_Enabled) return;
    sf::Listener::setPosition(position.x, position.y, position.z);
    sf::Listener::setDirection(forward.x, forward.y, forward.z);
    sf::Listener::setUpVector(up.x, up.y, up.z);
}

void SoundManager::applyGlobalVolume() const {
    // Muting leaves m_MasterVolume untouched, so unmuting restores it: 0.7 becomes 70 again.
    if (m_Enabled) sf::Listener::setGlobalVolume(m_Muted ? 0.0f : 100.0f * m_MasterVolume);
}

void SoundManager::setMasterVolume(float volume) {
    m_MasterVolume = clamp01(volume);
    applyGlobalVolume();
}

void SoundManager::setMuted(bool muted) {
    m_Muted = muted;
    applyGlobalVolume();
}

void SoundManager::setMusicVolume(float volume) {
    m_MusicVolume = clamp01(volume);
    // Idle voices can be skipped, since start applies the current category volume.
    for (SoundVoice& voice : sounds)
        if (voice.active) applyVolume(voice);
}

void SoundManager::setEffectsVolume(float volume) {
    m_EffectsVolume = clamp01(volume);
    for (SoundVoice& voice : sounds)
        if (voice.active) applyVolume(voice);
}

void SoundManager::setPaused(bool paused) {
    if (paused == m_Paused) return;
    m_Paused = paused;
    for (SoundVoice& voice : sounds) {
        if (!voice.active) continue;
        if (paused && !voice.held) {
            if (voice.source().getStatus() == sf::SoundSource::Playing) voice.source().pause();
            voice.held = true;
        } else if (!paused && voice.held) {
            // Continues a paused source where it stopped, and starts a sound that was requested
            // during the pause from its beginning.
            voice.source().play();
            voice.held = false;
        }
    }
}

SoundQueue& SoundManager::addQueue(bool loop) {
    soundQueues.push_back(std::make_unique<SoundQueue>(loop));
    // The queue has its own heap block, so the reference stays valid when the vector grows, until
    // removeQueue destroys the queue.
    return *soundQueues.back();
}

void SoundManager::removeQueue(const SoundQueue& queue) {
    const auto found = std::find_if(soundQueues.begin(), soundQueues.end(), [&](const auto& q) { return q.get() == &queue; });
    if (found == soundQueues.end()) return;
    (*found)->stop(*this);
    // Destroys the queue, so the caller's reference must not be used afterwards.
    soundQueues.erase(found);
}

void SoundManager::log(const char* what, const SoundVoice& voice) const {
    if (m_Log == nullptr) return;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_Opened).count();
    // Holds only the time and the short event word; the name is written separately, so its length
    // does not matter.
    char line[64];
    std::snprintf(line, sizeof line, "%.3f %s ", seconds, what);
    *m_Log << line << (voice.settings.name ? *voice.settings.name : std::string("-")) << ' '
           << (&voice - sounds.data()) << '\n';
    m_Log->flush();
}

// The sound phase ---------------------------------------------------------------------------

void SoundManager::update(double dt) {
    if (!m_Enabled) return;
    const float step = static_cast<float>(dt);
    // Needed before the voices are handled, as their Doppler pitch uses it. Moving 0.5 units in
    // 0.02 s gives 25 units per second. The first update has no earlier position and uses 0; a
    // step of 0 keeps the last velocity instead of dividing by it.
    if (m_ListenerKnown && step > 0.0f) m_ListenerVelocity = (m_ListenerPosition - m_ListenerPrevious) / step;
    else if (!m_ListenerKnown) m_ListenerVelocity = glm::vec3(0.0f);
    m_ListenerPrevious = m_ListenerPosition;
    m_ListenerKnown = true;

    for (SoundVoice& voice : sounds) {
        // A voice requested during a pause has not been played yet and reports Stopped, so without
        // the `held` check it would be released as finished.
        if (!voice.active || voice.held) continue;
        if (voice.source().getStatus() == sf::SoundSource::Stopped) {
            // A looping voice stops only when its buffer is loaded again (a reload): it goes on.
            if (voice.settings.loop && !voice.streamed() && voice.boundBuffer() != nullptr) {
                voice.source().play();
            } else {
                release(voice, "end");
                continue;
            }
        }
        glm::vec3 position;
        if (!locate(voice, position)) {
            release(voice, "gone");
            continue;
        }
        if (voice.settings.anchor != 0) {
            // An anchor supplies only positions, so the velocity comes from the distance covered
            // since the last frame.
            if (voice.hasPrevious && step > 0.0f) voice.velocity = (position - voice.previousPosition) / step;
        } else {
            voice.velocity = voice.settings.velocity;
        }
        applyPlace(voice, position);
    }
    if (m_Paused) return;
    // Runs after the voices, so a sound that ended in this frame is already released when its
    // queue looks. The return above keeps the queues from advancing during a pause.
    for (auto& queue : soundQueues) queue->update(dt, *this);
}

} // namespace Engine::epriv
