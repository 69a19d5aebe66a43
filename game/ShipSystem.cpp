/*
 * Stores a system's owner and kind; the base update is an empty default.
 */
#include "ShipSystem.h"

ShipSystem::ShipSystem(ShipSystemType systemType, Ship* owner) : ship(owner), type(systemType) {}

ShipSystem::~ShipSystem() {
    health = 0.0f;
    power = 0.0f;
}

void ShipSystem::update(const double&) {}
