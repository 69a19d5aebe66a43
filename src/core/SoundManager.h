#pragma once
// SoundManager: owns the playing sounds and sound queues and advances them once per frame.
// The engine plays no sound yet, so both lists stay empty; the phase is still timed.

#include <memory>
#include <vector>

namespace Engine::epriv {

/// Something that plays over time and is advanced by the sound phase of the frame.
class SoundSource {
public:
    virtual ~SoundSource() = default;
    virtual void update(double dt) = 0;
};

class SoundManager final {
public:
    SoundManager();
    ~SoundManager();
    SoundManager(const SoundManager&) = delete;
    SoundManager& operator=(const SoundManager&) = delete;

    void update(double dt);

    std::vector<std::unique_ptr<SoundSource>> sounds;
    std::vector<std::unique_ptr<SoundSource>> soundQueues;
};

} // namespace Engine::epriv
