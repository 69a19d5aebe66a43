#pragma once
// Sound: a sound file (WAV, Ogg Vorbis or FLAC) as a resource, registered with the resource
// manager (type 7) and reached through its handle. A decoded sound is read and decoded on the
// worker pool and handed to OpenAL on the main thread when the job's callback runs; a streamed
// one (music, ambience) is only checked, and read as it plays. Playing goes through the sound
// manager's voices (core/SoundManager.h).
//
// A file that is missing, empty, truncated or garbled gives one line naming it and a sound that
// plays silently (every play returns a null voice). With sound off, or without an output device,
// the file is not read at all. Main thread only but for the decoding job.

#include "core/SoundVoice.h"
#include "resources/EngineResource.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace sf {
class SoundBuffer;
}

namespace Engine {

enum class SoundLoading : std::uint8_t {
    Decoded,  ///< decoded whole into memory once: effects, short loops
    Streamed, ///< read from the file as it plays: music, long ambience
};

class Sound final : public EngineResource {
public:
    /// The samples of a decoded file, or why there are none.
    struct Decoded {
        std::vector<std::int16_t> samples;
        unsigned channels = 0;
        unsigned sampleRate = 0;
        std::string fault;
    };

    /**
     * @brief The sound of `file` (its name). Decoding starts on the worker pool when there is
     *        one, else at once; `ready()` tells when it has arrived.
     */
    explicit Sound(const std::string& file, SoundLoading loading = SoundLoading::Decoded);
    ~Sound() override;
    /// Prints "(Sound) : <name> - unloaded."; the samples stay until the sound is deleted.
    void unload() override;

    /**
     * @brief Plays the sound once or looping, as `settings` say (their name is set to the
     *        sound's). A stereo sound asked to be positional plays unplaced, and says so in one
     *        line the first time.
     * @return The play's id; null when the sound is not ready, sound is off or the budget said no.
     */
    epriv::VoiceId play(epriv::VoiceSettings settings = {});

    /// Reads the file again (at once, on this thread); playing voices of a decoded sound go on
    /// with the new samples (a looping one from its start). A streamed sound is checked again;
    /// its plays from then on read the new file. A file that cannot be read changes nothing.
    /// @return whether the new sound was taken; `reason` says why not.
    bool reloadFile(std::string& reason);

    [[nodiscard]] const std::string& fileName() const { return name(); }
    [[nodiscard]] SoundLoading loading() const { return m_Loading; }
    /// Decoded and handed to OpenAL (decoded), or checked (streamed); false for a bad file.
    [[nodiscard]] bool ready() const { return m_Ready; }
    /// Why the file could not be used; empty when it could (or has not been looked at yet).
    [[nodiscard]] const std::string& fault() const { return m_Fault; }
    [[nodiscard]] unsigned channelCount() const { return m_Channels; }
    [[nodiscard]] unsigned sampleRate() const { return m_SampleRate; }
    /// The decoded samples' buffer; null for a streamed sound or while sound is off.
    [[nodiscard]] const sf::SoundBuffer* buffer() const { return m_Buffer.get(); }

    /// Reads and checks `file`, and decodes it unless `checkOnly`. Any thread.
    [[nodiscard]] static Decoded decodeFile(const std::string& file, bool checkOnly);

private:
    /// Takes what decodeFile gave: the samples go to the buffer; a fault prints its line.
    bool take(Decoded decoded, bool reloading, std::string* reason);

    SoundLoading m_Loading;
    std::unique_ptr<sf::SoundBuffer> m_Buffer;
    bool m_Ready = false;
    bool m_StereoReported = false;
    unsigned m_Channels = 0;
    unsigned m_SampleRate = 0;
    std::string m_Fault;
};

} // namespace Engine
