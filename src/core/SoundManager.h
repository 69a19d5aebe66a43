#pragma once
// SoundManager: owns the playing sounds and the sound queues and advances them in the sound phase
// of every frame. Sounds play through SFML's audio module over OpenAL Soft.
//
// - Voices are pooled: `sounds` holds a fixed number of voices (the budget) made at construction,
//   followed by a few streamed voices; a play takes a free voice, and when none is free it steals
//   the quietest one of no higher priority, or is refused when every voice is louder. A play
//   takes no heap block once its voice has played the same buffer before.
// - Placed voices (mono sounds asked to be positional) are heard from the listener, which the
//   engine puts at the active camera every frame; their volume falls with distance (minimum
//   distance, roll-off) and their pitch moves by the Doppler rule (SoundMath.h), from the
//   velocities the manager measures from the motion of the listener and of each voice's anchor.
// - Master, music and effects volumes, mute, and pause: pausing holds every voice and queue, and
//   resuming continues them where they stopped.
// - Without an output device, or when sound is switched off, no SFML audio object is ever made
//   (the first would open the device), one line says so (no device), and every call does nothing.
//
// Main thread only.

#include "core/SoundQueue.h"
#include "core/SoundVoice.h"

#include <glm/vec3.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace sf {
class SoundBuffer;
}

namespace Engine::epriv {

/// How the sound system starts.
struct SoundOptions {
    bool enabled = true;        ///< false: sound is off, every call does nothing (--no-sound)
    float masterVolume = 1.0f;  ///< 0 to 1 (--volume=0..100)
    std::size_t voiceBudget = 32; ///< pooled voices, all playing at most
    std::size_t streamBudget = 4; ///< streamed voices
};

class SoundManager final {
public:
    /// Finds the audio device (unless `options` switch sound off) and makes the voices.
    explicit SoundManager(const SoundOptions& options = {});
    /// Stops and deletes every voice and queue.
    ~SoundManager();
    SoundManager(const SoundManager&) = delete; // published through Core::soundManager
    SoundManager& operator=(const SoundManager&) = delete;

    /// Whether sounds are heard at all: sound is on and an output device was found.
    [[nodiscard]] bool enabled() const { return m_Enabled; }

    // Playing -------------------------------------------------------------------------------
    /**
     * @brief Plays `buffer` on a pooled voice.
     * @return The play's id; null when sound is off or the budget is full of louder voices.
     * @warning `buffer` must outlive the play (a Sound resource's buffer does).
     */
    VoiceId play(const sf::SoundBuffer& buffer, const VoiceSettings& settings);
    /// Streams `file` (read as it plays, not decoded whole) on a streamed voice; null when sound
    /// is off, every streamed voice is busy, or SFML cannot open the file.
    VoiceId playStream(const std::string& file, const VoiceSettings& settings);
    /// Ends the play; its voice is free at once.
    void stop(VoiceId id);
    /// Whether the play is still on (playing, or held by the pause).
    [[nodiscard]] bool isPlaying(VoiceId id) const;
    /// Moves an unanchored voice; its velocity stays what its settings say.
    void setPosition(VoiceId id, const glm::vec3& position, const glm::vec3& velocity = glm::vec3(0.0f));
    void setVolume(VoiceId id, float volume);
    /// The pitch factor the Doppler rule gave the voice in the last sound phase (1 when unplaced).
    [[nodiscard]] float dopplerFactor(VoiceId id) const;
    /// The voice's last estimate of how loud it is heard, 0 to 1 (for the budget).
    [[nodiscard]] float audibility(VoiceId id) const;
    /// Stops every voice and every queue.
    void stopAll();

    /// A new queue, advanced in every sound phase from now on; the manager owns it.
    SoundQueue& addQueue(bool loop = false);
    /// Stops and deletes `queue`.
    void removeQueue(const SoundQueue& queue);

    // The listener ----------------------------------------------------------------------------
    /// Where the listener is and how it is turned; the engine sets it from the active camera
    /// before each sound phase. Its velocity is measured from its motion between phases.
    void setListener(const glm::vec3& position, const glm::vec3& forward, const glm::vec3& up);
    [[nodiscard]] const glm::vec3& listenerPosition() const { return m_ListenerPosition; }
    [[nodiscard]] const glm::vec3& listenerVelocity() const { return m_ListenerVelocity; }
    /// In world units per second; 343 by default (a unit as a metre).
    void setSpeedOfSound(float unitsPerSecond) { m_SpeedOfSound = unitsPerSecond; }
    [[nodiscard]] float speedOfSound() const { return m_SpeedOfSound; }
    /// Gives the position of an anchor (`VoiceSettings::anchor`), false when it is gone.
    using AnchorResolver = std::function<bool(std::uint32_t anchor, glm::vec3& position)>;
    void setAnchorResolver(AnchorResolver resolver) { m_Resolve = std::move(resolver); }

    // Volumes and pause -----------------------------------------------------------------------
    void setMasterVolume(float volume);
    [[nodiscard]] float masterVolume() const { return m_MasterVolume; }
    void setMusicVolume(float volume);
    [[nodiscard]] float musicVolume() const { return m_MusicVolume; }
    void setEffectsVolume(float volume);
    [[nodiscard]] float effectsVolume() const { return m_EffectsVolume; }
    /// Silences everything while set; the volumes are kept.
    void setMuted(bool muted);
    [[nodiscard]] bool muted() const { return m_Muted; }
    /// Holds every voice and queue while set; clearing it continues them.
    void setPaused(bool paused);
    [[nodiscard]] bool paused() const { return m_Paused; }

    /// One line per play started and ended ("0.512 start whoosh.wav 3", seconds since the device
    /// opened); null stops it. The stream must outlive the manager or be reset first.
    void setLog(std::ostream* log) { m_Log = log; }

    /// The sound phase: follows anchors and the listener, applies Doppler, frees ended voices,
    /// advances the queues (not while paused).
    void update(double dt);

    [[nodiscard]] std::size_t voiceBudget() const { return m_PoolSize; }
    /// Pooled and streamed voices in use.
    [[nodiscard]] std::size_t playingCount() const;

    /// The voices: the pool (`voiceBudget()` of them), then the streamed ones.
    std::vector<SoundVoice> sounds;
    std::vector<std::unique_ptr<SoundQueue>> soundQueues;

private:
    [[nodiscard]] SoundVoice* voiceOf(VoiceId id);
    [[nodiscard]] const SoundVoice* voiceOf(VoiceId id) const;
    [[nodiscard]] VoiceId idOf(std::size_t slot) const;
    /// The pooled voice a play of `buffer` heard as `audibility` at `priority` takes, or null.
    [[nodiscard]] SoundVoice* takeVoice(const sf::SoundBuffer& buffer, float audibility, std::int32_t priority);
    VoiceId start(SoundVoice& voice, const VoiceSettings& settings);
    void release(SoundVoice& voice, const char* why);
    /// Where the voice is now (its anchor's or its settings' place); false when the anchor is gone.
    bool locate(SoundVoice& voice, glm::vec3& position) const;
    void applyVolume(SoundVoice& voice) const;
    void applyPlace(SoundVoice& voice, const glm::vec3& position);
    [[nodiscard]] float categoryVolume(SoundCategory category) const;
    [[nodiscard]] float estimateAudibility(const VoiceSettings& settings, bool placed, const glm::vec3& position) const;
    void applyGlobalVolume() const;
    void log(const char* what, const SoundVoice& voice) const;

    bool m_Enabled = false;
    std::size_t m_PoolSize = 0;
    float m_MasterVolume = 1.0f;
    float m_MusicVolume = 1.0f;
    float m_EffectsVolume = 1.0f;
    bool m_Muted = false;
    bool m_Paused = false;
    float m_SpeedOfSound;
    glm::vec3 m_ListenerPosition{0.0f};
    glm::vec3 m_ListenerVelocity{0.0f};
    glm::vec3 m_ListenerPrevious{0.0f};
    bool m_ListenerMoved = false; ///< set since the last sound phase
    bool m_ListenerKnown = false;
    AnchorResolver m_Resolve;
    std::ostream* m_Log = nullptr;
    std::chrono::steady_clock::time_point m_Opened;
};

} // namespace Engine::epriv
