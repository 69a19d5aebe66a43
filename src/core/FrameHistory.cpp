#include "core/FrameHistory.h"

#include <algorithm>

namespace Engine::epriv {

void FrameHistory::record(float milliseconds, float renderScale) {
    m_Frames[m_Next] = Frame{milliseconds, renderScale};
    m_Next = (m_Next + 1) % CAPACITY;
    m_Count = std::min(m_Count + 1, CAPACITY);
}

const FrameHistory::Frame& FrameHistory::operator[](std::size_t i) const {
    // The oldest held sits where the next frame goes once the ring is full.
    const std::size_t oldest = m_Count < CAPACITY ? 0 : m_Next;
    return m_Frames[(oldest + i) % CAPACITY];
}

float FrameHistory::maxMilliseconds() const {
    float longest = 0.0f;
    for (std::size_t i = 0; i < m_Count; ++i) longest = std::max(longest, m_Frames[i].milliseconds);
    return longest;
}

} // namespace Engine::epriv
