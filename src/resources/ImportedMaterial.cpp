#include "resources/ImportedMaterial.h"

#include "resources/ImageFile.h"
#include "resources/Material.h"
#include "resources/ResourceManager.h"
#include "resources/Texture.h"

#include <GL/glew.h>
#include "core/platform/Image.h"
#include <assimp/GltfMaterial.h>
#include <assimp/material.h>
#include <assimp/scene.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <filesystem>
#include <memory>

namespace Engine::epriv {

namespace {

// Linear colour with opaque white as default, which leaves a texture unchanged when multiplied
// with it.
struct Colour {
    float r = 1.0f, g = 1.0f, b = 1.0f, a = 1.0f;
};

float toLinear(float srgb) { return srgb <= 0.04045f ? srgb / 12.92f : std::pow((srgb + 0.055f) / 1.055f, 2.4f); }
// Clamping comes first: a factor above 1 saturates instead of leaving the curve's range, and pow
// gets no negative base.
float toSRGB(float linear) {
    linear = std::clamp(linear, 0.0f, 1.0f);
    return linear <= 0.0031308f ? linear * 12.92f : 1.055f * std::pow(linear, 1.0f / 2.4f) - 0.055f;
}
// Rounds to the nearest step, so 0.5 (127.5) becomes 128. The clamp keeps the narrowing cast
// within 0 to 255.
std::uint8_t toByte(float value) { return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f)); }

// A missing key returns before `out` is written, so the caller's preset colour survives and a
// second key can be tried.
bool readColour(const aiMaterial& material, const char* key, unsigned type, unsigned index, Colour& out) {
    aiColor4D colour;
    if (material.Get(key, type, index, colour) != AI_SUCCESS) return false;
    out = {colour.r, colour.g, colour.b, colour.a};
    return std::isfinite(out.r) && std::isfinite(out.g) && std::isfinite(out.b) && std::isfinite(out.a);
}

// `out` changes only on success, which lets callers preset a default and ignore the result.
// Infinite and NaN values count as missing.
bool readFloat(const aiMaterial& material, const char* key, unsigned type, unsigned index, float& out) {
    ai_real value = 0;
    if (material.Get(key, type, index, value) != AI_SUCCESS || !std::isfinite(value)) return false;
    out = static_cast<float>(value);
    return true;
}

// Gives an untextured material a real picture, so the base colour takes the same upload path as a
// file's texture. Red, green and blue are encoded to sRGB because that picture is uploaded in an
// sRGB format; alpha stays linear, as such formats do not convert it.
ImportedImage solid(const Colour& linear) {
    ImportedImage image;
    image.width = image.height = 2;
    for (int i = 0; i < 4; ++i)
        image.rgba.insert(image.rgba.end(), {toByte(toSRGB(linear.r)), toByte(toSRGB(linear.g)), toByte(toSRGB(linear.b)),
                                             toByte(linear.a)});
    return image;
}

/// Applies `channel` (the source pixel's four bytes -> the output's red byte) to every pixel;
/// green and blue copy red, alpha is opaque.
template <class Channel> ImportedImage oneChannel(const ImportedImage& source, const Channel& channel) {
    ImportedImage out;
    out.width = source.width;
    out.height = source.height;
    out.rgba.resize(source.rgba.size());
    // The bound on i + 3 skips an incomplete last pixel and copes with an empty source without a
    // subtraction that could wrap.
    for (std::size_t i = 0; i + 3 < source.rgba.size(); i += 4) {
        const std::uint8_t value = channel(&source.rgba[i]);
        out.rgba[i] = out.rgba[i + 1] = out.rgba[i + 2] = value;
        out.rgba[i + 3] = 255;
    }
    return out;
}

// Weighted brightness from 0 to 1; the weights add up to 1, so white gives 1. The bytes are used
// as stored, without decoding sRGB first.
float luminance(const std::uint8_t* p) { return (0.2126f * p[0] + 0.7152f * p[1] + 0.0722f * p[2]) / 255.0f; }

/// True when the pixels look like a tangent-space normal map (bluish, red and green around the
/// middle) rather than a height map (grey).
bool looksLikeNormalMap(const ImportedImage& image) {
    // Judges by averages over the whole picture. A flat normal map of (128, 128, 255) averages
    // about 0.5, 0.5 and 1.0 and passes; a grey height map has equal averages and fails the 0.15
    // margin however bright it is.
    double r = 0.0, g = 0.0, b = 0.0;
    const std::size_t pixels = image.rgba.size() / 4;
    if (pixels == 0) return false;
    for (std::size_t i = 0; i < pixels; ++i) {
        r += image.rgba[i * 4];
        g += image.rgba[i * 4 + 1];
        b += image.rgba[i * 4 + 2];
    }
    r /= pixels * 255.0;
    g /= pixels * 255.0;
    b /= pixels * 255.0;
    return b > 0.7 && b > r + 0.15 && b > g + 0.15;
}

/// Finds, decodes and caches the texture `type`/`index` of `material`; an empty image (and one
/// line in `problems`) when the file names one that cannot be used, an empty image alone when
/// it names none.
class TextureReader {
public:
    TextureReader(const aiScene& scene, const std::string& modelFile, ImportedMaterial::ImageCache& cache,
                  std::vector<std::string>& problems)
        : m_Scene(scene), m_Folder(std::filesystem::path(modelFile).parent_path()), m_Cache(cache), m_Problems(problems) {
        // Absolute, so that a path resolves to an absolute one even where none of it exists.
        std::error_code error;
        m_Folder = std::filesystem::absolute(m_Folder.empty() ? std::filesystem::path(".") : m_Folder, error);
        if (!error) m_RealFolder = std::filesystem::weakly_canonical(m_Folder, error);
        if (error) m_RealFolder.clear();
    }

    ImportedImage read(const aiMaterial& material, aiTextureType type, unsigned index = 0) {
        aiString path;
        if (material.GetTextureCount(type) <= index || material.GetTexture(type, index, &path) != AI_SUCCESS) return {};
        const std::string name(path.C_Str());
        if (name.empty()) return {};
        if (const aiTexture* embedded = m_Scene.GetEmbeddedTexture(path.C_Str()))
            return cached("*embedded* " + name, [&] { return decodeEmbedded(*embedded, name); });
        if (!name.empty() && name[0] == '*') return problem(name, "no such embedded image");
        std::string relative = name;
        std::replace(relative.begin(), relative.end(), '\\', '/');
        // Only the model's folder and what is below it, links resolved: a model names no file
        // elsewhere on the disk, and the refusal of one says nothing of whether it exists.
        std::filesystem::path file;
        const bool inside = within(m_Folder / relative, file);
        if (!inside || !exists(file)) {
            // Exporters often write the author's own absolute paths: try the name beside the model.
            std::filesystem::path beside;
            const std::filesystem::path leaf = std::filesystem::path(relative).filename();
            if (!leaf.empty() && within(m_Folder / leaf, beside) && exists(beside)) file = beside;
            else return problem(name, inside ? "not found" : "outside the model's folder, not read");
        }
        return cached(file.string(), [&] {
            // One texture that cannot be had leaves its own slot empty, whatever the failure.
            try {
                image::Decoded decoded = image::readFile(file.string());
                if (!decoded.ok) return problem(name, decoded.error);
                return ImportedImage{decoded.width, decoded.height, std::move(decoded.rgba)};
            } catch (const std::exception& e) {
                return problem(name, e.what());
            }
        });
    }

private:
    /// Resolves `path` (links, "." and "..") into `resolved`; whether that lies in the model's
    /// folder or below it, compared component by component.
    bool within(const std::filesystem::path& path, std::filesystem::path& resolved) const {
        std::error_code error;
        resolved = std::filesystem::weakly_canonical(path, error);
        if (error || m_RealFolder.empty()) return false;
        auto part = resolved.begin();
        for (const auto& folderPart : m_RealFolder) {
            if (folderPart.empty()) continue; // the empty last element of a path ending in '/'
            if (part == resolved.end() || *part != folderPart) return false;
            ++part;
        }
        return true;
    }

    /// Whether something is at `path` (a regular file or not: reading it says which).
    static bool exists(const std::filesystem::path& path) {
        std::error_code error;
        return std::filesystem::exists(std::filesystem::status(path, error));
    }

    // Stores the outcome of `make` even when it is an empty image, so a broken picture is decoded
    // once per cache and a later request gets the empty image without a new problem line.
    // Returning a copy protects the cached pixels from the in-place edits done by the material
    // reader.
    template <class Make> ImportedImage cached(const std::string& key, const Make& make) {
        if (const auto known = m_Cache.find(key); known != m_Cache.end()) return known->second;
        ImportedImage image = make();
        m_Cache.emplace(key, image);
        return image;
    }

    // Returns the empty image itself, so a failing branch can report and leave in one statement.
    ImportedImage problem(const std::string& name, const std::string& why) {
        m_Problems.push_back("texture \"" + name + "\": " + why);
        return {};
    }

    ImportedImage decodeEmbedded(const aiTexture& texture, const std::string& name) {
        if (texture.pcData == nullptr) return problem(name, "embedded image without data");
        if (texture.mHeight == 0) {
            // A whole image file held in memory, mWidth bytes long.
            image::Decoded decoded = image::decode(reinterpret_cast<const std::uint8_t*>(texture.pcData), texture.mWidth);
            if (!decoded.ok) return problem(name, decoded.error);
            return ImportedImage{decoded.width, decoded.height, std::move(decoded.rgba)};
        }
        // Uncompressed texels bypass the image decoder and its size checks, so the side limit is
        // applied here before memory is taken: at most 16384 x 16384 pixels, or 2^30 bytes.
        if (texture.mWidth > image::MAX_SIDE || texture.mHeight > image::MAX_SIDE)
            return problem(name, "embedded image larger than " + std::to_string(image::MAX_SIDE) + " pixels a side");
        ImportedImage out;
        out.width = texture.mWidth;
        out.height = texture.mHeight;
        const std::size_t pixels = static_cast<std::size_t>(out.width) * out.height;
        out.rgba.resize(pixels * 4);
        for (std::size_t i = 0; i < pixels; ++i) {
            // Assimp stores a texel as blue, green, red, alpha; copying by member name puts the
            // bytes in RGBA order, which a plain memory copy would not.
            const aiTexel& t = texture.pcData[i];
            out.rgba[i * 4] = t.r;
            out.rgba[i * 4 + 1] = t.g;
            out.rgba[i * 4 + 2] = t.b;
            out.rgba[i * 4 + 3] = t.a;
        }
        return out;
    }

    const aiScene& m_Scene;
    std::filesystem::path m_Folder;
    std::filesystem::path m_RealFolder; ///< m_Folder with its links resolved; empty when it cannot be
    ImportedMaterial::ImageCache& m_Cache;
    std::vector<std::string>& m_Problems;
};

} // namespace

namespace {

// glTF's texture transform (offset, rotation, scale) back from Assimp's form of it, as one map of
// texture coordinates (the engine reads a glTF file's coordinates as the file gives them). Assimp's
// glTF reader keeps the scale, negates the rotation and moves the offset so that it turns about
// the texture's centre in a v-flipped space; the importer's UV flip then negates the rotation and
// the translation's v again.
glm::mat3 gltfTextureTransform(const aiUVTransform& assimp) {
    const float sx = assimp.mScaling.x, sy = assimp.mScaling.y;
    const float rotation = assimp.mRotation;  // glTF's, after the two negations
    const float tx = assimp.mTranslation.x;
    const float ty = -assimp.mTranslation.y; // before the importer's UV flip
    const float c = std::cos(rotation), s = std::sin(rotation);
    const float offsetX = tx - 0.5f * sx * (-c + s + 1.0f);
    const float offsetY = -(ty - 0.5f * sy * (s + c - 1.0f) - 1.0f + sy);
    // Offset, rotation and scale, in the sense of the Khronos texture-transform sample model
    // (its markers show the rotation's direction): (u, v) -> (c u + s v, -s u + c v) before
    // the offset. glm is column-major.
    const glm::mat3 scale(sx, 0.0f, 0.0f, 0.0f, sy, 0.0f, 0.0f, 0.0f, 1.0f);
    const glm::mat3 turn(c, -s, 0.0f, s, c, 0.0f, 0.0f, 0.0f, 1.0f);
    const glm::mat3 offset(1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, offsetX, offsetY, 1.0f);
    return offset * turn * scale;
}

} // namespace

ImportedMaterial ImportedMaterial::read(const aiScene& scene, const aiMaterial& material, const std::string& modelFile,
                                        ImageCache& cache) {
    ImportedMaterial out;
    aiString name;
    if (material.Get(AI_MATKEY_NAME, name) == AI_SUCCESS) out.name = name.C_Str();
    TextureReader textures(scene, modelFile, cache, out.problems);

    float metallicFactor = 0.0f;
    const bool metallicRoughness = readFloat(material, AI_MATKEY_METALLIC_FACTOR, metallicFactor);

    // Base colour: factor (linear) times texture (sRGB).
    Colour base;
    if (!readColour(material, AI_MATKEY_BASE_COLOR, base)) readColour(material, AI_MATKEY_COLOR_DIFFUSE, base);
    float opacity = 1.0f;
    if (readFloat(material, AI_MATKEY_OPACITY, opacity)) base.a *= std::clamp(opacity, 0.0f, 1.0f);
    ImportedImage baseTexture = textures.read(material, aiTextureType_BASE_COLOR);
    if (baseTexture.empty()) baseTexture = textures.read(material, aiTextureType_DIFFUSE);
    if (baseTexture.empty()) {
        out.diffuse = solid(base);
    } else {
        std::array<std::uint8_t, 256> red{}, green{}, blue{};
        for (int v = 0; v < 256; ++v) {
            const float linear = toLinear(static_cast<float>(v) / 255.0f);
            red[v] = toByte(toSRGB(linear * base.r));
            green[v] = toByte(toSRGB(linear * base.g));
            blue[v] = toByte(toSRGB(linear * base.b));
        }
        out.diffuse = std::move(baseTexture);
        for (std::size_t i = 0; i + 3 < out.diffuse.rgba.size(); i += 4) {
            std::uint8_t* p = &out.diffuse.rgba[i];
            p[0] = red[p[0]];
            p[1] = green[p[1]];
            p[2] = blue[p[2]];
            p[3] = toByte(p[3] / 255.0f * base.a);
        }
    }

    // Metal and smoothness: glTF's factors and packed texture (blue = metal, green = roughness;
    // smoothness is 1 - roughness, so it is baked whole and its factor left at 1), else a
    // shininess exponent turned into roughness as sqrt(2 / (exponent + 2)).
    if (metallicRoughness) {
        out.metalness = std::clamp(metallicFactor, 0.0f, 1.0f);
        float roughness = 1.0f;
        readFloat(material, AI_MATKEY_ROUGHNESS_FACTOR, roughness);
        roughness = std::clamp(roughness, 0.0f, 1.0f);
        out.smoothness = 1.0f - roughness;
        const ImportedImage packed = textures.read(material, AI_MATKEY_GLTF_PBRMETALLICROUGHNESS_METALLICROUGHNESS_TEXTURE);
        if (!packed.empty()) {
            out.metalness = std::clamp(metallicFactor, 0.0f, 1.0f);
            out.metalnessMap = oneChannel(packed, [](const std::uint8_t* p) { return p[2]; });
            out.smoothnessMap = oneChannel(packed, [roughness](const std::uint8_t* p) {
                return toByte(1.0f - roughness * static_cast<float>(p[1]) / 255.0f);
            });
            out.smoothness = 1.0f;
        }
    } else {
        float shininess = 0.0f;
        if (readFloat(material, AI_MATKEY_SHININESS, shininess) && shininess > 0.0f)
            out.smoothness = 1.0f - std::sqrt(2.0f / (shininess + 2.0f));
    }

    // Normal map: glTF and OBJ's "norm" name one; OBJ's map_bump and others a bump map that
    // counts only when it holds normals.
    float normalScale = 1.0f;
    readFloat(material, AI_MATKEY_GLTF_TEXTURE_SCALE(aiTextureType_NORMALS, 0), normalScale);
    ImportedImage normals = textures.read(material, aiTextureType_NORMALS);
    if (normals.empty()) {
        ImportedImage bump = textures.read(material, aiTextureType_HEIGHT);
        if (looksLikeNormalMap(bump)) normals = std::move(bump);
    }
    if (!normals.empty() && normalScale != 1.0f) {
        for (std::size_t i = 0; i + 3 < normals.rgba.size(); i += 4) {
            for (int c = 0; c < 2; ++c) {
                const float n = (static_cast<float>(normals.rgba[i + c]) / 255.0f * 2.0f - 1.0f) * normalScale;
                normals.rgba[i + c] = toByte(n * 0.5f + 0.5f);
            }
        }
    }
    out.normal = std::move(normals);

    // Occlusion in red: glTF's occlusion texture arrives as a light map.
    ImportedImage occlusion = textures.read(material, aiTextureType_AMBIENT_OCCLUSION);
    if (occlusion.empty() && metallicRoughness) occlusion = textures.read(material, aiTextureType_LIGHTMAP);
    if (!occlusion.empty()) out.occlusion = oneChannel(occlusion, [](const std::uint8_t* p) { return p[0]; });

    // Emission as glow: its brightness, factor times texture.
    Colour emissive{0.0f, 0.0f, 0.0f, 1.0f};
    const bool emissiveFactor = readColour(material, AI_MATKEY_COLOR_EMISSIVE, emissive);
    float intensity = 1.0f;
    readFloat(material, AI_MATKEY_EMISSIVE_INTENSITY, intensity);
    const float factor = (0.2126f * emissive.r + 0.7152f * emissive.g + 0.0722f * emissive.b) * intensity;
    ImportedImage emission = textures.read(material, aiTextureType_EMISSIVE);
    if (!emission.empty()) {
        // A black factor turns glTF's texture off; other formats leave it black beside a texture.
        const float scale = factor > 0.0f ? factor : (metallicRoughness && emissiveFactor ? 0.0f : 1.0f);
        if (scale > 0.0f) out.glow = oneChannel(emission, [scale](const std::uint8_t* p) { return toByte(luminance(p) * scale); });
    } else if (factor > 0.0f) {
        out.glowValue = std::clamp(factor, 0.0f, 1.0f);
    }

    // Specular intensity (OBJ's map_Ks, FBX, Collada).
    const ImportedImage specular = textures.read(material, aiTextureType_SPECULAR);
    if (!specular.empty()) out.specular = oneChannel(specular, [](const std::uint8_t* p) { return toByte(luminance(p)); });

    // Cut-out; glTF's opaque materials ignore their alpha (the geometry pass would blend by it).
    aiString alphaMode;
    if (material.Get(AI_MATKEY_GLTF_ALPHAMODE, alphaMode) == AI_SUCCESS) {
        const std::string mode = alphaMode.C_Str();
        if (mode == "MASK") {
            float cutoff = 0.5f;
            readFloat(material, AI_MATKEY_GLTF_ALPHACUTOFF, cutoff);
            out.alphaCutoff = std::clamp(cutoff, 0.0f, 1.0f);
        } else if (mode == "OPAQUE") {
            for (std::size_t i = 3; i < out.diffuse.rgba.size(); i += 4) out.diffuse.rgba[i] = 255;
        }
    }
    aiUVTransform transform;
    if (material.Get(AI_MATKEY_UVTRANSFORM(aiTextureType_BASE_COLOR, 0), transform) == AI_SUCCESS ||
        material.Get(AI_MATKEY_UVTRANSFORM(aiTextureType_DIFFUSE, 0), transform) == AI_SUCCESS)
        out.uvTransform = gltfTextureTransform(transform);
    int twoSided = 0;
    if (material.Get(AI_MATKEY_TWOSIDED, twoSided) == AI_SUCCESS) out.doubleSided = twoSided != 0;
    return out;
}

void ImportedMaterial::applyTo(Material& material, ResourceManager& resources, const std::string& textureName) const {
    auto attach = [&](const ImportedImage& image, MaterialComponentType slot, const char* what, GLint format) {
        if (image.empty()) return;
        epriv::platform::Image pixels;
        pixels.create(image.width, image.height, image.rgba.data());
        auto texture = std::make_unique<Texture>(pixels, textureName + " - " + what, GL_TEXTURE_2D, true, format);
        if (resources.addTexture(texture.get()).null()) return;
        material.addMaterialComponent(texture.release(), slot);
    };
    attach(diffuse, MaterialComponentType::Diffuse, "base colour", GL_SRGB8_ALPHA8);
    attach(normal, MaterialComponentType::Normal, "normal", GL_RGBA8);
    attach(glow, MaterialComponentType::Glow, "glow", GL_RGBA8);
    attach(specular, MaterialComponentType::Specular, "specular", GL_RGBA8);
    attach(occlusion, MaterialComponentType::AO, "occlusion", GL_RGBA8);
    attach(metalnessMap, MaterialComponentType::Metalness, "metalness", GL_RGBA8);
    attach(smoothnessMap, MaterialComponentType::Smoothness, "smoothness", GL_RGBA8);
    material.setMetalness(metalness);
    material.setSmoothness(smoothness);
    material.setGlow(glowValue);
    material.setAlphaCutoff(alphaCutoff);
    material.setDoubleSided(doubleSided);
    material.setUVTransform(uvTransform);
}

} // namespace Engine::epriv
