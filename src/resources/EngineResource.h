#pragma once
// EngineResource: the named, loadable base of every asset, program, framebuffer and scene.
// BindableResource adds the replaceable functors run when the resource is bound and unbound.

#include <cstdint>
#include <functional>
#include <string>

namespace Engine {

class EngineResource {
public:
    explicit EngineResource(std::string name = "");
    virtual ~EngineResource() = default;
    EngineResource(const EngineResource&) = delete; // registered by address
    EngineResource& operator=(const EngineResource&) = delete;

    /// Marks the resource loaded and prints ": <name> - loaded."; does nothing if already loaded.
    virtual void load();
    /// Marks it unloaded and prints ": <name> - unloaded."; does nothing if not loaded.
    virtual void unload();

    [[nodiscard]] const std::string& name() const { return m_Name; }
    void setName(const std::string& newName) { m_Name = newName; }
    [[nodiscard]] bool isLoaded() const { return m_IsLoaded; }
    [[nodiscard]] std::uint32_t useCount() const { return m_UseCount; }
    void incrementUseCount() { ++m_UseCount; }
    void decrementUseCount() {
        if (m_UseCount > 0) --m_UseCount;
    }

private:
    bool m_IsLoaded = false;
    std::string m_Name;
    std::uint32_t m_UseCount = 0;
};

/// The functor type of bind and unbind: copyable, nullary, replaceable at run time.
using BindFunctor = std::function<void()>;

class BindableResource : public EngineResource {
public:
    explicit BindableResource(std::string name = "");

    virtual void bind() { m_BindFunctor(); }
    virtual void unbind() { m_UnbindFunctor(); }

    void setCustomBindFunctor(BindFunctor functor) { m_BindFunctor = std::move(functor); }
    void setCustomUnbindFunctor(BindFunctor functor) { m_UnbindFunctor = std::move(functor); }
    /// The functors installed now, for telling the default ones from custom ones.
    [[nodiscard]] const BindFunctor& bindFunctor() const { return m_BindFunctor; }
    [[nodiscard]] const BindFunctor& unbindFunctor() const { return m_UnbindFunctor; }

private:
    BindFunctor m_BindFunctor;
    BindFunctor m_UnbindFunctor;
};

/// The functor that does nothing; installed on every bindable resource at construction.
struct emptyFunctor {
    template <class... Args> void operator()(Args&&...) const {}
};

} // namespace Engine
