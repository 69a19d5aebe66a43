#pragma once
// PassDeclaration: what one pass of the frame reads, where it draws and with which fixed-function
// state, written as data at the top of the pass. The frame runs a pass by beginning it from its
// declaration (`beginPass`: target, state, clears, viewport), binding its program, binding its
// declared inputs (`bindPassInputs`) and drawing; nothing a pass needs is left to an earlier one.
//
// Inputs and targets name G-buffer targets, the frame's images (which target holds the current
// image depends on the frame's settings, see FrameImages) or the renderer's own textures; the
// frame context resolves them. Main thread only, during the frame.

#include "gl/PassState.h"
#include "render/GBuffer.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace Engine::epriv {

struct FrameContext;
struct PassSize;

/// The roles the G-buffer's colour targets take in the second half of the frame.
enum class FrameImage : std::uint8_t {
    Current,    ///< the image being finished (what anti-aliasing reads)
    Spare,      ///< a full-size target whose content the frame no longer needs
    ToneMapped, ///< the tone-mapped image (what the final pass composes)
};

/// Textures of the renderer's and the scene's that passes read besides the G-buffer.
enum class FrameTexture : std::uint8_t {
    SSAONoise,      ///< the SSAO rotation noise (2D)
    SMAAArea,       ///< SMAA's area lookup (2D)
    SMAASearch,     ///< SMAA's search lookup (2D)
    BRDFLookup,     ///< the split-sum BRDF table (2D), rendered on first use
    SkyEnvironment, ///< the sky's environment cube map
    SkyIrradiance,  ///< the sky's irradiance cube map (black 2D texture without one)
    SkyPrefilter,   ///< the sky's prefiltered cube map (black 2D texture without one)
    Occlusion,      ///< this frame's ambient occlusion in alpha: `Misc` after the occlusion pass,
                    ///< else `Bloom`, whose alpha the frame cleared
    Bloom,          ///< this frame's bloom (the chain's first level); `Bloom`, cleared, without one
};

/// One texture a pass reads: on which texture unit, through which sampler uniform, from where.
struct PassInput {
    enum class Source : std::uint8_t {
        Target,  ///< the G-buffer target `target`
        Image,   ///< the G-buffer target that holds frame image `image`
        Texture, ///< the texture `texture`
        Owned,   ///< a texture the pass makes and binds itself (its unit and sampler reserved here)
    };
    std::uint32_t unit = 0;
    const char* sampler = "";
    Source source = Source::Target;
    GBufferType target = GBufferType::Diffuse;
    FrameImage image = FrameImage::Current;
    FrameTexture texture = FrameTexture::SSAONoise;

    [[nodiscard]] static constexpr PassInput of(std::uint32_t unit, GBufferType target, const char* sampler) {
        return {unit, sampler, Source::Target, target, FrameImage::Current, FrameTexture::SSAONoise};
    }
    [[nodiscard]] static constexpr PassInput of(std::uint32_t unit, FrameImage image, const char* sampler) {
        return {unit, sampler, Source::Image, GBufferType::Diffuse, image, FrameTexture::SSAONoise};
    }
    [[nodiscard]] static constexpr PassInput of(std::uint32_t unit, FrameTexture texture, const char* sampler) {
        return {unit, sampler, Source::Texture, GBufferType::Diffuse, FrameImage::Current, texture};
    }
    [[nodiscard]] static constexpr PassInput owned(std::uint32_t unit, const char* sampler) {
        return {unit, sampler, Source::Owned, GBufferType::Diffuse, FrameImage::Current, FrameTexture::SSAONoise};
    }
};

/// A pass's inputs, a short fixed list.
class PassInputs {
public:
    static constexpr std::size_t CAPACITY = 8;
    constexpr PassInputs() = default;
    constexpr PassInputs(std::initializer_list<PassInput> inputs) {
        for (const PassInput& input : inputs)
            if (m_Count < CAPACITY) m_Inputs[m_Count++] = input;
    }
    [[nodiscard]] constexpr const PassInput* begin() const { return m_Inputs.data(); }
    [[nodiscard]] constexpr const PassInput* end() const { return m_Inputs.data() + m_Count; }
    [[nodiscard]] constexpr std::size_t size() const { return m_Count; }
    [[nodiscard]] constexpr bool empty() const { return m_Count == 0; }
    /// These inputs and `input` after them.
    [[nodiscard]] constexpr PassInputs with(const PassInput& input) const {
        PassInputs more = *this;
        if (more.m_Count < CAPACITY) more.m_Inputs[more.m_Count++] = input;
        return more;
    }

private:
    std::array<PassInput, CAPACITY> m_Inputs{};
    std::size_t m_Count = 0;
};

/// Where a pass draws.
struct PassTarget {
    enum class Framebuffer : std::uint8_t {
        Main,   ///< the G-buffer's full-size framebuffer, into `buffers`
        Small,  ///< the G-buffer's half-size framebuffer, into `buffers`
        Output, ///< the frame's own target (the window, or the framebuffer a render was given)
        Bound,  ///< whatever the frame bound last (passes drawn over the finished image)
    };
    /// One draw buffer: a G-buffer target, or the target holding a frame image.
    struct Buffer {
        bool isImage = false;
        GBufferType target = GBufferType::Diffuse;
        FrameImage image = FrameImage::Current;
        [[nodiscard]] static constexpr Buffer of(GBufferType t) { return {false, t, FrameImage::Current}; }
        [[nodiscard]] static constexpr Buffer of(FrameImage i) { return {true, GBufferType::Diffuse, i}; }
    };

    Framebuffer framebuffer = Framebuffer::Bound;
    /// The draw buffers, in order; none on the main framebuffer leaves its draw buffers as they
    /// are (a pass that writes only the stencil).
    std::array<Buffer, 3> buffers{};
    std::size_t bufferCount = 0;

    [[nodiscard]] static constexpr PassTarget main(std::initializer_list<Buffer> list) { return make(Framebuffer::Main, list); }
    [[nodiscard]] static constexpr PassTarget small(std::initializer_list<Buffer> list) { return make(Framebuffer::Small, list); }
    [[nodiscard]] static constexpr PassTarget output() { return {Framebuffer::Output, {}, 0}; }
    [[nodiscard]] static constexpr PassTarget bound() { return {Framebuffer::Bound, {}, 0}; }

private:
    [[nodiscard]] static constexpr PassTarget make(Framebuffer framebuffer, std::initializer_list<Buffer> list) {
        PassTarget t{framebuffer, {}, 0};
        for (const Buffer& b : list)
            if (t.bufferCount < t.buffers.size()) t.buffers[t.bufferCount++] = b;
        return t;
    }
};

/// The viewport a pass draws with.
enum class PassViewport : std::uint8_t {
    Full,   ///< the frame's size
    Half,   ///< the small framebuffer's size: each side halved, truncated (PassSize::half)
    Target, ///< the size its framebuffer sets when bound (left as it is on the frame's target)
    /// The frame's target's size, which is larger than the frame's under a render scale below 1:
    /// a pass drawn so reads the frame's images through texture coordinates and upscales them.
    Output,
};

/// The two halves of a separable blur.
enum class BlurDirection : std::uint8_t { Horizontal, Vertical };

/// What a pass clears after its target is bound and its state applied (so that the state's
/// colour, depth and stencil write masks limit the clear).
enum PassClear : std::uint8_t {
    ClearNothing = 0,
    ClearColor = 1,
    ClearDepth = 2,
    ClearStencil = 4,
};

/// Colour masks by the channels they write.
inline constexpr std::array<bool, 4> CHANNELS_RGBA{true, true, true, true};
inline constexpr std::array<bool, 4> CHANNELS_RGB{true, true, true, false};
inline constexpr std::array<bool, 4> CHANNELS_A{false, false, false, true};
inline constexpr std::array<bool, 4> CHANNELS_NONE{false, false, false, false};

/// The state of a full-screen pass: `blend` (none by default), no depth or stencil test, no
/// depth writes, into `channels`, back faces culled.
[[nodiscard]] constexpr PassState screenState(const std::array<bool, 4>& channels, BlendState blend = {}) {
    PassState state;
    state.blend = blend;
    state.colorMask = channels;
    return state;
}

/// Everything a pass declares besides its draw.
struct PassDeclaration {
    const char* name = "";
    PassInputs inputs{};
    PassTarget target{};
    PassViewport viewport = PassViewport::Target;
    PassState state{};
    std::uint8_t clear = ClearNothing;
};

/// The size a pass of `viewport` draws at in `frame` (the frame's for `Target`).
[[nodiscard]] PassSize viewportSize(const FrameContext& frame, PassViewport viewport);

/**
 * @brief Begins a pass: binds its target (selecting its draw buffers), applies its state through
 * the state cache, clears what it clears and sets its viewport. Inputs are bound separately,
 * once the pass's program is bound (`bindPassInputs`).
 */
void beginPass(FrameContext& frame, const PassDeclaration& pass);

/// Binds each declared input on its unit and points its sampler uniform of the current program
/// at that unit; an `Owned` input only gets its sampler set.
void bindPassInputs(FrameContext& frame, const PassInputs& inputs);

} // namespace Engine::epriv
