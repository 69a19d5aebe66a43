#pragma once
// GBuffer: the deferred renderer's off-screen targets: seven textures over two framebuffers, one
// at full resolution ("GBuffer_FBO") and one at half ("GBuffer_Small_FBO"), each with two
// alternating framebuffer names so that later passes can ping-pong between them.
//
// | type     | framebuffer | attachment     | internal format      |
// |----------|-------------|----------------|----------------------|
// | Diffuse  | main        | colour 0       | GL_RGB8              |
// | Normal   | main        | colour 1       | GL_RGBA16F           |
// | Misc     | main        | colour 2       | GL_RGBA8             |
// | Lighting | main        | colour 3       | GL_RGB16F            |
// | Bloom    | small       | colour 0       | GL_RGBA8             |
// | GodRays  | small       | colour 1       | GL_RGBA8             |
// | Depth    | main        | depth-stencil  | GL_DEPTH24_STENCIL8  |
//
// Main thread only; the GL context must be current.

#include <cstdint>
#include <memory>
#include <initializer_list>
#include <string>
#include <vector>

namespace Engine {
class Texture;
}

namespace Engine::epriv {

class FramebufferObject;
class FramebufferTexture;

/// Indices of the geometry buffer's textures.
enum class GBufferType : unsigned {
    Diffuse = 0,
    Normal = 1,
    Misc = 2,
    Lighting = 3,
    Bloom = 4,
    GodRays = 5,
    Depth = 6,
};
inline constexpr unsigned GBUFFER_TYPE_COUNT = 7;

class GBuffer final {
public:
    /// An empty geometry buffer; `init` creates the framebuffers.
    GBuffer() = default;
    /// Creates the targets at `width` x `height` (see `init`, whose result is ignored).
    GBuffer(unsigned width, unsigned height);
    ~GBuffer();
    GBuffer(const GBuffer&) = delete; // owns GL framebuffers
    GBuffer& operator=(const GBuffer&) = delete;

    /**
     * @brief (Re)creates both framebuffers and the seven textures for a `width` x `height`
     * window.
     * @return false when a framebuffer is incomplete (its console lines are printed); the
     *         framebuffers made so far stay until `destroy` or the next `init`.
     */
    bool init(unsigned width, unsigned height);
    /// Deletes both framebuffers with their textures and binds framebuffer 0.
    void destroy();
    /// New window size: both framebuffers follow (the small one at half size).
    void resize(unsigned width, unsigned height);

    /**
     * @brief Binds the main (or small) framebuffer, draws into the one target `buffer`, and writes
     * only the channels whose letters ("R", "G", "B", "A") appear in `channels`.
     */
    void start(GBufferType buffer, const std::string& channels = "RGBA", bool mainFramebuffer = true);
    /// The same with several draw buffers, in the given order.
    void start(const std::vector<GBufferType>& buffers, const std::string& channels = "RGBA",
               bool mainFramebuffer = true);
    /// The same for a list written in place (`start({Diffuse, Normal}, ...)`), without building a vector.
    void start(std::initializer_list<GBufferType> buffers, const std::string& channels = "RGBA",
               bool mainFramebuffer = true);
    /**
     * @brief Binds the main (or small) framebuffer and draws into `count` targets, leaving the
     * colour mask as it is (a pass's state sets it). With no target the framebuffer's draw
     * buffers stay as they are.
     */
    void select(const GBufferType* targets, std::size_t count, bool mainFramebuffer);
    /// Binds `framebuffer` for reading and drawing and `renderbuffer`, enables all colour
    /// channels and clears the colour buffer.
    void stop(std::uint32_t framebuffer = 0, std::uint32_t renderbuffer = 0);

    /// The texture of `buffer`; throws std::out_of_range when the GBuffer holds none (not
    /// initialised, or an `init` that stopped early).
    [[nodiscard]] Texture& getTexture(GBufferType buffer) const;
    [[nodiscard]] FramebufferObject* getMainFBO() const { return mainFbo.get(); }
    [[nodiscard]] FramebufferObject* getSmallFBO() const { return smallFbo.get(); }
    [[nodiscard]] unsigned width() const { return m_Width; }
    [[nodiscard]] unsigned height() const { return m_Height; }

    /**
     * @brief Why the current context cannot hold a geometry buffer of `width` x `height`, or
     *        an empty text when it can: a side above the context's texture, renderbuffer,
     *        framebuffer or viewport limit, or a target format the context refuses at that size
     *        (asked through a proxy texture, which answers for the driver's memory limits too).
     * @note GL context current; makes no object.
     */
    [[nodiscard]] static std::string sizeProblem(unsigned width, unsigned height);

    /// GL attachment point of `buffer` in its framebuffer.
    [[nodiscard]] static std::uint32_t attachmentOf(GBufferType buffer);

private:
    void startTargets(const GBufferType* targets, std::size_t count, const std::string& channels,
                      bool mainFramebuffer);
    bool createBuffer(FramebufferObject& fbo, GBufferType buffer);
    void setColorMask(const std::string& channels);

    std::unique_ptr<FramebufferObject> mainFbo;
    std::unique_ptr<FramebufferObject> smallFbo;
    std::vector<FramebufferTexture*> buffers;
    unsigned m_Width = 0;
    unsigned m_Height = 0;
};

} // namespace Engine::epriv
