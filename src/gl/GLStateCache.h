#pragma once
// GLStateCache: the OpenGL state the engine sets, remembered so that a change is issued to GL
// only when the requested value differs from the current one. Owned by the RenderManager; every
// bind, enable/disable, viewport, clear-colour, colour-mask, blending, depth, stencil, face-culling
// and program change of the engine goes through it. A pass hands its whole fixed-function state
// over at once as a PassState (`apply`).
//
// Values are either known (the cache holds what GL holds) or unknown after `invalidate()` (a new
// context, or GL state changed behind the cache's back); an unknown value is always re-issued.
//
// Names and enums are plain 32-bit integers here so that this header does not pull in GL.
// Main thread only; a context must be current for every call that may reach GL.

#include "gl/GLExtensions.h"

#include <array>
#include <cstdint>

namespace Engine::epriv {

class GLProgram;
struct PassState;

/// Indices of the capability table. Entry 9 stands for blending on every draw buffer, which is
/// entries 10 to 25 (`BlendDrawBuffer0 + i` for draw buffer i).
enum class GLCapability : std::uint32_t {
    Texture1D = 0,
    Texture2D = 1,
    Texture3D = 2,
    CullFace = 3,
    AlphaTest = 4,
    DepthTest = 5,
    DepthClamp = 6,
    StencilTest = 7,
    TextureCubeMapSeamless = 8,
    Blend = 9,
    BlendDrawBuffer0 = 10,
    DepthMask = 26,
    Dither = 27,
    ScissorTest = 28,
};

class GLStateCache final {
public:
    static constexpr std::uint32_t CAPABILITY_COUNT = 29;
    static constexpr std::uint32_t DRAW_BUFFER_COUNT = 16;
    /// Texture units whose bindings are cached; binds on higher units are always issued.
    static constexpr std::uint32_t CACHED_TEXTURE_UNITS = 32;

    GLStateCache();
    GLStateCache(const GLStateCache&) = delete; // describes the one current context
    GLStateCache& operator=(const GLStateCache&) = delete;

    /// The cache of the window's context, published by the render manager that owns it for as
    /// long as it lives (null before and after). Resources and the other layers below the
    /// renderer bind through it; without one they call GL directly.
    [[nodiscard]] static GLStateCache* current() { return s_Current; }
    static void setCurrent(GLStateCache* cache) { s_Current = cache; }

    // Context ----------------------------------------------------------------------------------
    /// A new context is current (window creation or re-creation). Forgets every bound name,
    /// re-applies the remembered settings (capability table, clear colour, colour mask, depth
    /// function, culled face, blend function and equation, stencil function, operations and
    /// mask) to the new context and sets the viewport to the window.
    void onContextCreated(int width, int height);
    /// The context's extensions, largest anisotropy and renderer name, read by
    /// `onContextCreated` (or at the first call before it).
    [[nodiscard]] const GLContextFacts& contextFacts();
    /// Marks every cached value unknown, so that the next request of each is issued to GL.
    /// The capability table keeps its flags; `reapplyCapabilities` makes GL agree with them.
    void invalidate();
    /// Issues, for every capability, its enable action when its flag is set, else its disable
    /// action.
    void reapplyCapabilities();

    // Vertex arrays ----------------------------------------------------------------------------
    /// Binds vertex array `vao` unless it is bound. @return true when GL was called.
    bool bindVertexArray(std::uint32_t vao);
    /// The bound vertex array; `UNKNOWN` when not known.
    [[nodiscard]] std::uint32_t vertexArray() const { return m_VertexArray; }
    /// Unbinds (binds 0) only if the cache holds a non-zero vertex array.
    void unbindVertexArray();
    /// glDeleteVertexArrays, the cache follows (a deleted bound array reverts to 0); zeroes `vao`.
    void deleteVertexArray(std::uint32_t& vao);

    // Buffers ----------------------------------------------------------------------------------
    /// Binds `buffer` to `target` unless it is bound there. GL_ELEMENT_ARRAY_BUFFER belongs to
    /// the bound vertex array and is always issued.
    void bindBuffer(std::uint32_t target, std::uint32_t buffer);
    /// glBindBufferBase; also updates the generic binding of `target`, as GL does.
    void bindBufferBase(std::uint32_t target, std::uint32_t index, std::uint32_t buffer);
    [[nodiscard]] std::uint32_t boundBuffer(std::uint32_t target) const;
    /// glDeleteBuffers, clearing the cached bindings of that name; zeroes `buffer`.
    void deleteBuffer(std::uint32_t& buffer);

    // Framebuffers -----------------------------------------------------------------------------
    /// Binds `fbo` to both the read and the draw target (GL_FRAMEBUFFER) unless both hold it.
    void bindFramebuffer(std::uint32_t fbo);
    void bindReadFramebuffer(std::uint32_t fbo);
    void bindDrawFramebuffer(std::uint32_t fbo);
    void bindRenderbuffer(std::uint32_t rbo);
    [[nodiscard]] std::uint32_t readFramebuffer() const { return m_ReadFramebuffer; }
    [[nodiscard]] std::uint32_t drawFramebuffer() const { return m_DrawFramebuffer; }
    [[nodiscard]] std::uint32_t renderbuffer() const { return m_Renderbuffer; }
    /// glDeleteFramebuffers; targets that held it revert to 0; zeroes `fbo`.
    void deleteFramebuffer(std::uint32_t& fbo);
    void deleteRenderbuffer(std::uint32_t& rbo);

    // Textures ---------------------------------------------------------------------------------
    /// Selects texture unit `unit` (0-based; GL_TEXTURE0 + unit) unless it is active.
    void setActiveTexture(std::uint32_t unit);
    [[nodiscard]] std::uint32_t activeTexture() const { return m_ActiveUnit; }
    /// Binds `texture` to `target` on the active unit unless it is bound there.
    void bindTexture(std::uint32_t target, std::uint32_t texture);
    /// Selects `unit`, then binds `texture` to `target` on it.
    void bindTextureUnit(std::uint32_t unit, std::uint32_t target, std::uint32_t texture);
    /// The texture bound to `target` on `unit`; `UNKNOWN` when not known or not cached.
    [[nodiscard]] std::uint32_t boundTexture(std::uint32_t unit, std::uint32_t target) const;
    /// Generates a texture name, binds it to `target` on the active unit and returns it.
    std::uint32_t genAndBindTexture(std::uint32_t target);
    /// glDeleteTextures; every unit and target that held it reverts to 0; zeroes `texture`.
    void deleteTexture(std::uint32_t& texture);

    // Programs ---------------------------------------------------------------------------------
    /// glUseProgram unless `program` is current. A raw name has no uniform cache: afterwards no
    /// GLProgram is current.
    void useProgram(std::uint32_t program);
    /// Makes `program` current, for its uniform locations too.
    void useProgram(GLProgram& program);
    [[nodiscard]] std::uint32_t program() const { return m_Program; }
    /// The program made current through `useProgram(GLProgram&)` and still in use; null otherwise.
    [[nodiscard]] GLProgram* currentProgram() const { return m_CurrentProgram; }
    /// glDeleteProgram; zeroes `program`. A current program stays in use until replaced, so the
    /// cached value becomes unknown.
    void deleteProgram(std::uint32_t& program);

    // Fixed-function state ---------------------------------------------------------------------
    void setViewport(int x, int y, int width, int height);
    [[nodiscard]] const std::array<int, 4>& viewport() const { return m_Viewport; }
    void setClearColor(float r, float g, float b, float a);
    [[nodiscard]] const std::array<float, 4>& clearColor() const { return m_ClearColor; }
    void setColorMask(bool r, bool g, bool b, bool a);
    [[nodiscard]] const std::array<bool, 4>& colorMask() const { return m_ColorMask; }
    /// glDepthFunc (GL_LESS until changed).
    void setDepthFunc(std::uint32_t func);
    [[nodiscard]] std::uint32_t depthFunc() const { return m_DepthFunc; }
    /// glCullFace(GL_FRONT) when `front`, else glCullFace(GL_BACK).
    void setCullFront(bool front);
    [[nodiscard]] bool cullFront() const { return m_CullFront; }
    /// Depth writes on or off (the `DepthMask` entry of the capability table).
    void setDepthWrite(bool write);

    /// glBlendFunc(source, destination) for colour and alpha alike (GL_ONE, GL_ZERO until changed).
    void setBlendFunc(std::uint32_t source, std::uint32_t destination);
    /// glBlendFuncSeparate; issued as glBlendFunc when colour and alpha share their factors.
    void setBlendFunc(std::uint32_t source, std::uint32_t destination, std::uint32_t sourceAlpha,
                      std::uint32_t destinationAlpha);
    /// The blend factors as (source, destination, source alpha, destination alpha).
    [[nodiscard]] const std::array<std::uint32_t, 4>& blendFunc() const { return m_BlendFunc; }
    /// glBlendEquation (GL_FUNC_ADD until changed).
    void setBlendEquation(std::uint32_t equation);
    [[nodiscard]] std::uint32_t blendEquation() const { return m_BlendEquation; }

    /// glStencilFunc for both faces (GL_ALWAYS, 0, all bits until changed).
    void setStencilFunc(std::uint32_t func, std::int32_t reference, std::uint32_t readMask);
    /// The stencil function as (function, reference, read mask).
    [[nodiscard]] const std::array<std::uint32_t, 3>& stencilFunc() const { return m_StencilFunc; }
    /// glStencilOp for both faces (GL_KEEP three times until changed).
    void setStencilOp(std::uint32_t stencilFail, std::uint32_t depthFail, std::uint32_t depthPass);
    [[nodiscard]] const std::array<std::uint32_t, 3>& stencilOp() const { return m_StencilOp; }
    /// glStencilMask for both faces (all bits until changed).
    void setStencilMask(std::uint32_t mask);
    [[nodiscard]] std::uint32_t stencilMask() const { return m_StencilMask; }

    /**
     * @brief Makes GL agree with `state`, through the setters above, so that only the values
     * that differ from the cached ones reach GL. Blending is that of draw buffer 0; functions
     * and operations of a test that `state` leaves off are not touched (see PassState.h).
     */
    void apply(const PassState& state);

    // Capability table -------------------------------------------------------------------------
    /// Runs the enable action of `capability` and sets its flag, only when the flag is clear.
    /// `Blend` enables those of the 16 per-draw-buffer entries that are disabled.
    void enable(GLCapability capability);
    /// Runs the disable action and clears the flag, only when the flag is set. `Blend` disables
    /// those of the per-draw-buffer entries that are enabled.
    void disable(GLCapability capability);
    /// `Blend` is enabled when all 16 draw buffers blend.
    [[nodiscard]] bool isEnabled(GLCapability capability) const;
    /// Blending on one draw buffer (entry 10 + drawBuffer).
    void enableBlend(std::uint32_t drawBuffer);
    void disableBlend(std::uint32_t drawBuffer);

    /// Value of a cached name or enum that is not known.
    static constexpr std::uint32_t UNKNOWN = 0xFFFFFFFFu;

private:
    static inline GLStateCache* s_Current = nullptr;
    static constexpr std::uint32_t TEXTURE_TARGETS = 10;
    static constexpr std::uint32_t BUFFER_TARGETS = 8;

    static int textureTargetIndex(std::uint32_t target);
    static int bufferTargetIndex(std::uint32_t target);
    void runCapabilityAction(std::uint32_t index, bool on) const;
    void setCapability(std::uint32_t index, bool on);

    std::uint32_t m_VertexArray = UNKNOWN;
    std::uint32_t m_ReadFramebuffer = UNKNOWN;
    std::uint32_t m_DrawFramebuffer = UNKNOWN;
    std::uint32_t m_Renderbuffer = UNKNOWN;
    std::uint32_t m_ActiveUnit = UNKNOWN;
    std::uint32_t m_Program = UNKNOWN;
    GLProgram* m_CurrentProgram = nullptr;
    std::array<std::uint32_t, BUFFER_TARGETS> m_Buffers{};
    std::array<std::array<std::uint32_t, TEXTURE_TARGETS>, CACHED_TEXTURE_UNITS> m_Textures{};

    std::array<int, 4> m_Viewport{0, 0, 0, 0};
    bool m_ViewportKnown = false;
    std::array<float, 4> m_ClearColor{0.0f, 0.0f, 0.0f, 0.0f};
    bool m_ClearColorKnown = false;
    std::array<bool, 4> m_ColorMask{true, true, true, true};
    bool m_ColorMaskKnown = false;
    std::uint32_t m_DepthFunc;
    bool m_DepthFuncKnown = false;
    bool m_CullFront = false;
    bool m_CullFaceKnown = false;
    std::array<std::uint32_t, 4> m_BlendFunc;
    bool m_BlendFuncKnown = false;
    std::uint32_t m_BlendEquation;
    bool m_BlendEquationKnown = false;
    std::array<std::uint32_t, 3> m_StencilFunc;
    bool m_StencilFuncKnown = false;
    std::array<std::uint32_t, 3> m_StencilOp;
    bool m_StencilOpKnown = false;
    std::uint32_t m_StencilMask = 0xFFFFFFFFu;
    bool m_StencilMaskKnown = false;

    std::array<bool, CAPABILITY_COUNT> m_Capabilities{};
    // Core profiles reject the fixed-function capabilities (1D/2D/3D texturing, alpha test);
    // their entries then only keep a flag.
    bool m_CoreProfile = true;
    std::uint32_t m_DrawBufferLimit = 8; // GL_MAX_DRAW_BUFFERS of the context
    GLContextFacts m_Facts;
    bool m_FactsKnown = false;
};

} // namespace Engine::epriv
