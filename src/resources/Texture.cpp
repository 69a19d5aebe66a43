/*
 * Turns image files, DDS files, decoded pictures and empty render targets into GL textures. Each
 * main constructor fills an impl with one image description and calls load, which reads file data
 * that is still absent, uploads it and then calls the base class. The pixels stay in memory after
 * the upload, so unload followed by load needs no second read. reloadFile prepares a second impl
 * beside the current one and swaps it in once the new data is accepted. Uploading, binding,
 * deleting and setting parameters all issue GL calls and need a current context.
 */
#include "resources/Texture.h"

#include "core/EngineGlobals.h"
#include "gl/GLExtensions.h"
#include "gl/GLStateCache.h"
#include "gl/GLTextureFormats.h"
#include "resources/BlockDecoding.h"
#include "resources/DDS.h"
#include "resources/ResourceManager.h"
#include "resources/ImageFile.h"

#include <GL/glew.h>
#include "core/platform/Image.h"

#include <filesystem>
#include <iostream>

namespace Engine {

namespace {

// ---------------------------------------------------------------------------------------------
// Binds through the render manager's cache (plain GL when there is none, as in tools)
// ---------------------------------------------------------------------------------------------

void bindTexture(GLenum target, GLuint name) {
    if (auto* cache = epriv::GLStateCache::current()) cache->bindTexture(target, name);
    else glBindTexture(target, name);
}

GLuint genAndBindTexture(GLenum target) {
    if (auto* cache = epriv::GLStateCache::current()) return cache->genAndBindTexture(target);
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(target, name);
    return name;
}

// Takes the name by reference and sets it to 0 afterwards, so a second call with the same variable
// does nothing.
void deleteTexture(GLuint& name) {
    if (name == 0) return;
    if (auto* cache = epriv::GLStateCache::current()) {
        std::uint32_t n = name;
        cache->deleteTexture(n);
    } else {
        glDeleteTextures(1, &name);
    }
    name = 0;
}

// The comparison is exact: "wall.dds" takes the DDS path, while "wall.DDS" goes to the general
// image decoder.
bool isDDSFile(const std::string& file) { return std::filesystem::path(file).extension() == ".dds"; }

} // namespace

// -------------------------------------------------------------------------------------------------
// State
// -------------------------------------------------------------------------------------------------

struct Texture::impl {
    // The first entry carries the file name and the formats used for the whole upload; a cube map
    // adds one entry for each further face.
    std::vector<TextureImage> images;
    std::vector<GLuint> textures; // one entry while loaded
    GLenum target = GL_TEXTURE_2D;
    TextureType type = TextureType::Texture2D;
    // Tells that mipmaps were generated for the current GL texture, whereas isToBeMipmapped only
    // records the request.
    bool mipmapped = false;
    bool isToBeMipmapped = false;
    // The last minification filter chosen by upload or by the member setters. The static setters
    // work on a bare target and do not update it.
    GLint minFilter = GL_LINEAR;
    /// When set, a file that cannot be read is not reported but kept in `readError`.
    bool quiet = false;
    std::string readError;

    // 0 while nothing is uploaded, which includes a loaded texture whose file gave no data.
    [[nodiscard]] GLuint name() const { return textures.empty() ? 0 : textures.front(); }

    void readMissingData();
    void readDDS(TextureImage& first);
    void decodeImage(TextureImage& image);
    [[nodiscard]] bool hasData() const;
    void upload();
    void uploadLevel(GLenum levelTarget, const MipmapLevel& level, bool decodeBlocks) const;
};

// Gets the pixels for images that name a file and lack them. Pictures handed over in memory and
// render targets have no file name and are left alone, and a texture whose levels are all filled
// is not read again.
void Texture::impl::readMissingData() {
    if (images.empty()) return;
    // Only the first image names a file; a cube map's other faces come from the same DDS file.
    TextureImage& first = images.front();
    if (first.filename.empty()) return;
    bool missing = first.levels.empty();
    for (const MipmapLevel& level : first.levels) missing = missing || level.pixels.empty();
    if (!missing) return;
    if (isDDSFile(first.filename)) readDDS(first);
    else decodeImage(first);
}

// Replaces the levels of the images with those stored in the file, one image per face. On a read
// error the images keep what they had, and the error is kept for reloadFile as well as printed
// unless quiet.
void Texture::impl::readDDS(TextureImage& first) {
    const std::string file = first.filename; // `first` may move when faces are added
    const epriv::dds::Image dds = epriv::dds::readFile(file);
    if (!dds.ok) {
        readError = dds.error;
        if (!quiet) std::cout << "(Texture) " << file << ": " << dds.error << "; the texture has no data." << std::endl;
        return;
    }
    // A cube map is recognised from the file, not from the constructor's arguments, so target and
    // type change here, before upload creates the GL name. Mipmap generation is switched off,
    // leaving the cube map with the levels the file stores.
    if (dds.cubeMap) {
        target = GL_TEXTURE_CUBE_MAP;
        type = TextureType::CubeMap;
        isToBeMipmapped = false;
    }
    // The blocks are the same in either colour space: the texture's requested format says
    // whether they hold colours (sRGB) or data such as normals and masks (linear).
    first.internalFormat = epriv::dds::inColourSpace(dds.internalFormat, epriv::isSRGBFormat(first.internalFormat));
    first.pixelFormat = GL_RGBA;
    first.pixelType = GL_UNSIGNED_BYTE;
    // A copy made before the loop, because push_back may reallocate `images` and leave `first`
    // dangling. For the same reason the code after the loop goes through images.front().
    const TextureImage formats{first.internalFormat, first.pixelFormat, first.pixelType, {}, {}};
    for (std::size_t f = 0; f < dds.faces.size(); ++f) {
        if (f >= images.size()) images.push_back(formats);
        TextureImage& image = images[f];
        image.levels.clear();
        for (const auto& stored : dds.faces[f].levels)
            image.levels.push_back({stored.width, stored.height, stored.compressedSize, stored.level, stored.bytes});
    }
    // readError stays empty in this case, so reloadFile falls back to its own wording for a file
    // without a picture.
    if (images.front().levels.empty())
        std::cout << "(Texture) " << file << ": the DDS file holds no mipmap level (mipmap count 0); the texture has "
                  << "no data." << std::endl;
}

// Fills the image with a single level of RGBA bytes. A failed decode returns before the levels are
// cleared, so the image is left as it was.
void Texture::impl::decodeImage(TextureImage& image) {
    const epriv::image::Decoded decoded = epriv::image::readFile(image.filename);
    if (!decoded.ok) {
        readError = "the image cannot be decoded: " + decoded.error;
        if (!quiet)
            std::cout << "(Texture) " << image.filename << ": " << readError << "; the texture has no data." << std::endl;
        return;
    }
    MipmapLevel level;
    level.width = static_cast<std::int32_t>(decoded.width);
    level.height = static_cast<std::int32_t>(decoded.height);
    level.pixels = decoded.rgba;
    image.levels.clear();
    image.levels.push_back(std::move(level));
    // The decoded bytes are RGBA whatever the internal format, so they are uploaded as such.
    image.pixelFormat = GL_RGBA;
}

// Sends one level to the bound texture by one of three routes: blocks decoded to RGBA on the CPU,
// blocks handed over compressed, or plain texels. The formats come from the first image even for
// the other cube faces.
void Texture::impl::uploadLevel(GLenum levelTarget, const MipmapLevel& level, bool decodeBlocks) const {
    const TextureImage& first = images.front();
    const void* data = level.pixels.empty() ? nullptr : level.pixels.data();
    if (decodeBlocks && level.compressedSize != 0 && epriv::dds::canDecodeBlocks(first.internalFormat)) {
        const std::vector<std::uint8_t> texels = epriv::dds::decodeBlocks(
            first.internalFormat, level.width, level.height, level.pixels.data(), level.pixels.size());
        // An empty result means the blocks were not decoded; control then falls through and the
        // level is uploaded in its compressed form.
        if (!texels.empty()) {
            glTexImage2D(levelTarget, level.level, epriv::dds::decodedInternalFormat(first.internalFormat),
                         level.width, level.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
            return;
        }
    }
    if (isCompressedFormat(first.internalFormat) && level.compressedSize != 0) {
        glCompressedTexImage2D(levelTarget, level.level, static_cast<GLenum>(first.internalFormat), level.width,
                               level.height, 0, static_cast<GLsizei>(level.compressedSize), data);
    } else {
        // With a null `data` pointer GL reserves the storage and leaves its contents undefined.
        glTexImage2D(levelTarget, level.level, first.internalFormat, level.width, level.height, 0, first.pixelFormat,
                     first.pixelType, data);
    }
}

// Looks at the first level of the first image only, so an empty level further on does not stop the
// upload.
bool Texture::impl::hasData() const {
    if (type == TextureType::RenderTarget) return true; // its levels are sized, not filled
    if (images.empty() || images.front().levels.empty()) return false;
    return !images.front().levels.front().pixels.empty();
}

// Creates the GL texture from the images in memory and replaces any earlier one. The new texture
// is still bound on return, which reloadFile uses to set the anisotropy.
void Texture::impl::upload() {
    for (GLuint& name : textures) deleteTexture(name);
    textures.clear();
    // A picture without data (a missing or unreadable file) gets no GL name, so that whoever
    // samples textures sees it is absent instead of reading an empty texture.
    if (!hasData()) return;
    textures.assign(1, genAndBindTexture(target));

    // Rows are stored without padding, while GL's default assumes that each row starts at a
    // multiple of 4 bytes. This is context state and stays set after the upload.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Without a resource manager the choice is Automatic, and the renderer's name is passed along
    // for the decision. It is taken once, so all levels and faces follow the same route.
    const ResourceManager* resources = epriv::Core::resourceManager;
    const bool decodeBlocks = epriv::dds::decodesBlockFormats(
        resources != nullptr ? resources->blockFormatUpload() : BlockFormatUpload::Automatic,
        epriv::currentGLContextFacts().renderer);
    switch (type) {
    case TextureType::Texture2D:
        for (const MipmapLevel& level : images.front().levels) uploadLevel(target, level, decodeBlocks);
        break;
    case TextureType::CubeMap:
        // GL numbers the six face targets consecutively from +X, -X, +Y, -Y, +Z to -Z, so image 3
        // goes to the -Y face. Entries past the sixth are ignored, as they would run beyond the
        // face targets.
        for (std::size_t i = 0; i < images.size() && i < 6; ++i)
            for (const MipmapLevel& level : images[i].levels)
                uploadLevel(static_cast<GLenum>(GL_TEXTURE_CUBE_MAP_POSITIVE_X + i), level, decodeBlocks);
        break;
    // Only level 0 is reserved, without contents; something has to be drawn or cleared before it
    // is sampled.
    case TextureType::RenderTarget: {
        const TextureImage& first = images.front();
        if (!first.levels.empty())
            glTexImage2D(target, 0, first.internalFormat, first.levels.front().width, first.levels.front().height, 0,
                         first.pixelFormat, first.pixelType, nullptr);
        break;
    }
    }

    // GL's initial minification filter expects mipmaps, so a texture with one level would be
    // incomplete without this step. Each upload returns to these defaults, and filters or wrapping
    // set earlier by a caller have to be set again after a reload. The static setFilter does not
    // record the filter, hence the assignment.
    minFilter = GL_LINEAR;
    setFilter(target, TextureFilter::Linear);
    // Textures of type Texture2D tile; cube maps and render targets clamp, so filtering at an edge
    // does not blend in texels from the opposite side.
    setWrapping(target, type == TextureType::Texture2D ? TextureWrap::Repeat : TextureWrap::ClampToEdge);

    // A texture without levels has nothing to generate mipmaps from.
    if (isToBeMipmapped && !mipmapped && !images.front().levels.empty()) {
        glTexParameteri(target, GL_TEXTURE_BASE_LEVEL, 0);
        // GL_LINEAR was set just above, so this gives GL_LINEAR_MIPMAP_LINEAR. With a filter that
        // ignores mipmaps, the levels generated below would not be sampled.
        if (minFilter == GL_LINEAR) minFilter = GL_LINEAR_MIPMAP_LINEAR;
        else if (minFilter == GL_NEAREST) minFilter = GL_NEAREST_MIPMAP_NEAREST;
        glTexParameteri(target, GL_TEXTURE_MIN_FILTER, minFilter);
        glGenerateMipmap(target);
        mipmapped = true;
    }
}

// -------------------------------------------------------------------------------------------------
// Construction
// -------------------------------------------------------------------------------------------------

Texture::Texture(unsigned width, unsigned height, std::uint32_t pixelType, std::uint32_t pixelFormat,
                 std::int32_t internalFormat, float scale)
    : EngineResource("RenderTarget"), m_i(std::make_unique<impl>()) {
    TextureImage image;
    image.internalFormat = internalFormat;
    image.pixelFormat = pixelFormat;
    image.pixelType = pixelType;
    MipmapLevel level;
    // The scaled size is cut to whole pixels: 1280 * 0.5 gives 640, and 5 * 0.5 gives 2. The
    // level's pixels stay empty, which hasData accepts for a render target.
    level.width = static_cast<std::int32_t>(static_cast<unsigned>(static_cast<float>(width) * scale));
    level.height = static_cast<std::int32_t>(static_cast<unsigned>(static_cast<float>(height) * scale));
    image.levels.push_back(std::move(level));
    m_i->images.push_back(std::move(image));
    // Has to be set before load, because hasData and upload both decide by the type.
    m_i->type = TextureType::RenderTarget;
    m_i->target = GL_TEXTURE_2D;
    load();
}

Texture::Texture(const epriv::platform::Image& source, const std::string& textureName, std::uint32_t target, bool generateMipmaps,
                 std::int32_t internalFormat)
    : EngineResource(textureName), m_i(std::make_unique<impl>()) {
    TextureImage image;
    image.internalFormat = internalFormat;
    // The bytes are RGBA whatever the internal format; the table's format (GL_RGB for GL_RGB8)
    // would read them as three bytes per pixel.
    image.pixelFormat = GL_RGBA;
    image.pixelType = GL_UNSIGNED_BYTE;
    MipmapLevel level;
    level.width = static_cast<std::int32_t>(source.getSize().x);
    level.height = static_cast<std::int32_t>(source.getSize().y);
    // A null pointer leaves the level without pixels, and upload then creates no GL texture.
    // Widening the width first keeps the product out of 32-bit arithmetic; a 2 by 2 picture copies
    // 16 bytes.
    if (const std::uint8_t* rgba = source.getPixelsPtr())
        level.pixels.assign(rgba, rgba + static_cast<std::size_t>(level.width) * level.height * 4);
    image.levels.push_back(std::move(level));
    m_i->images.push_back(std::move(image));
    m_i->target = target;
    m_i->type = TextureType::Texture2D;
    m_i->isToBeMipmapped = generateMipmaps;
    load();
}

Texture::Texture(const epriv::platform::Image& source, const std::string& textureName, TextureFormat format,
                 bool generateMipmaps)
    : Texture(source, textureName, GL_TEXTURE_2D, generateMipmaps, epriv::glInternalFormat(format)) {}

Texture::Texture(const std::string& file, TextureFormat format, bool generateMipmaps)
    : Texture(file, generateMipmaps, epriv::glInternalFormat(format), GL_TEXTURE_2D) {}

// Only describes the image; with no levels yet, readMissingData sees the data as absent and reads
// the file during load. A DDS file may still change the target, type and internal format given
// here.
Texture::Texture(const std::string& file, bool generateMipmaps, std::int32_t internalFormat, std::uint32_t target)
    : EngineResource(file), m_i(std::make_unique<impl>()) {
    m_i->target = target;
    m_i->type = TextureType::Texture2D;
    m_i->isToBeMipmapped = generateMipmaps;
    TextureImage image;
    image.filename = file;
    image.internalFormat = internalFormat;
    image.pixelType = GL_UNSIGNED_BYTE;
    image.pixelFormat = pixelFormatFor(internalFormat);
    m_i->images.push_back(std::move(image));
    // `load` reads the file (a DDS file at once, before the upload), so that a file that cannot
    // be used is reported once.
    load();
}

// Deletes the GL texture, so a loaded object has to be destroyed while the context is still
// current.
Texture::~Texture() {
    if (isLoaded()) unload();
}

// -------------------------------------------------------------------------------------------------
// Lifecycle
// -------------------------------------------------------------------------------------------------

void Texture::load() {
    // A second call is a no-op until unload. The base class is told even when the file gave no
    // data, so a loaded texture can still have the address 0.
    if (isLoaded()) return;
    m_i->readMissingData();
    m_i->upload();
    std::cout << "(Texture) ";
    EngineResource::load();
}

void Texture::unload() {
    if (!isLoaded()) return;
    for (GLuint& name : m_i->textures) deleteTexture(name);
    m_i->textures.clear();
    // The generated levels went with the GL texture; without this reset the next upload would skip
    // generating them. The images are kept, and a later load uploads from them.
    m_i->mipmapped = false;
    std::cout << "(Texture) ";
    EngineResource::unload();
}

// Returns a reference into the current state, or to a static empty string when there is no image.
// reloadFile replaces that state, so the reference must not be kept across it.
const std::string& Texture::fileName() const {
    static const std::string none;
    return m_i->images.empty() ? none : m_i->images.front().filename;
}

// Reads the file again and replaces the texture. Everything that can be refused is checked on a
// separate impl, so on a false return the present texture is unchanged and `reason` tells why.
bool Texture::reloadFile(std::string& reason) {
    if (m_i->type == TextureType::RenderTarget || fileName().empty()) {
        reason = "the texture was not read from a file";
        return false;
    }
    const TextureImage& old = m_i->images.front();
    auto fresh = std::make_unique<impl>();
    // Keeps read errors out of the log while the file is tried; the caller gets them through
    // `reason`.
    fresh->quiet = true;
    // As the constructor left it: reading a DDS cube map makes it a cube map again.
    fresh->target = m_i->type == TextureType::CubeMap ? GL_TEXTURE_2D : m_i->target;
    fresh->isToBeMipmapped = m_i->isToBeMipmapped;
    TextureImage image;
    image.filename = old.filename;
    image.internalFormat = old.internalFormat; // keeps the colour space asked for
    image.pixelType = GL_UNSIGNED_BYTE;
    image.pixelFormat = pixelFormatFor(old.internalFormat);
    fresh->images.push_back(std::move(image));
    fresh->readMissingData();
    if (!fresh->hasData()) {
        reason = fresh->readError.empty() ? std::string("the file holds no picture") : fresh->readError;
        return false;
    }
    // The type is known only after reading, since a DDS file decides it by its contents. A change
    // is refused because the texture would then need another GL target than the one its users
    // bind.
    if (fresh->type != m_i->type) {
        reason = fresh->type == TextureType::CubeMap ? "a 2D texture cannot become a cube map"
                                                     : "a cube map cannot become a 2D texture";
        return false;
    }
    fresh->quiet = false;
    // A texture that is not loaded takes over the new data without any GL call, and its next load
    // uploads it.
    if (isLoaded()) {
        // The anisotropy a material gave the texture is not part of a load: it is carried over.
        const bool anisotropic = epriv::hasAnisotropicFiltering(epriv::currentGLContextFacts().extensions) && m_i->name() != 0;
        GLfloat anisotropy = 1.0f;
        if (anisotropic) {
            bind();
            glGetTexParameterfv(m_i->target, GL_TEXTURE_MAX_ANISOTROPY, &anisotropy);
        }
        // The old GL texture goes first, so the two do not occupy memory together. The new one may
        // get a different name, so an address taken before the reload must be fetched again.
        for (GLuint& name : m_i->textures) deleteTexture(name);
        m_i->textures.clear();
        fresh->upload();
        if (anisotropic && anisotropy > 1.0f) glTexParameterf(fresh->target, GL_TEXTURE_MAX_ANISOTROPY, anisotropy);
    }
    // Destroys the old impl, and with it whatever references from images(), pixels() or fileName()
    // pointed to.
    m_i = std::move(fresh);
    return true;
}

// Returns the first level's bytes from memory and reads them back from GL only when there are
// none. Data from a DDS file comes back as stored, which can be compressed blocks instead of RGBA.
// A read-back is kept, so later calls return the same bytes until resizeRenderTarget clears them.
const std::vector<std::uint8_t>& Texture::pixels() {
    static const std::vector<std::uint8_t> none;
    if (m_i->images.empty() || m_i->images.front().levels.empty()) return none;
    MipmapLevel& level = m_i->images.front().levels.front();
    if (!level.pixels.empty() || m_i->name() == 0) return level.pixels;
    // Four bytes per pixel: a 64 by 32 level needs 8192. The buffer must have its full size before
    // glGetTexImage writes into it.
    level.pixels.assign(static_cast<std::size_t>(level.width) * static_cast<std::size_t>(level.height) * 4, 0);
    bind();
    // Read back as 8-bit RGBA, which is exactly the size of the buffer whatever the texture's
    // own format (a float target read in its own type would write four times as much).
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // glGetTexImage takes a single face, not the cube map target, so a cube map is read from its
    // +X face.
    const GLenum face = m_i->target == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_CUBE_MAP_POSITIVE_X : m_i->target;
    glGetTexImage(face, 0, GL_RGBA, GL_UNSIGNED_BYTE, level.pixels.data());
    return level.pixels;
}

// Gives the existing GL texture new storage, so its name stays valid while its contents are lost.
// The size is used as given, without the constructor's scale. False means that this is no render
// target or has no level.
bool Texture::resizeRenderTarget(unsigned width, unsigned height) {
    if (m_i->type != TextureType::RenderTarget || m_i->images.empty() || m_i->images.front().levels.empty())
        return false;
    TextureImage& image = m_i->images.front();
    MipmapLevel& level = image.levels.front();
    level.width = static_cast<std::int32_t>(width);
    level.height = static_cast<std::int32_t>(height);
    // Drops an earlier read-back, which has the old size; the next call of pixels() reads again.
    level.pixels.clear();
    bind();
    glTexImage2D(m_i->target, 0, image.internalFormat, level.width, level.height, 0, image.pixelFormat,
                 image.pixelType, nullptr);
    return true;
}

// -------------------------------------------------------------------------------------------------
// Sampling parameters
// -------------------------------------------------------------------------------------------------

void Texture::setWrapping(std::uint32_t target, TextureWrap wrap) {
    const GLint value = epriv::glWrap(wrap);
    glTexParameteri(target, GL_TEXTURE_WRAP_S, value);
    glTexParameteri(target, GL_TEXTURE_WRAP_T, value);
    if (target == GL_TEXTURE_CUBE_MAP) glTexParameteri(target, GL_TEXTURE_WRAP_R, value);
}

void Texture::setMinFilter(std::uint32_t target, TextureFilter filter) {
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, epriv::glMinFilter(filter));
}

void Texture::setMagFilter(std::uint32_t target, TextureFilter filter) {
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, epriv::glMagFilter(filter));
}

void Texture::setFilter(std::uint32_t target, TextureFilter filter) {
    setMinFilter(target, filter);
    setMagFilter(target, filter);
}

// The member setters bind this texture and then use the static ones; it stays bound afterwards.
void Texture::setWrapping(TextureWrap wrap) {
    bind();
    setWrapping(m_i->target, wrap);
}

void Texture::setFilter(TextureFilter filter) {
    bind();
    setFilter(m_i->target, filter);
    // Keeps minFilter() in step with GL. The magnification filter is not recorded, so setMagFilter
    // has no such line.
    m_i->minFilter = epriv::glMinFilter(filter);
}

void Texture::setMinFilter(TextureFilter filter) {
    bind();
    setMinFilter(m_i->target, filter);
    m_i->minFilter = epriv::glMinFilter(filter);
}

void Texture::setMagFilter(TextureFilter filter) {
    bind();
    setMagFilter(m_i->target, filter);
}

// Without a GL texture the name is 0, which unbinds whatever was bound to the target.
void Texture::bind() const { bindTexture(m_i->target, m_i->name()); }

// -------------------------------------------------------------------------------------------------
// Queries
// -------------------------------------------------------------------------------------------------

std::uint32_t Texture::address() const { return m_i->name(); }
std::uint32_t Texture::target() const { return m_i->target; }
TextureType Texture::type() const { return m_i->type; }
bool Texture::mipmapped() const { return m_i->mipmapped; }
bool Texture::isToBeMipmapped() const { return m_i->isToBeMipmapped; }
std::int32_t Texture::minFilter() const { return m_i->minFilter; }
const std::vector<TextureImage>& Texture::images() const { return m_i->images; }

// The size of the first level in memory, so it is also known while unloaded. A texture without
// data reports 0, and a cube map reports its first face.
int Texture::width() const {
    if (m_i->images.empty() || m_i->images.front().levels.empty()) return 0;
    return m_i->images.front().levels.front().width;
}

int Texture::height() const {
    if (m_i->images.empty() || m_i->images.front().levels.empty()) return 0;
    return m_i->images.front().levels.front().height;
}

// Judged by the image's internal format, so it stays true when upload decoded the blocks and GL
// holds plain texels.
bool Texture::compressed() const {
    return !m_i->images.empty() && isCompressedFormat(m_i->images.front().internalFormat);
}

std::uint32_t Texture::pixelFormatFor(std::int32_t internalFormat) { return epriv::pixelFormatFor(internalFormat); }

bool Texture::isCompressedFormat(std::int32_t internalFormat) { return epriv::isCompressedFormat(internalFormat); }

} // namespace Engine
