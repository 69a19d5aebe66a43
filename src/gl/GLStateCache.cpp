/*
 * Filters GL state changes through remembered values: a setter or bind compares its argument with
 * the cached one, calls GL when they differ or the cached one is unknown, then records what it
 * sent. Object names mark the unknown state with UNKNOWN, fixed-function values carry a separate
 * flag, and capabilities have neither, just an on/off table that has to agree with the context.
 * Creating a context therefore forgets the names, replays the table and then pushes the remembered
 * settings back through their own setters. A pass takes the same route, as apply splits its state
 * into those setter calls. The delete functions repeat in the cache what GL does to its bindings,
 * so that a reused name is not mistaken for one still bound.
 */
#include "gl/GLStateCache.h"

#include "gl/GLProgram.h"
#include "gl/PassState.h"

#include <GL/glew.h>

namespace Engine::epriv {

namespace {

// Bases for index arithmetic in the capability table: draw buffer i has entry BLEND_FIRST + i, so
// buffer 3 is entry 13. BLEND_ALL is an alias for that whole range and its own slot in the table
// is not used.
constexpr std::uint32_t BLEND_FIRST = static_cast<std::uint32_t>(GLCapability::BlendDrawBuffer0);
constexpr std::uint32_t BLEND_ALL = static_cast<std::uint32_t>(GLCapability::Blend);

} // namespace

// Makes no GL call, so no context is needed yet. The values given here are GL's initial ones, but
// their known flags stay false, so the first request for each is issued even when it equals the
// default.
GLStateCache::GLStateCache()
    : m_DepthFunc(GL_LESS), m_BlendFunc{GL_ONE, GL_ZERO, GL_ONE, GL_ZERO}, m_BlendEquation(GL_FUNC_ADD),
      m_StencilFunc{GL_ALWAYS, 0u, 0xFFFFFFFFu}, m_StencilOp{GL_KEEP, GL_KEEP, GL_KEEP} {
    // The arrays start zero-filled, and 0 would read as "nothing is bound here", which would
    // suppress a first bind of 0. UNKNOWN matches no ordinary name, so the first bind goes out.
    m_Buffers.fill(UNKNOWN);
    for (auto& unit : m_Textures) unit.fill(UNKNOWN);
    // A fresh context writes depth and dithers; every other capability of the table starts off.
    m_Capabilities[static_cast<std::uint32_t>(GLCapability::DepthMask)] = true;
    // Capabilities have no unknown state: enable and disable trust these flags from the first
    // call. They have to match a fresh context, or the first change to a wrongly recorded entry
    // would be skipped.
    m_Capabilities[static_cast<std::uint32_t>(GLCapability::Dither)] = true;
}

// ---------------------------------------------------------------------------------------------
// Context
// ---------------------------------------------------------------------------------------------

void GLStateCache::invalidate() {
    // Bindings lose their value, whereas the fixed-function settings further down lose just their
    // known flag. The values themselves survive, which lets onContextCreated send them again.
    m_VertexArray = m_ReadFramebuffer = m_DrawFramebuffer = m_Renderbuffer = UNKNOWN;
    m_ActiveUnit = m_Program = UNKNOWN;
    m_CurrentProgram = nullptr;
    m_Buffers.fill(UNKNOWN);
    for (auto& unit : m_Textures) unit.fill(UNKNOWN);
    m_ViewportKnown = m_ClearColorKnown = m_ColorMaskKnown = m_DepthFuncKnown = m_CullFaceKnown = false;
    m_BlendFuncKnown = m_BlendEquationKnown = false;
    m_StencilFuncKnown = m_StencilOpKnown = m_StencilMaskKnown = false;
}

// The order matters: the profile and draw buffer limit are read first because runCapabilityAction
// depends on both, and invalidate comes before the setters because they would otherwise find
// equal, known values and send nothing to the new context.
void GLStateCache::onContextCreated(int width, int height) {
    GLint profile = 0;
    // The profile mask query exists from GL 3.2 on. On an older context profile stays 0, the core
    // bit is absent, and the fixed-function capabilities are passed on to GL.
    if (GLEW_VERSION_3_2) glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
    m_CoreProfile = (profile & GL_CONTEXT_CORE_PROFILE_BIT) != 0;
    GLint drawBuffers = 1;
    glGetIntegerv(GL_MAX_DRAW_BUFFERS, &drawBuffers);
    // Keeps the limit at 1 or more, so blending on draw buffer 0 still reaches GL if the query
    // yields nothing useful.
    m_DrawBufferLimit = drawBuffers < 1 ? 1u : static_cast<std::uint32_t>(drawBuffers);
    m_Facts = queryGLContextFacts();
    m_FactsKnown = true;

    invalidate();
    // Sends the table without comparing, since the flags describe what is wanted while the new
    // context still has its defaults.
    reapplyCapabilities();

    const std::array<float, 4> clear = m_ClearColor;
    setClearColor(clear[0], clear[1], clear[2], clear[3]);
    const std::array<bool, 4> mask = m_ColorMask;
    setColorMask(mask[0], mask[1], mask[2], mask[3]);
    setDepthFunc(m_DepthFunc);
    setCullFront(m_CullFront);
    const std::array<std::uint32_t, 4> blend = m_BlendFunc;
    setBlendFunc(blend[0], blend[1], blend[2], blend[3]);
    setBlendEquation(m_BlendEquation);
    const std::array<std::uint32_t, 3> stencil = m_StencilFunc;
    // The reference was stored as unsigned bits, and the cast back restores its sign: -1 is kept
    // as 0xFFFFFFFF and goes out as -1 again.
    setStencilFunc(stencil[0], static_cast<std::int32_t>(stencil[1]), stencil[2]);
    const std::array<std::uint32_t, 3> ops = m_StencilOp;
    setStencilOp(ops[0], ops[1], ops[2]);
    setStencilMask(m_StencilMask);
    bindFramebuffer(0);
    // Until a unit is selected m_ActiveUnit is UNKNOWN and bindTexture cannot use its cache. From
    // here on, binds on unit 0 are filtered.
    setActiveTexture(0);
    setViewport(0, 0, width, height);
}

const GLContextFacts& GLStateCache::contextFacts() {
    // A call before onContextCreated queries GL at once, so a context must already be current.
    // onContextCreated refreshes the facts in any case, so a re-created context does not keep the
    // old ones.
    if (!m_FactsKnown) {
        m_Facts = queryGLContextFacts();
        m_FactsKnown = true;
    }
    return m_Facts;
}

void GLStateCache::reapplyCapabilities() {
    for (std::uint32_t i = 0; i < CAPABILITY_COUNT; ++i) {
        // The combined entry has no flag of its own. Its state lives in the 16 entries after it,
        // which this loop visits one by one.
        if (i != BLEND_ALL) runCapabilityAction(i, m_Capabilities[i]);
    }
}

// ---------------------------------------------------------------------------------------------
// Vertex arrays
// ---------------------------------------------------------------------------------------------

bool GLStateCache::bindVertexArray(std::uint32_t vao) {
    if (m_VertexArray == vao) return false;
    glBindVertexArray(vao);
    m_VertexArray = vao;
    // The element buffer binding belongs to the vertex array.
    m_Buffers[static_cast<std::size_t>(bufferTargetIndex(GL_ELEMENT_ARRAY_BUFFER))] = UNKNOWN;
    return true;
}

void GLStateCache::unbindVertexArray() {
    // UNKNOWN counts as non-zero here, so after invalidate the unbind is issued.
    if (m_VertexArray != 0) bindVertexArray(0);
}

void GLStateCache::deleteVertexArray(std::uint32_t& vao) {
    if (vao == 0) return;
    glDeleteVertexArrays(1, &vao);
    // GL itself falls back to vertex array 0 when the bound one is deleted. The comparison has to
    // come before vao is zeroed.
    if (m_VertexArray == vao) m_VertexArray = 0;
    vao = 0;
}

// ---------------------------------------------------------------------------------------------
// Buffers
// ---------------------------------------------------------------------------------------------

int GLStateCache::bufferTargetIndex(std::uint32_t target) {
    // Maps a target to its slot in m_Buffers, or -1 for a target that is not cached. The indices
    // have to stay dense and below BUFFER_TARGETS, because callers use them without a further
    // range check.
    switch (target) {
    case GL_ARRAY_BUFFER: return 0;
    case GL_ELEMENT_ARRAY_BUFFER: return 1;
    case GL_UNIFORM_BUFFER: return 2;
    case GL_PIXEL_PACK_BUFFER: return 3;
    case GL_PIXEL_UNPACK_BUFFER: return 4;
    case GL_COPY_READ_BUFFER: return 5;
    case GL_COPY_WRITE_BUFFER: return 6;
    case GL_TEXTURE_BUFFER: return 7;
    default: return -1;
    }
}

void GLStateCache::bindBuffer(std::uint32_t target, std::uint32_t buffer) {
    const int index = bufferTargetIndex(target);
    // Two cases bypass the comparison: targets without a slot, and the element buffer, whose
    // binding changes with the vertex array. The element buffer is still recorded so that
    // boundBuffer can report it.
    if (index < 0 || target == GL_ELEMENT_ARRAY_BUFFER) {
        glBindBuffer(target, buffer);
        if (index >= 0) m_Buffers[static_cast<std::size_t>(index)] = buffer;
        return;
    }
    auto& cached = m_Buffers[static_cast<std::size_t>(index)];
    if (cached == buffer) return;
    glBindBuffer(target, buffer);
    cached = buffer;
}

void GLStateCache::bindBufferBase(std::uint32_t target, std::uint32_t index, std::uint32_t buffer) {
    // Issued on each call, as the indexed binding points are not cached. GL also changes the
    // generic binding of the target, so after bindBufferBase(GL_UNIFORM_BUFFER, 2, 7) a bindBuffer
    // of 7 to that target is skipped.
    glBindBufferBase(target, index, buffer);
    const int slot = bufferTargetIndex(target);
    if (slot >= 0) m_Buffers[static_cast<std::size_t>(slot)] = buffer;
}

std::uint32_t GLStateCache::boundBuffer(std::uint32_t target) const {
    const int index = bufferTargetIndex(target);
    // UNKNOWN covers both a target without a slot and a slot whose binding is not known, so
    // callers cannot tell the two apart.
    return index < 0 ? UNKNOWN : m_Buffers[static_cast<std::size_t>(index)];
}

void GLStateCache::deleteBuffer(std::uint32_t& buffer) {
    if (buffer == 0) return;
    glDeleteBuffers(1, &buffer);
    // GL may hand a deleted name out again. If slot 0 still held 7 after buffer 7 was deleted,
    // binding a new buffer named 7 would be skipped while GL has 0 bound there.
    for (auto& cached : m_Buffers)
        if (cached == buffer) cached = 0;
    buffer = 0;
}

// ---------------------------------------------------------------------------------------------
// Framebuffers
// ---------------------------------------------------------------------------------------------

void GLStateCache::bindFramebuffer(std::uint32_t fbo) {
    // Both targets have to match. With 3 bound for reading and 5 for drawing, a request for 3 is
    // issued because the draw side differs.
    if (m_ReadFramebuffer == fbo && m_DrawFramebuffer == fbo) return;
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    m_ReadFramebuffer = m_DrawFramebuffer = fbo;
}

void GLStateCache::bindReadFramebuffer(std::uint32_t fbo) {
    if (m_ReadFramebuffer == fbo) return;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    m_ReadFramebuffer = fbo;
}

void GLStateCache::bindDrawFramebuffer(std::uint32_t fbo) {
    if (m_DrawFramebuffer == fbo) return;
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
    m_DrawFramebuffer = fbo;
}

void GLStateCache::bindRenderbuffer(std::uint32_t rbo) {
    if (m_Renderbuffer == rbo) return;
    glBindRenderbuffer(GL_RENDERBUFFER, rbo);
    m_Renderbuffer = rbo;
}

void GLStateCache::deleteFramebuffer(std::uint32_t& fbo) {
    if (fbo == 0) return;
    glDeleteFramebuffers(1, &fbo);
    // The read and draw bindings are tested separately, since the deleted framebuffer may be held
    // by one of them, by both or by neither.
    if (m_ReadFramebuffer == fbo) m_ReadFramebuffer = 0;
    if (m_DrawFramebuffer == fbo) m_DrawFramebuffer = 0;
    fbo = 0;
}

void GLStateCache::deleteRenderbuffer(std::uint32_t& rbo) {
    if (rbo == 0) return;
    glDeleteRenderbuffers(1, &rbo);
    if (m_Renderbuffer == rbo) m_Renderbuffer = 0;
    rbo = 0;
}

// ---------------------------------------------------------------------------------------------
// Textures
// ---------------------------------------------------------------------------------------------

int GLStateCache::textureTargetIndex(std::uint32_t target) {
    // Maps a target to its column in a unit's row of m_Textures, or -1 when not cached; indices
    // have to stay below TEXTURE_TARGETS. GL_TEXTURE_BUFFER also has a slot among the buffer
    // targets, but that is a separate binding.
    switch (target) {
    case GL_TEXTURE_1D: return 0;
    case GL_TEXTURE_2D: return 1;
    case GL_TEXTURE_3D: return 2;
    case GL_TEXTURE_CUBE_MAP: return 3;
    case GL_TEXTURE_1D_ARRAY: return 4;
    case GL_TEXTURE_2D_ARRAY: return 5;
    case GL_TEXTURE_2D_MULTISAMPLE: return 6;
    case GL_TEXTURE_CUBE_MAP_ARRAY: return 7;
    case GL_TEXTURE_RECTANGLE: return 8;
    case GL_TEXTURE_BUFFER: return 9;
    default: return -1;
    }
}

void GLStateCache::setActiveTexture(std::uint32_t unit) {
    if (m_ActiveUnit == unit) return;
    glActiveTexture(GL_TEXTURE0 + unit);
    // Units beyond the cached range are recorded too, and bindTexture relies on this to notice
    // that it has no row for them.
    m_ActiveUnit = unit;
}

void GLStateCache::bindTexture(std::uint32_t target, std::uint32_t texture) {
    const int index = textureTargetIndex(target);
    // This test also guards the array access below. An unknown active unit is 0xFFFFFFFF and so
    // fails the same range check as, say, unit 40; both binds go straight to GL and leave the
    // cache alone.
    if (index < 0 || m_ActiveUnit >= CACHED_TEXTURE_UNITS) {
        glBindTexture(target, texture);
        return;
    }
    auto& cached = m_Textures[m_ActiveUnit][static_cast<std::size_t>(index)];
    if (cached == texture) return;
    glBindTexture(target, texture);
    cached = texture;
}

void GLStateCache::bindTextureUnit(std::uint32_t unit, std::uint32_t target, std::uint32_t texture) {
    // The unit has to be selected first, because bindTexture works on whichever unit is active.
    // That unit stays active afterwards.
    setActiveTexture(unit);
    bindTexture(target, texture);
}

std::uint32_t GLStateCache::boundTexture(std::uint32_t unit, std::uint32_t target) const {
    const int index = textureTargetIndex(target);
    if (index < 0 || unit >= CACHED_TEXTURE_UNITS) return UNKNOWN;
    return m_Textures[unit][static_cast<std::size_t>(index)];
}

std::uint32_t GLStateCache::genAndBindTexture(std::uint32_t target) {
    GLuint name = 0;
    glGenTextures(1, &name);
    // Replaces what the active unit had on this target and leaves the new texture bound. The
    // caller owns the returned name and gives it back through deleteTexture.
    bindTexture(target, name);
    return name;
}

void GLStateCache::deleteTexture(std::uint32_t& texture) {
    if (texture == 0) return;
    glDeleteTextures(1, &texture);
    // One texture can be bound on several units at once, and GL resets all of those bindings on
    // deletion, so the whole table is searched rather than just the active unit's row.
    for (auto& unit : m_Textures)
        for (auto& cached : unit)
            if (cached == texture) cached = 0;
    texture = 0;
}

// ---------------------------------------------------------------------------------------------
// Programs
// ---------------------------------------------------------------------------------------------

void GLStateCache::useProgram(std::uint32_t program) {
    // Runs before the early return so that the object pointer cannot outlast a change of program.
    // A raw name equal to the current object's id leaves that object current.
    if (m_CurrentProgram != nullptr && m_CurrentProgram->id() != program) m_CurrentProgram = nullptr;
    if (m_Program == program) return;
    glUseProgram(program);
    m_Program = program;
}

void GLStateCache::useProgram(GLProgram& program) {
    useProgram(program.id());
    // Set even when glUseProgram was skipped, as when the same id was already in use under its raw
    // name. The pointer is not owned, and later calls read id() through it, so the object must
    // stay alive while it is current.
    m_CurrentProgram = &program;
}

void GLStateCache::deleteProgram(std::uint32_t& program) {
    if (program == 0) return;
    glDeleteProgram(program);
    // GL keeps a deleted program in use until another replaces it, so neither the old name nor 0
    // would be right here. UNKNOWN makes the next useProgram issue its call, even for a recycled
    // name. Both comparisons come before program is zeroed, as they read the caller's variable.
    if (m_Program == program) m_Program = UNKNOWN;
    if (m_CurrentProgram != nullptr && m_CurrentProgram->id() == program) m_CurrentProgram = nullptr;
    program = 0;
}

// ---------------------------------------------------------------------------------------------
// Fixed-function state
// ---------------------------------------------------------------------------------------------

void GLStateCache::setViewport(int x, int y, int width, int height) {
    const std::array<int, 4> wanted{x, y, width, height};
    // The known flag is needed because the remembered viewport starts as four zeros, which a
    // caller could legitimately request first.
    if (m_ViewportKnown && wanted == m_Viewport) return;
    glViewport(x, y, width, height);
    m_Viewport = wanted;
    m_ViewportKnown = true;
}

void GLStateCache::setClearColor(float r, float g, float b, float a) {
    const std::array<float, 4> wanted{r, g, b, a};
    // Floats are compared exactly. A NaN component equals nothing, itself included, so such a
    // colour is sent again on each call.
    if (m_ClearColorKnown && wanted == m_ClearColor) return;
    glClearColor(r, g, b, a);
    m_ClearColor = wanted;
    m_ClearColorKnown = true;
}

void GLStateCache::setColorMask(bool r, bool g, bool b, bool a) {
    const std::array<bool, 4> wanted{r, g, b, a};
    if (m_ColorMaskKnown && wanted == m_ColorMask) return;
    // The mask applies to glClear as well as to drawing, so a channel switched off by one pass is
    // also left out of later clears until it is switched on again.
    glColorMask(r ? GL_TRUE : GL_FALSE, g ? GL_TRUE : GL_FALSE, b ? GL_TRUE : GL_FALSE, a ? GL_TRUE : GL_FALSE);
    m_ColorMask = wanted;
    m_ColorMaskKnown = true;
}

void GLStateCache::setDepthFunc(std::uint32_t func) {
    if (m_DepthFuncKnown && m_DepthFunc == func) return;
    glDepthFunc(func);
    m_DepthFunc = func;
    m_DepthFuncKnown = true;
}

void GLStateCache::setCullFront(bool front) {
    if (m_CullFaceKnown && m_CullFront == front) return;
    // Selects the face alone. Whether culling happens at all is the separate CullFace capability.
    glCullFace(front ? GL_FRONT : GL_BACK);
    m_CullFront = front;
    m_CullFaceKnown = true;
}

void GLStateCache::setDepthWrite(bool write) {
    // Depth writing goes through the capability table although GL has no enable for it;
    // runCapabilityAction turns the entry into glDepthMask. It thus has no known flag, and
    // invalidate does not cause it to be sent again.
    if (write) enable(GLCapability::DepthMask);
    else disable(GLCapability::DepthMask);
}

void GLStateCache::setBlendFunc(std::uint32_t source, std::uint32_t destination) {
    setBlendFunc(source, destination, source, destination);
}

void GLStateCache::setBlendFunc(std::uint32_t source, std::uint32_t destination, std::uint32_t sourceAlpha,
                                std::uint32_t destinationAlpha) {
    const std::array<std::uint32_t, 4> wanted{source, destination, sourceAlpha, destinationAlpha};
    if (m_BlendFuncKnown && wanted == m_BlendFunc) return;
    // Equal factors for colour and alpha give the same result through either call. All four are
    // recorded regardless, so the two overloads share one cached value.
    if (source == sourceAlpha && destination == destinationAlpha) glBlendFunc(source, destination);
    else glBlendFuncSeparate(source, destination, sourceAlpha, destinationAlpha);
    m_BlendFunc = wanted;
    m_BlendFuncKnown = true;
}

void GLStateCache::setBlendEquation(std::uint32_t equation) {
    if (m_BlendEquationKnown && m_BlendEquation == equation) return;
    glBlendEquation(equation);
    m_BlendEquation = equation;
    m_BlendEquationKnown = true;
}

void GLStateCache::setStencilFunc(std::uint32_t func, std::int32_t reference, std::uint32_t readMask) {
    // The signed reference is kept as its bit pattern so that three values fit one array and
    // compare in one step. It is the requested value; GL's own clamping to the stencil range is
    // not reflected.
    const std::array<std::uint32_t, 3> wanted{func, static_cast<std::uint32_t>(reference), readMask};
    if (m_StencilFuncKnown && wanted == m_StencilFunc) return;
    glStencilFunc(func, reference, readMask);
    m_StencilFunc = wanted;
    m_StencilFuncKnown = true;
}

void GLStateCache::setStencilOp(std::uint32_t stencilFail, std::uint32_t depthFail, std::uint32_t depthPass) {
    const std::array<std::uint32_t, 3> wanted{stencilFail, depthFail, depthPass};
    if (m_StencilOpKnown && wanted == m_StencilOp) return;
    glStencilOp(stencilFail, depthFail, depthPass);
    m_StencilOp = wanted;
    m_StencilOpKnown = true;
}

void GLStateCache::setStencilMask(std::uint32_t mask) {
    if (m_StencilMaskKnown && m_StencilMask == mask) return;
    glStencilMask(mask);
    m_StencilMask = mask;
    m_StencilMaskKnown = true;
}

// ---------------------------------------------------------------------------------------------
// Pass state
// ---------------------------------------------------------------------------------------------

namespace {

// These are bare casts with no lookup, correct only while each enumerator has GL's number. The
// assertions below turn a mismatch into a compile error, so an enumerator added later needs its
// own check there.
constexpr std::uint32_t glValue(BlendFactor f) { return static_cast<std::uint32_t>(f); }
constexpr std::uint32_t glValue(BlendEquation e) { return static_cast<std::uint32_t>(e); }
constexpr std::uint32_t glValue(CompareFunc f) { return static_cast<std::uint32_t>(f); }
constexpr std::uint32_t glValue(StencilOp o) { return static_cast<std::uint32_t>(o); }

// PassState's enums are GL's values.
static_assert(glValue(BlendFactor::Zero) == GL_ZERO && glValue(BlendFactor::One) == GL_ONE);
static_assert(glValue(BlendFactor::SrcColor) == GL_SRC_COLOR &&
              glValue(BlendFactor::OneMinusSrcColor) == GL_ONE_MINUS_SRC_COLOR);
static_assert(glValue(BlendFactor::SrcAlpha) == GL_SRC_ALPHA &&
              glValue(BlendFactor::OneMinusSrcAlpha) == GL_ONE_MINUS_SRC_ALPHA);
static_assert(glValue(BlendFactor::DstAlpha) == GL_DST_ALPHA &&
              glValue(BlendFactor::OneMinusDstAlpha) == GL_ONE_MINUS_DST_ALPHA);
static_assert(glValue(BlendFactor::DstColor) == GL_DST_COLOR &&
              glValue(BlendFactor::OneMinusDstColor) == GL_ONE_MINUS_DST_COLOR);
static_assert(glValue(BlendEquation::Add) == GL_FUNC_ADD && glValue(BlendEquation::Min) == GL_MIN &&
              glValue(BlendEquation::Max) == GL_MAX && glValue(BlendEquation::Subtract) == GL_FUNC_SUBTRACT &&
              glValue(BlendEquation::ReverseSubtract) == GL_FUNC_REVERSE_SUBTRACT);
static_assert(glValue(CompareFunc::Never) == GL_NEVER && glValue(CompareFunc::Less) == GL_LESS &&
              glValue(CompareFunc::Equal) == GL_EQUAL && glValue(CompareFunc::LessEqual) == GL_LEQUAL &&
              glValue(CompareFunc::Greater) == GL_GREATER && glValue(CompareFunc::NotEqual) == GL_NOTEQUAL &&
              glValue(CompareFunc::GreaterEqual) == GL_GEQUAL && glValue(CompareFunc::Always) == GL_ALWAYS);
static_assert(glValue(StencilOp::Zero) == GL_ZERO && glValue(StencilOp::Invert) == GL_INVERT &&
              glValue(StencilOp::Keep) == GL_KEEP && glValue(StencilOp::Replace) == GL_REPLACE &&
              glValue(StencilOp::Increment) == GL_INCR && glValue(StencilOp::Decrement) == GL_DECR &&
              glValue(StencilOp::IncrementWrap) == GL_INCR_WRAP &&
              glValue(StencilOp::DecrementWrap) == GL_DECR_WRAP);

} // namespace

// Works through blending, depth, stencil, colour mask and culling in turn. Applying the same state
// twice in a row sends nothing the second time, unless the cache was invalidated in between.
void GLStateCache::apply(const PassState& state) {
    const BlendState& blend = state.blend;
    if (blend.enabled) {
        // Switches entry 10 alone, so draw buffers 1 to 15 keep their own blending flags. The
        // factors and equation set next are GL's common ones and hold for all draw buffers.
        enableBlend(0);
        setBlendFunc(glValue(blend.source), glValue(blend.destination), glValue(blend.sourceAlpha),
                     glValue(blend.destinationAlpha));
        setBlendEquation(glValue(blend.equation));
    } else {
        disableBlend(0);
    }

    const DepthState& depth = state.depth;
    if (depth.test) {
        enable(GLCapability::DepthTest);
        setDepthFunc(glValue(depth.func));
    } else {
        disable(GLCapability::DepthTest);
    }
    // Set whether or not the test is on, since the depth mask also decides if glClear may write
    // depth. A value left from an earlier pass would otherwise carry over.
    setDepthWrite(depth.write);

    const StencilState& stencil = state.stencil;
    if (stencil.test) {
        enable(GLCapability::StencilTest);
        setStencilFunc(glValue(stencil.func), stencil.reference, stencil.readMask);
        setStencilOp(glValue(stencil.stencilFail), glValue(stencil.depthFail), glValue(stencil.depthPass));
    } else {
        disable(GLCapability::StencilTest);
    }
    // Outside the branch for the same reason as the depth mask: stencil clears obey it even while
    // the test is off.
    setStencilMask(stencil.writeMask);

    const std::array<bool, 4>& mask = state.colorMask;
    setColorMask(mask[0], mask[1], mask[2], mask[3]);

    if (state.cull == CullMode::None) {
        disable(GLCapability::CullFace);
    } else {
        enable(GLCapability::CullFace);
        // None was handled above, so any mode other than Front selects the back face.
        setCullFront(state.cull == CullMode::Front);
    }
}

// ---------------------------------------------------------------------------------------------
// Capability table
// ---------------------------------------------------------------------------------------------

void GLStateCache::runCapabilityAction(std::uint32_t index, bool on) const {
    // Turns a table index into its GL call and neither reads nor changes the flags, which is left
    // to setCapability. The case numbers have to match GLCapability.
    GLenum cap = 0;
    switch (index) {
    case 0: cap = GL_TEXTURE_1D; break;
    case 1: cap = GL_TEXTURE_2D; break;
    case 2: cap = GL_TEXTURE_3D; break;
    case 3: cap = GL_CULL_FACE; break;
    case 4: cap = 0x0BC0; break; // GL_ALPHA_TEST, absent from core headers
    case 5: cap = GL_DEPTH_TEST; break;
    case 6: cap = GL_DEPTH_CLAMP; break;
    case 7: cap = GL_STENCIL_TEST; break;
    case 8: cap = GL_TEXTURE_CUBE_MAP_SEAMLESS; break;
    // Depth writing has its own GL function instead of a capability enum, so it returns before the
    // common glEnable and glDisable.
    case 26: glDepthMask(on ? GL_TRUE : GL_FALSE); return;
    case 27: cap = GL_DITHER; break;
    case 28: cap = GL_SCISSOR_TEST; break;
    default:
        // Draw buffers the context does not have keep only their flag.
        if (index >= BLEND_FIRST && index < BLEND_FIRST + m_DrawBufferLimit) {
            if (on) glEnablei(GL_BLEND, index - BLEND_FIRST);
            else glDisablei(GL_BLEND, index - BLEND_FIRST);
        }
        return;
    }
    // Indices 0, 1, 2 and 4 are the 1D, 2D and 3D texturing switches and the alpha test.
    const bool fixedFunction = index <= 2 || index == 4;
    if (fixedFunction && m_CoreProfile) return; // GL_INVALID_ENUM on a core context
    if (on) glEnable(cap);
    else glDisable(cap);
}

void GLStateCache::setCapability(std::uint32_t index, bool on) {
    if (index >= CAPABILITY_COUNT) return;
    if (index == BLEND_ALL) {
        // Recurses one level: the indices passed are 10 to 25, never the combined one. Each entry
        // compares its own flag, so buffers already in the wanted state cause no call.
        for (std::uint32_t i = 0; i < DRAW_BUFFER_COUNT; ++i) setCapability(BLEND_FIRST + i, on);
        return;
    }
    if (m_Capabilities[index] == on) return;
    runCapabilityAction(index, on);
    // Recorded even when the action sent nothing, as for a draw buffer above the limit or a
    // fixed-function entry on a core context. The flag tells what was asked for.
    m_Capabilities[index] = on;
}

void GLStateCache::enable(GLCapability capability) { setCapability(static_cast<std::uint32_t>(capability), true); }

void GLStateCache::disable(GLCapability capability) {
    setCapability(static_cast<std::uint32_t>(capability), false);
}

bool GLStateCache::isEnabled(GLCapability capability) const {
    const auto index = static_cast<std::uint32_t>(capability);
    if (index == BLEND_ALL) {
        // Counts all 16 entries, including those above the context's limit. As setCapability flags
        // those too, enabling Blend on an 8-buffer context still reads back as enabled, while
        // enableBlend(0) alone does not.
        for (std::uint32_t i = 0; i < DRAW_BUFFER_COUNT; ++i)
            if (!m_Capabilities[BLEND_FIRST + i]) return false;
        return true;
    }
    return index < CAPABILITY_COUNT && m_Capabilities[index];
}

void GLStateCache::enableBlend(std::uint32_t drawBuffer) {
    // The bound keeps the sum inside the blending range: buffer 16 would give index 26, which is
    // DepthMask. Larger numbers are ignored silently.
    if (drawBuffer < DRAW_BUFFER_COUNT) setCapability(BLEND_FIRST + drawBuffer, true);
}

void GLStateCache::disableBlend(std::uint32_t drawBuffer) {
    if (drawBuffer < DRAW_BUFFER_COUNT) setCapability(BLEND_FIRST + drawBuffer, false);
}

} // namespace Engine::epriv
