/*
 * Registers assets in one handle table, which owns them once a non-null handle comes back, and
 * holds the engine window and an optional file watcher. Every add function here goes through
 * addResource, so the watcher learns of each new entry. The constructor publishes the manager in
 * the engine globals, and the destructor takes resources, window and globals down in a fixed
 * order.
 */
#include "resources/ResourceManager.h"

#include "core/EngineGlobals.h"
#include "core/EngineWindow.h"
#include "core/EventManager.h"
#include "gl/GLObjectCensus.h"
#include "resources/AssetReloader.h"
#include "resources/EngineResource.h"
#include "resources/Material.h"
#include "resources/Sound.h"
#include "resources/Texture.h"

#include <iostream>
#include <utility>

namespace Engine {

ResourceManager::ResourceManager() : handleManager(std::make_unique<epriv::HandleManager>()) {
    epriv::Core::resourceManager = this;
}

ResourceManager::~ResourceManager() {
    reloader.reset(); // refers to the table
    handleManager.reset();
    // The census runs after the table is gone, so it counts what the resources left, and before
    // the window closes.
    if (reportGLObjectsAtExit && window)
        std::cout << "GL objects left at exit: " << epriv::GLObjectCensus::take().text() << std::endl;
    if (window) window->close();
    // Compared while window still holds its pointer; an event manager reading some other window
    // keeps it.
    if (epriv::Core::eventManager && epriv::Core::eventManager->getWindow() == window.get())
        epriv::Core::eventManager->setWindow(nullptr);
    window.reset();
    // A manager created later may have replaced this one in the global, and its entry must
    // survive.
    if (epriv::Core::resourceManager == this) epriv::Core::resourceManager = nullptr;
}

Handle ResourceManager::addResource(EngineResource* resource, ResourceType type) {
    const Handle handle = handleManager->addResource(resource, static_cast<std::uint32_t>(type));
    // A null handle means the table took nothing, so there is nothing to track.
    if (reloader && !handle.null()) reloader->track(handle);
    return handle;
}

bool ResourceManager::watchFiles() {
    if (!reloader) {
        reloader = std::make_unique<epriv::AssetReloader>(*handleManager);
        // Catches up on resources registered before watching began; later ones arrive through
        // addResource. A repeated call skips this.
        reloader->trackAll();
    }
    return reloader->available();
}

std::size_t ResourceManager::reloadChangedFiles() { return reloader ? reloader->reloadChanged() : 0; }

Handle ResourceManager::addTexture(Texture* texture) { return addResource(texture, ResourceType::Texture); }

Texture* ResourceManager::getTexture(const std::string& name) const { return findByName<Texture>(name); }

Handle ResourceManager::addMaterial(const std::string& name, const std::string& diffuse, const std::string& normal,
                                    const std::string& glow, const std::string& specular) {
    auto* material = new Material(name, diffuse, normal, glow, specular);
    const Handle handle = addResource(material, ResourceType::Material);
    // On a null handle ownership stays here, so the material is deleted and the caller receives
    // the null handle.
    if (handle.null()) {
        std::cout << "(Material) : " << name << " could not be registered: the resource table is full." << std::endl;
        delete material;
    }
    return handle;
}

Handle ResourceManager::addSound(const std::string& file, SoundLoading loading) {
    auto* sound = new Sound(file, loading);
    const Handle handle = addResource(sound, ResourceType::Sound);
    if (handle.null()) {
        std::cout << "(Sound) : " << file << " could not be registered: the resource table is full." << std::endl;
        delete sound;
    }
    return handle;
}

EngineWindow& ResourceManager::createWindow(const std::string& title, bool visible, unsigned width, unsigned height,
                                            WindowHooks hooks) {
    window = std::make_unique<EngineWindow>(title, visible, width, height, std::move(hooks));
    if (epriv::Core::eventManager) epriv::Core::eventManager->setWindow(window.get());
    return *window;
}

} // namespace Engine
