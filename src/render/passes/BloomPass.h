#pragma once
<<<<<<< HEAD
// Bloom (BloomChainPass): the part of the exposed light above a soft threshold, filtered down a
// chain of levels from a quarter of the window's size and back up, in the chain's own targets.
// The final pass adds the first level (FrameTexture::Bloom) to the image.
=======
// Bloom: the part of the linear light above a threshold (by the colour pipeline's curve) into the
// rgb of `Bloom` at half size, then a separable blur that ping-pongs between the rgb of `Bloom` and `GodRays` (the god-ray
// colour there was consumed by the tone mapping). The final pass adds it to the image.

#include "render/passes/PassDeclaration.h"
>>>>>>> main

namespace Engine::epriv {

struct FrameContext;

struct BloomPass {
    /// The chain, when lighting is on (otherwise the lighting target holds no light of this
    /// frame, and the frame has no bloom).
    static void draw(FrameContext& frame);
};

} // namespace Engine::epriv
