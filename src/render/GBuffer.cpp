#include "render/GBuffer.h"

#include "core/EngineGlobals.h"
#include "render/FramebufferObject.h"
#include "render/RenderManager.h"
#include "resources/Texture.h"

#include <GL/glew.h>

#include <algorithm>
#include <array>
#include <stdexcept>

namespace Engine::epriv {

namespace {

struct BufferFormat {
    bool main;
    GLenum attachment;
    GLint internalFormat;
    GLenum pixelFormat;
    GLenum pixelType;
};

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

GBuffer::~GBuffer() { destroy(); }

std::uint32_t GBuffer::attachmentOf(GBufferType buffer) { return formatOf(buffer).attachment; }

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
    destroy();
    m_Width = width;
    m_Height = height;
    buffers.assign(GBUFFER_TYPE_COUNT, nullptr);

    mainFbo = std::make_unique<FramebufferObject>("GBuffer_FBO", width, height, 1.0f, 2);
    for (GBufferType b : {GBufferType::Diffuse, GBufferType::Normal, GBufferType::Misc, GBufferType::Lighting,
                          GBufferType::Depth})
        createBuffer(*mainFbo, b);
    if (!mainFbo->check()) return false;

    smallFbo = std::make_unique<FramebufferObject>("GBuffer_Small_FBO", width, height, 0.5f, 2);
    for (GBufferType b : {GBufferType::Bloom, GBufferType::GodRays}) createBuffer(*smallFbo, b);
    if (!smallFbo->check()) return false;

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
    buffers.clear();
}

void GBuffer::resize(unsigned width, unsigned height) {
    m_Width = width;
    m_Height = height;
    if (mainFbo) mainFbo->resize(width, height);
    if (smallFbo) smallFbo->resize(width, height);
}

void GBuffer::setColorMask(const std::string& channels) {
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
    FramebufferObject* fbo = mainFramebuffer ? mainFbo.get() : smallFbo.get();
    if (fbo == nullptr) return;
    fbo->bind();
    // Every pass of the frame starts targets: the draw buffer list lives on the stack.
    std::array<GLenum, GBUFFER_TYPE_COUNT> drawBuffers{};
    const std::size_t n = std::min(count, drawBuffers.size());
    for (std::size_t i = 0; i < n; ++i) drawBuffers[i] = attachmentOf(targets[i]);
    glDrawBuffers(static_cast<GLsizei>(n), drawBuffers.data());
    setColorMask(channels);
}

void GBuffer::stop(std::uint32_t framebuffer, std::uint32_t renderbuffer) {
    if (auto* rm = Core::renderManager) {
        rm->glState().bindFramebuffer(framebuffer);
        rm->glState().bindRenderbuffer(renderbuffer);
    } else {
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    }
    setColorMask("RGBA");
    glClear(GL_COLOR_BUFFER_BIT);
}

Texture& GBuffer::getTexture(GBufferType buffer) const {
    FramebufferTexture* attached = buffers.at(static_cast<unsigned>(buffer));
    if (attached == nullptr) throw std::out_of_range("GBuffer: that target was not created (a failed init)");
    return attached->texture();
}

} // namespace Engine::epriv
