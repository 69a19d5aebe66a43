/*
 * Forwards subscriptions to the global event manager: registering requires one to exist, while
 * unregistering after its destruction does nothing.
 */
#include "core/Event.h"

#include "core/EngineGlobals.h"
#include "core/EventManager.h"

namespace Engine {

void EventObserver::registerEvent(EventType type) {
    epriv::Core::eventManager->subscribe(this, type);
}

void EventObserver::unregisterEvent(EventType type) {
    if (epriv::Core::eventManager) epriv::Core::eventManager->unsubscribe(this, type);
}

} // namespace Engine
