#pragma once
// The process-wide pointers through which the engine's parts reach each other. Each is set by
// the constructor of the object it names and cleared at shutdown; nothing reads them after.

namespace Engine {
class ResourceManager;
class SceneManager;
namespace epriv {
class EngineCore;
class EventManager;
class PhysicsManager;
class SoundManager;
class RenderManager;
class Renderer;
class ThreadManager;
} // namespace epriv
} // namespace Engine

namespace Engine::epriv::Core {
inline EngineCore* engine = nullptr;
inline EventManager* eventManager = nullptr;
inline PhysicsManager* physicsManager = nullptr;
inline Engine::ResourceManager* resourceManager = nullptr;
inline Engine::SceneManager* sceneManager = nullptr;
inline SoundManager* soundManager = nullptr;
inline RenderManager* renderManager = nullptr;
inline Renderer* renderer = nullptr;
inline ThreadManager* threadManager = nullptr;
} // namespace Engine::epriv::Core
