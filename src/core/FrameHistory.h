#pragma once
// FrameHistory: the times of the last CAPACITY frames, each with the render scale it was drawn
// at, oldest first: what the timing report draws as bars. A fixed ring, so that recording a
// frame never allocates. Main thread only.

#include <array>
#include <cstddef>

namespace Engine::epriv {

class FrameHistory final {
public:
    static constexpr std::size_t CAPACITY = 120;

    struct Frame {
        float milliseconds = 0.0f;
        float renderScale = 1.0f;
    };

    /// Adds the frame just finished; the oldest drops out once CAPACITY frames are held.
    void record(float milliseconds, float renderScale);

    /// Frames held, at most CAPACITY.
    [[nodiscard]] std::size_t size() const { return m_Count; }
    [[nodiscard]] bool empty() const { return m_Count == 0; }
    /// Frame `i`, 0 the oldest held, size() - 1 the latest.
    [[nodiscard]] const Frame& operator[](std::size_t i) const;
    /// The longest time held (0 when empty).
    [[nodiscard]] float maxMilliseconds() const;

private:
    std::array<Frame, CAPACITY> m_Frames{};
    std::size_t m_Next = 0;
    std::size_t m_Count = 0;
};

} // namespace Engine::epriv
