/*
 * Looks up or makes the texture for an image path, then hands its size and pixels to the window.
 */
#include "resources/WindowIcon.h"

#include "core/EngineGlobals.h"
#include "core/EngineWindow.h"
#include "resources/ResourceManager.h"
#include "resources/Texture.h"

#include <GL/glew.h>

#include <memory>

namespace Engine {

void setWindowIcon(EngineWindow& window, const std::string& path) {
    ResourceManager* resources = epriv::Core::resourceManager;
    std::unique_ptr<Texture> unregistered;
    Texture* texture = resources ? resources->getTexture(path) : nullptr;
    if (texture == nullptr) {
        auto made = std::make_unique<Texture>(path, false, GL_RGBA8, GL_TEXTURE_2D);
        texture = made.get();
        // A null handle is taken to mean the manager did not accept the texture, so ownership
        // stays here: `unregistered` keeps it alive past this block, until setIcon has been given
        // the pixels.
        if (resources && !resources->addTexture(made.get()).null()) made.release();
        else unregistered = std::move(made);
    }
    window.setIcon(static_cast<unsigned>(texture->width()), static_cast<unsigned>(texture->height()),
                   texture->pixels());
}

} // namespace Engine
