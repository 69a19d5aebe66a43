#pragma once
// SoundQueue: sounds played one after another, each after a delay of its own that starts when the
// one before it has ended (the first one's when the queue starts), once through or looping. The
// sound manager advances every queue in its sound phase, on the game's time: while the game is
// paused the queue waits with it. Main thread only.

#include "core/SoundVoice.h"

#include <cstddef>
#include <vector>

namespace sf {
class SoundBuffer;
}

namespace Engine::epriv {

class SoundManager;

class SoundQueue {
public:
    struct Entry {
        const sf::SoundBuffer* buffer = nullptr;
        double delay = 0.0; ///< seconds of silence before it
        VoiceSettings settings;
    };

    explicit SoundQueue(bool loop = false) : m_Loop(loop) {}

    /// Adds a sound at the end; `delay` seconds pass before it starts.
    void add(const sf::SoundBuffer& buffer, double delay, const VoiceSettings& settings = {});
    /// Advances the queue by `dt` seconds: starts the next entry when the one playing has ended
    /// and its delay has passed.
    void update(double dt, SoundManager& manager);
    /// Stops the entry playing and makes the queue finished.
    void stop(SoundManager& manager);

    /// Played through and not looping (or stopped); the manager then drops it.
    [[nodiscard]] bool finished() const { return m_Finished; }
    [[nodiscard]] bool loop() const { return m_Loop; }
    /// The index of the entry playing or waiting for its delay.
    [[nodiscard]] std::size_t position() const { return m_Next; }
    [[nodiscard]] VoiceId playing() const { return m_Playing; }
    [[nodiscard]] const std::vector<Entry>& entries() const { return m_Entries; }

private:
    std::vector<Entry> m_Entries;
    bool m_Loop = false;
    bool m_Finished = false;
    bool m_Done = false;      ///< the last entry has started
    std::size_t m_Next = 0;   ///< the entry to start next
    double m_Waited = 0.0;    ///< seconds waited for it
    VoiceId m_Playing;        ///< the entry playing now
};

} // namespace Engine::epriv
