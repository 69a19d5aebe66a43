#include "core/SoundQueue.h"

#include "core/SoundManager.h"

namespace Engine::epriv {

void SoundQueue::add(const sf::SoundBuffer& buffer, double delay, const VoiceSettings& settings) {
    m_Entries.push_back(Entry{&buffer, delay < 0.0 ? 0.0 : delay, settings});
}

void SoundQueue::update(double dt, SoundManager& manager) {
    if (m_Finished) return;
    if (m_Playing) {
        if (manager.isPlaying(m_Playing)) return;
        // It ended within the last frame; the next delay counts from there.
        m_Playing = VoiceId{};
        m_Waited = 0.0;
    }
    if (m_Done || m_Entries.empty()) {
        m_Finished = true;
        return;
    }
    m_Waited += dt;
    const Entry& entry = m_Entries[m_Next];
    if (m_Waited < entry.delay) return;
    m_Playing = manager.play(*entry.buffer, entry.settings);
    m_Waited = 0.0;
    if (++m_Next < m_Entries.size()) return;
    if (m_Loop) {
        m_Next = 0;
    } else {
        // The last entry still plays; the queue ends once it has.
        m_Next = m_Entries.size() - 1;
        m_Done = true;
        m_Finished = !m_Playing;
    }
}

void SoundQueue::stop(SoundManager& manager) {
    manager.stop(m_Playing);
    m_Playing = VoiceId{};
    m_Finished = true;
}

} // namespace Engine::epriv
