/*
 * Creates, sizes and binds the deferred renderer's render targets. One format table feeds both the
 * probe that asks whether a size is possible and the code that makes the textures. A successful
 * init fills one slot per target with a pointer to its attachment, and getTexture reads those
 * slots. The start overloads funnel into startTargets, which binds and picks draw buffers through
 * select and then sets the colour mask. Binding and mask changes go through the render manager's
 * state cache when there is one, so that the cache keeps matching GL.
 */
#include "render/GBuffer.h"

#include "core/EngineGlobals.h"
#include "render/FramebufferObject.h"
#include "render/RenderManager.h"
#include "resources/Texture.h"

#include <GL/glew.h>

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>

namespace Engine::epriv {

namespace {

// The flag main is read only by sizeProblem, to pick the full or halved size. Which framebuffer a
// target joins is decided by the lists in init, so the two must agree.
struct BufferFormat {
    bool main;
    GLenum attachment;
    GLint internalFormat;
    GLenum pixelFormat;
    GLenum pixelType;
};

// Rows are indexed by the enum value, so their order must follow GBufferType. Attachment numbers
// restart in the small framebuffer: Diffuse and Bloom share colour 0.
constexpr std::array<BufferFormat, GBUFFER_TYPE_COUNT> FORMATS = {{
    {true, GL_COLOR_ATTACHMENT0, GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE},                                // Diffuse
    {true, GL_COLOR_ATTACHMENT1, GL_RGBA16F, GL_RGBA, GL_FLOAT},                                    // Normal
    {true, GL_COLOR_ATTACHMENT2, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE},                              // Misc
    {true, GL_COLOR_ATTACHMENT3, GL_RGB16F, GL_RGB, GL_FLOAT},                                      // Lighting
    {false, GL_COLOR_ATTACHMENT0, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE},                             // Bloom
    {false, GL_COLOR_ATTACHMENT1, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE},                             // GodRays
    {true, GL_DEPTH_STENCIL_ATTACHMENT, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8}, // Depth
}};

const BufferFormat& formatOf(GBufferType buffer) { return FORMATS[static_cast<unsigned>(buffer)]; }

} // namespace

GBuffer::GBuffer(unsigned width, unsigned height) { init(width, height); }

std::string GBuffer::sizeProblem(unsigned width, unsigned height) {
    // Starts from zero, so a name the context doesn't know leaves 0, which the loop below takes as
    // no limit.
    const auto integer = [](GLenum name) {
        GLint value[2] = {0, 0};
        glGetIntegerv(name, value);
        return value[0];
    };
    GLint viewport[2] = {0, 0};
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    const struct {
        const char* what;
        GLint limit;
    } limits[] = {
        {"texture", integer(GL_MAX_TEXTURE_SIZE)},
        {"renderbuffer", integer(GL_MAX_RENDERBUFFER_SIZE)},
        {"framebuffer", std::min(integer(GL_MAX_FRAMEBUFFER_WIDTH), integer(GL_MAX_FRAMEBUFFER_HEIGHT))},
        {"viewport", std::min(viewport[0], viewport[1])},
    };
    // Testing for a positive limit first also keeps a negative value from turning into a huge
    // unsigned one.
    for (const auto& l : limits)
        if (l.limit > 0 && (width > static_cast<unsigned>(l.limit) || height > static_cast<unsigned>(l.limit)))
            return "more than the " + std::to_string(l.limit) + " pixels a side this OpenGL context allows for a " +
                   l.what;
    for (const BufferFormat& f : FORMATS) {
        // A side of 1 halves to 0 and is raised to 1, since a proxy of width 0 would read back
        // like a refusal.
        const unsigned w = f.main ? width : std::max(1u, width / 2);
        const unsigned h = f.main ? height : std::max(1u, height / 2);
        glTexImage2D(GL_PROXY_TEXTURE_2D, 0, f.internalFormat, static_cast<GLsizei>(w), static_cast<GLsizei>(h), 0,
                     f.pixelFormat, f.pixelType, nullptr);
        // A refused proxy image raises no size error; its width simply reads back as 0.
        GLint made = 0;
        glGetTexLevelParameteriv(GL_PROXY_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &made);
        if (made == 0)
            return "this OpenGL context cannot make a render target of " + std::to_string(w) + " x " +
                   std::to_string(h) + " pixels";
    }
    return {};
}

GBuffer::~GBuffer() { destroy(); }

std::uint32_t GBuffer::attachmentOf(GBufferType buffer) { return formatOf(buffer).attachment; }

// The unique_ptr keeps the texture until attaching succeeds. On failure it frees the texture and
// the slot stays null, which getTexture reports by throwing.
bool GBuffer::createBuffer(FramebufferObject& fbo, GBufferType buffer) {
    const BufferFormat& f = formatOf(buffer);
    auto texture = std::make_unique<Texture>(m_Width, m_Height, f.pixelType, f.pixelFormat, f.internalFormat,
                                             fbo.divisor());
    FramebufferTexture* attached = fbo.attatchTexture(texture.get(), f.attachment);
    if (attached == nullptr) return false;
    texture.release(); // the attachment owns it now
    buffers[static_cast<unsigned>(buffer)] = attached;
    return true;
}

bool GBuffer::init(unsigned width, unsigned height) {
    // Must come before the size is stored, because destroy sets both sides to 0.
    destroy();
    m_Width = width;
    m_Height = height;
    // Seven null slots must exist before createBuffer writes to them by index.
    buffers.assign(GBUFFER_TYPE_COUNT, nullptr);

    mainFbo = std::make_unique<FramebufferObject>("GBuffer_FBO", width, height, 1.0f, 2);
    for (GBufferType b : {GBufferType::Diffuse, GBufferType::Normal, GBufferType::Misc, GBufferType::Lighting,
                          GBufferType::Depth})
        createBuffer(*mainFbo, b);
    if (!mainFbo->check()) return false;

    smallFbo = std::make_unique<FramebufferObject>("GBuffer_Small_FBO", width, height, 0.5f, 2);
    for (GBufferType b : {GBufferType::Bloom, GBufferType::GodRays}) createBuffer(*smallFbo, b);
    if (!smallFbo->check()) return false;

    // Runs after both framebuffers are filled, because GodRays gets its slot only from the second
    // loop.
    for (GBufferType b : {GBufferType::Depth, GBufferType::Diffuse, GBufferType::Normal, GBufferType::GodRays})
        getTexture(b).setFilter(TextureFilter::Nearest);
    return true;
}

void GBuffer::destroy() {
    m_Width = 0;
    m_Height = 0;
    mainFbo.reset();
    smallFbo.reset();
    if (Core::renderManager) Core::renderManager->glState().bindFramebuffer(0);
    else glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // These pointers don't own the attachments, so they are dropped with the framebuffers. On the
    // emptied vector, getTexture throws through at().
    buffers.clear();
}

void GBuffer::resize(unsigned width, unsigned height) {
    m_Width = width;
    m_Height = height;
    if (mainFbo) mainFbo->resize(width, height);
    // Takes the full window size too; the 0.5 given at construction does the halving.
    if (smallFbo) smallFbo->resize(width, height);
}

void GBuffer::setColorMask(const std::string& channels) {
    // Order and repeats don't matter, lower-case letters don't count, and an empty text turns
    // every channel off. "RG" gives true, true, false, false.
    const auto has = [&channels](char c) { return channels.find(c) != std::string::npos; };
    // Targets are started only while the render manager's cache is current.
    if (GLStateCache* cache = GLStateCache::current()) cache->setColorMask(has('R'), has('G'), has('B'), has('A'));
}

void GBuffer::start(GBufferType buffer, const std::string& channels, bool mainFramebuffer) {
    startTargets(&buffer, 1, channels, mainFramebuffer);
}

void GBuffer::start(const std::vector<GBufferType>& targets, const std::string& channels, bool mainFramebuffer) {
    startTargets(targets.data(), targets.size(), channels, mainFramebuffer);
}

void GBuffer::start(std::initializer_list<GBufferType> targets, const std::string& channels, bool mainFramebuffer) {
    startTargets(targets.begin(), targets.size(), channels, mainFramebuffer);
}

void GBuffer::startTargets(const GBufferType* targets, std::size_t count, const std::string& channels,
                           bool mainFramebuffer) {
    // Leaves before the mask is touched, so a start without its framebuffer changes no state.
    if ((mainFramebuffer ? mainFbo : smallFbo) == nullptr) return;
    select(targets, count, mainFramebuffer);
    setColorMask(channels);
}

void GBuffer::select(const GBufferType* targets, std::size_t count, bool mainFramebuffer) {
    FramebufferObject* fbo = mainFramebuffer ? mainFbo.get() : smallFbo.get();
    if (fbo == nullptr) return;
    fbo->bind();
    // Passing zero buffers to glDrawBuffers would switch off all colour outputs.
    if (count == 0) return;
    // Every pass of the frame starts targets: the draw buffer list lives on the stack.
    std::array<GLenum, GBUFFER_TYPE_COUNT> drawBuffers{};
    const std::size_t n = std::min(count, drawBuffers.size());
    // Position decides the shader output: {Diffuse, Lighting} gives colour 0 and colour 3, so
    // output 1 lands in Lighting. Only colour targets belong here, as GL rejects a depth-stencil
    // attachment as a draw buffer.
    for (std::size_t i = 0; i < n; ++i) drawBuffers[i] = attachmentOf(targets[i]);
    glDrawBuffers(static_cast<GLsizei>(n), drawBuffers.data());
}

void GBuffer::stop(std::uint32_t framebuffer, std::uint32_t renderbuffer) {
    if (auto* rm = Core::renderManager) {
        rm->glState().bindFramebuffer(framebuffer);
        rm->glState().bindRenderbuffer(renderbuffer);
    } else {
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    }
    // Has to precede the clear, which obeys the mask: after a start with "RG", blue and alpha
    // would otherwise keep their old values.
    setColorMask("RGBA");
    glClear(GL_COLOR_BUFFER_BIT);
}

Texture& GBuffer::getTexture(GBufferType buffer) const {
    FramebufferTexture* attached = buffers.at(static_cast<unsigned>(buffer));
    if (attached == nullptr) throw std::out_of_range("GBuffer: that target was not created (a failed init)");
    return attached->texture();
}

} // namespace Engine::epriv
