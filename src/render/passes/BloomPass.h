#pragma once
// Bloom (BloomChainPass): the part of the exposed light above a soft threshold, filtered down a
// chain of levels from a quarter of the window's size and back up, in the chain's own targets.
// The final pass adds the first level (FrameTexture::Bloom) to the image.

namespace Engine::epriv {

struct FrameContext;

struct BloomPass {
    /// The chain, when lighting is on (otherwise the lighting target holds no light of this
    /// frame, and the frame has no bloom).
    static void draw(FrameContext& frame);
};

} // namespace Engine::epriv
