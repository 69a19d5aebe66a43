#pragma once
// SoundVoice: one play of a sound. The sound manager keeps a fixed pool of voices, each owning one
// OpenAL source through SFML (an sf::Sound), plus a few streamed voices (an sf::Music each) for
// music and ambience; a play takes a free voice of the pool, so a steady frame that plays sounds
// takes no heap block. VoiceSettings say how the play sounds; VoiceId names it afterwards.
//
// Depends on SFML's audio module; creating a voice opens the audio device, so the manager makes
// voices only when an output device exists. Main thread only.

#include <SFML/Audio/Music.hpp>
#include <SFML/Audio/Sound.hpp>

#include <glm/vec3.hpp>

#include <cstdint>
#include <memory>
#include <string>

namespace sf {
class SoundBuffer;
}

namespace Engine::epriv {

/// Which of the manager's volumes a voice follows (besides the master volume).
enum class SoundCategory : std::uint8_t { Effects, Music };

/// The name of one play: the voice's slot and the slot's generation at the play. A play that
/// has ended, or was stolen, leaves its id stale; every call with a stale or null id does nothing.
struct VoiceId {
    std::uint32_t value = 0;

    [[nodiscard]] constexpr std::uint32_t slot() const { return (value & 0xFFFFu) - 1u; }
    [[nodiscard]] constexpr std::uint32_t generation() const { return value >> 16; }
    [[nodiscard]] constexpr bool null() const { return value == 0; }
    constexpr explicit operator bool() const { return value != 0; }
    friend constexpr bool operator==(VoiceId a, VoiceId b) = default;
};

/// How one play of a sound sounds.
struct VoiceSettings {
    float volume = 1.0f;   ///< 0 to 1, times the category's and the master volume
    float pitch = 1.0f;    ///< playback speed factor; a placed voice's Doppler factor multiplies it
    bool loop = false;
    /// Placed in the world at `position` (mono sounds only: a stereo one plays unplaced).
    bool positional = false;
    glm::vec3 position{0.0f};
    /// Used while the voice follows no anchor; an anchored voice's velocity comes from its motion.
    glm::vec3 velocity{0.0f};
    float minDistance = 1.0f; ///< full volume within this distance
    float rollOff = 1.0f;     ///< how fast the volume falls beyond it (0: not at all)
    /// Non-zero: the voice follows this anchor (a game object's entity) every sound phase, and
    /// ends when the anchor is gone.
    std::uint32_t anchor = 0;
    SoundCategory category = SoundCategory::Effects;
    /// A voice is stolen only by a play of at least its priority; among those, the quietest first.
    std::int32_t priority = 0;
    /// What the sound log and messages call the sound; the manager keeps the pointer, so it must
    /// outlive the play (a resource's name does).
    const std::string* name = nullptr;
};

class SoundVoice {
public:
    /// A pooled voice (`streamed` false) or a streamed one.
    explicit SoundVoice(bool streamed);
    ~SoundVoice();
    SoundVoice(SoundVoice&&) noexcept = default;
    SoundVoice& operator=(SoundVoice&&) noexcept = default;
    SoundVoice(const SoundVoice&) = delete; // owns an OpenAL source
    SoundVoice& operator=(const SoundVoice&) = delete;

    /// The source to set: the pooled sound or the stream.
    [[nodiscard]] sf::SoundSource& source();
    [[nodiscard]] bool streamed() const { return m_Music != nullptr; }
    /// Binds `buffer` unless bound already (binding takes a heap block inside SFML, so a voice
    /// stays bound after it ends and is preferred for the next play of the same buffer).
    void bind(const sf::SoundBuffer& buffer);
    [[nodiscard]] const sf::SoundBuffer* boundBuffer() const { return m_Buffer; }
    /// Opens `file` for streaming; false when SFML cannot read it.
    bool open(const std::string& file);
    void setLoop(bool loop);
    /// Channels of what the voice plays.
    [[nodiscard]] unsigned channelCount() const;

    VoiceSettings settings;
    std::uint16_t generation = 1;
    bool active = false;   ///< a play is using the voice
    bool held = false;     ///< paused by the game; resumed with it
    bool placed = false;   ///< positional and mono
    bool hasPrevious = false;
    glm::vec3 previousPosition{0.0f};
    glm::vec3 velocity{0.0f};
    float audibility = 0.0f; ///< the last estimate of how loud it is heard, 0 to 1

private:
    std::unique_ptr<sf::Sound> m_Sound;
    std::unique_ptr<sf::Music> m_Music;
    const sf::SoundBuffer* m_Buffer = nullptr;
};

} // namespace Engine::epriv
