/*
 * Loads a bitmap font in a fixed order: description text, page texture, then glyphs, whose
 * coordinates depend on the page's size. m_Page is the pointer used for access, while ownership
 * lies with the resource manager or, failing that, with m_UnregisteredPage. reloadDescription
 * repeats the reading and layout against the existing page.
 */
#include "resources/Font.h"

#include "core/EngineGlobals.h"
#include "core/platform/RegularFile.h"
#include "resources/FontDescription.h"
#include "resources/ResourceManager.h"
#include "resources/Texture.h"

#include <GL/glew.h>
#include <iostream>
#include <string_view>
#include <utility>

namespace Engine {

namespace {

void reportUnreadable(const std::string& file, const std::string& reason) {
    std::cout << "(Font) " << file << ": the font description cannot be read: " << reason << "; the font has no glyphs."
              << std::endl;
}

} // namespace

Font::Font(const std::string& file) : EngineResource(file) {
    // The description is opened before anything else, so that a missing font costs one line
    // and no page texture.
    std::string text;
    std::string error;
    if (!epriv::platform::readRegularFile(file, MAX_FILE_BYTES, text, error)) {
        reportUnreadable(file, error);
        return;
    }

    auto page = std::make_unique<Texture>(pageFileFor(file), false, GL_SRGB8_ALPHA8, GL_TEXTURE_2D);
    m_Page = page.get();
    // A null handle means the page was not registered, so the font must keep ownership. Releasing
    // it only after success avoids both a leak and a double delete.
    if (auto* resources = epriv::Core::resourceManager; resources && !resources->addTexture(page.get()).null())
        page.release(); // the table owns it now
    else
        m_UnregisteredPage = std::move(page);

    epriv::FontDescription description =
        epriv::readFontDescription(text, static_cast<float>(m_Page->width()), static_cast<float>(m_Page->height()));
    m_Glyphs = std::move(description.glyphs);
    // The count printed is that of m_Glyphs, so the move above has to come first.
    if (!description.fault.empty())
        std::cout << "(Font) " << file << ": " << description.fault << "; the font has " << m_Glyphs.size()
                  << (m_Glyphs.size() == 1 ? " glyph." : " glyphs.") << std::endl;
    load();
}

// Defined here because unique_ptr needs the complete Texture type to delete it, and the header
// only declares it.
Font::~Font() = default;

bool Font::reloadDescription(std::string& reason) {
    if (m_Page == nullptr) {
        reason = "the font was never read, so it has no page to lay glyphs out on";
        return false;
    }
    std::string text;
    // The name doubles as the path, so setName changes which file is read.
    if (!epriv::platform::readRegularFile(name(), MAX_FILE_BYTES, text, reason)) return false;
    epriv::FontDescription description =
        epriv::readFontDescription(text, static_cast<float>(m_Page->width()), static_cast<float>(m_Page->height()));
    if (!description.fault.empty()) {
        reason = description.fault;
        return false;
    }
    // Reached only without a fault, whereas the constructor keeps partial glyphs. Pointers
    // obtained earlier from glyph() become invalid here.
    m_Glyphs = std::move(description.glyphs);
    return true;
}

std::string Font::pageFileFor(const std::string& file) {
    const std::size_t dot = file.rfind('.');
    if (dot == std::string::npos) return file;
    return file.substr(0, dot) + ".png";
}

const FontGlyph* Font::glyph(unsigned char c) const {
    const auto it = m_Glyphs.find(c);
    return it == m_Glyphs.end() ? nullptr : &it->second;
}

} // namespace Engine
