#pragma once
// PassState: the fixed-function state one draw of the frame needs (blending, depth, stencil,
// colour mask, face culling), as a plain value. A pass declares its state once beside its draw;
// `GLStateCache::apply` makes GL agree with it, issuing only the parts that differ from what the
// cache holds.
//
// The enums carry GL's own values (checked against the GL headers in PassState.cpp), so that
// this header does not pull in GL. No dependencies beyond the standard library.

#include <array>
#include <cstdint>

namespace Engine::epriv {

/// Blend factors (GL_ZERO, GL_ONE, GL_SRC_ALPHA, ...).
enum class BlendFactor : std::uint32_t {
    Zero = 0x0000,
    One = 0x0001,
    SrcColor = 0x0300,
    OneMinusSrcColor = 0x0301,
    SrcAlpha = 0x0302,
    OneMinusSrcAlpha = 0x0303,
    DstAlpha = 0x0304,
    OneMinusDstAlpha = 0x0305,
    DstColor = 0x0306,
    OneMinusDstColor = 0x0307,
};

/// Blend equations (GL_FUNC_ADD, ...).
enum class BlendEquation : std::uint32_t {
    Add = 0x8006,
    Min = 0x8007,
    Max = 0x8008,
    Subtract = 0x800A,
    ReverseSubtract = 0x800B,
};

/// Comparison functions of the depth and stencil tests (GL_NEVER ... GL_ALWAYS).
enum class CompareFunc : std::uint32_t {
    Never = 0x0200,
    Less = 0x0201,
    Equal = 0x0202,
    LessEqual = 0x0203,
    Greater = 0x0204,
    NotEqual = 0x0205,
    GreaterEqual = 0x0206,
    Always = 0x0207,
};

/// What the stencil test does to a stencil value (GL_KEEP, GL_INCR_WRAP, ...).
enum class StencilOp : std::uint32_t {
    Zero = 0x0000,
    Invert = 0x150A,
    Keep = 0x1E00,
    Replace = 0x1E01,
    Increment = 0x1E02,
    Decrement = 0x1E03,
    IncrementWrap = 0x8507,
    DecrementWrap = 0x8508,
};

/// Which faces are culled.
enum class CullMode : std::uint8_t { None, Back, Front };

/// Blending of the first draw buffer, the only one the frame blends; the other draw buffers are
/// left as they are. With blending off the function and equation are left as they are too.
struct BlendState {
    bool enabled = false;
    BlendFactor source = BlendFactor::One;
    BlendFactor destination = BlendFactor::Zero;
    BlendFactor sourceAlpha = BlendFactor::One;
    BlendFactor destinationAlpha = BlendFactor::Zero;
    BlendEquation equation = BlendEquation::Add;

    /// Blending on with one pair of factors for colour and alpha.
    [[nodiscard]] static constexpr BlendState on(BlendFactor src, BlendFactor dst,
                                                 BlendEquation eq = BlendEquation::Add) {
        return {true, src, dst, src, dst, eq};
    }
    /// Adds the fragment to the target: (One, One).
    [[nodiscard]] static constexpr BlendState additive() { return on(BlendFactor::One, BlendFactor::One); }
    /// Ordinary transparency: (SrcAlpha, OneMinusSrcAlpha).
    [[nodiscard]] static constexpr BlendState alpha() {
        return on(BlendFactor::SrcAlpha, BlendFactor::OneMinusSrcAlpha);
    }
    friend constexpr bool operator==(const BlendState&, const BlendState&) = default;
};

/// The depth test and depth writes. The function is set only while the test is on; the write
/// mask always (it limits depth clears as well).
struct DepthState {
    bool test = false;
    CompareFunc func = CompareFunc::LessEqual;
    bool write = false;
    friend constexpr bool operator==(const DepthState&, const DepthState&) = default;
};

/// The stencil test, for both faces. Function and operations are set only while the test is on;
/// the write mask always (it limits stencil clears as well).
struct StencilState {
    bool test = false;
    CompareFunc func = CompareFunc::Always;
    std::int32_t reference = 0;
    std::uint32_t readMask = 0xFFFFFFFFu;
    StencilOp stencilFail = StencilOp::Keep;
    StencilOp depthFail = StencilOp::Keep;
    StencilOp depthPass = StencilOp::Keep;
    std::uint32_t writeMask = 0xFFFFFFFFu;
    friend constexpr bool operator==(const StencilState&, const StencilState&) = default;
};

/// Everything fixed-function a pass draws with. The default value draws opaque, without depth
/// or stencil test, into every colour channel, back faces culled.
struct PassState {
    BlendState blend{};
    DepthState depth{};
    StencilState stencil{};
    std::array<bool, 4> colorMask{true, true, true, true};
    CullMode cull = CullMode::Back;
    friend constexpr bool operator==(const PassState&, const PassState&) = default;
};

} // namespace Engine::epriv
