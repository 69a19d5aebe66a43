/*
 * Wraps one SFML source, either a buffer-bound sound or a file stream, chosen at construction;
 * calls go to whichever exists.
 */
#include "core/SoundVoice.h"

#include <SFML/Audio/SoundBuffer.hpp>

namespace Engine::epriv {

SoundVoice::SoundVoice(bool streamed) {
    if (streamed)
        m_Music = std::make_unique<sf::Music>();
    else
        m_Sound = std::make_unique<sf::Sound>();
}

SoundVoice::~SoundVoice() = default;

sf::SoundSource& SoundVoice::source() {
    if (m_Music) return *m_Music;
    return *m_Sound;
}

void SoundVoice::bind(const sf::SoundBuffer& buffer) {
    if (!m_Sound) return;
    // SFML detaches a sound when its buffer is destroyed, so the address alone could match a new
    // buffer placed there.
    if (m_Buffer == &buffer && m_Sound->getBuffer() == &buffer) return;
    m_Sound->setBuffer(buffer);
    m_Buffer = &buffer;
}

bool SoundVoice::open(const std::string& file) { return m_Music && m_Music->openFromFile(file); }

void SoundVoice::setLoop(bool loop) {
    if (m_Music) m_Music->setLoop(loop);
    if (m_Sound) m_Sound->setLoop(loop);
}

unsigned SoundVoice::channelCount() const {
    if (m_Music) return m_Music->getChannelCount();
    // A pooled voice with no buffer reports 0, so bind first.
    if (m_Sound && m_Sound->getBuffer() != nullptr) return m_Sound->getBuffer()->getChannelCount();
    return 0;
}

} // namespace Engine::epriv
