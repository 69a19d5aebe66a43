/*
 * Keeps a map from file key to the handles that depend on that file, and turns each change the
 * watcher reports into reloads of those handles' resources. Tracking finds the concrete resource
 * type by casts and records its files; reloading looks the handles up again, so the map holds no
 * resource pointers. A file's meshes are handled as one group first, then its textures, fonts and
 * sounds one by one.
 */
#include "resources/AssetReloader.h"

#include "resources/Font.h"
#include "resources/HandleManager.h"
#include "resources/Mesh.h"
#include "resources/MeshRequest.h"
#include "resources/Sound.h"
#include "resources/Texture.h"

#include <algorithm>
#include <iostream>

namespace Engine::epriv {

AssetReloader::AssetReloader(HandleManager& handles) : m_Handles(handles) {}

void AssetReloader::follow(const std::string& file, Handle handle) {
    // An empty name or a file the watcher does not accept gets no entry in the map.
    if (file.empty() || !m_Watcher.watch(file)) return;
    auto& users = m_Users[platform::FileWatcher::keyOf(file)];
    // Tracking a resource twice leaves one entry, so one change reloads it once. Appending keeps
    // the handles in tracking order, which the font case relies on.
    if (std::find(users.begin(), users.end(), handle) == users.end()) users.push_back(handle);
}

void AssetReloader::track(Handle handle) {
    EngineResource* resource = m_Handles.getResource(handle);
    // Casting a null pointer gives null, so a handle without a resource falls through every branch
    // and nothing is followed.
    if (const auto* texture = dynamic_cast<const Texture*>(resource)) {
        follow(texture->fileName(), handle);
    } else if (const auto* mesh = dynamic_cast<const Mesh*>(resource)) {
        follow(mesh->sourceFile(), handle);
    } else if (const auto* sound = dynamic_cast<const Sound*>(resource)) {
        follow(sound->fileName(), handle);
    } else if (const auto* font = dynamic_cast<const Font*>(resource)) {
        follow(font->name(), handle);
        // After its page texture (registered before the font): the glyphs are laid out anew
        // for the page's new size.
        if (font->pageTexture() != nullptr) follow(font->pageTexture()->fileName(), handle);
    }
}

void AssetReloader::trackAll() {
    for (std::uint32_t i = 0; i < m_Handles.maxEntries(); ++i) {
        const HandleEntry& entry = m_Handles.entry(i);
        // Handle indices are one above the entry index: entry 0 is named by index 1.
        if (entry.active() && entry.resource != nullptr) track(Handle(i + 1, entry.counter(), 1));
    }
}

std::size_t AssetReloader::reloadChanged() {
    std::size_t reloaded = 0;
    for (const std::string& file : m_Watcher.changed()) {
        // The lookup must build its key with the same function as follow(), or the file's users
        // would not be found.
        const auto users = m_Users.find(platform::FileWatcher::keyOf(file));
        if (users == m_Users.end()) continue;
        // The meshes of one model file are read again together, in the order they were made.
        std::vector<Mesh*> meshes;
        for (const Handle handle : users->second)
            if (auto* mesh = dynamic_cast<Mesh*>(m_Handles.getResource(handle))) meshes.push_back(mesh);
        if (!meshes.empty()) {
            std::string reason;
            if (MeshRequest::reload(file, meshes, reason)) {
                std::cout << "(Mesh) " << file << " reloaded." << std::endl;
                // The group counts once: a model file with three tracked meshes adds 1, not 3.
                ++reloaded;
            } else {
                std::cout << "(Mesh) " << file << " not reloaded: " << reason << "; the previous mesh stays." << std::endl;
            }
        }
        // Meshes pass through this loop too, but reload() returns false for them, so they are
        // neither read nor counted twice. A page picture shared by a texture and its font can add
        // 2.
        for (const Handle handle : users->second)
            if (EngineResource* resource = m_Handles.getResource(handle))
                reloaded += reload(*resource, file) ? 1 : 0;
    }
    return reloaded;
}

bool AssetReloader::reload(EngineResource& resource, const std::string& file) {
    std::string reason;
    if (auto* texture = dynamic_cast<Texture*>(&resource)) {
        if (texture->reloadFile(reason)) {
            std::cout << "(Texture) " << file << " reloaded." << std::endl;
            return true;
        }
        std::cout << "(Texture) " << file << " not reloaded: " << reason << "; the previous picture stays." << std::endl;
        return false;
    }
    if (auto* font = dynamic_cast<Font*>(&resource)) {
        if (font->reloadDescription(reason)) {
            std::cout << "(Font) " << font->name() << " reloaded." << std::endl;
            return true;
        }
        std::cout << "(Font) " << font->name() << " not reloaded: " << reason << "; the previous glyphs stay." << std::endl;
        return false;
    }
    if (auto* sound = dynamic_cast<Sound*>(&resource)) {
        if (sound->reloadFile(reason)) {
            std::cout << "(Sound) " << file << " reloaded." << std::endl;
            return true;
        }
        std::cout << "(Sound) " << file << " not reloaded: " << reason << "; the previous sound stays." << std::endl;
        return false;
    }
    return false; // meshes are reloaded by file, above
}

} // namespace Engine::epriv
