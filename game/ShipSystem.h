#pragma once
// The ship systems: one object per system of a ship (reactor, thrusters, shields, warp drive,
// sensors), owned by the Ship and updated with it every frame. In this game they carry only their
// starting values; their update does nothing.

#include <cstdint>

class Ship;

/// The kinds of ship system, in the order a ship creates them; the number keys the ship's map.
enum class ShipSystemType : std::uint32_t {
    Reactor = 0,
    PitchThrusters = 1,
    YawThrusters = 2,
    RollThrusters = 3,
    Shields = 4,
    MainThrusters = 5,
    WarpDrive = 6,
    Sensors = 7,
};
inline constexpr std::uint32_t SHIP_SYSTEM_COUNT = 8;

class ShipSystem {
public:
    /// A system of `type` belonging to `ship`, at full health and power.
    ShipSystem(ShipSystemType type, Ship* ship);
    /// Drops health and power to 0.
    virtual ~ShipSystem();
    ShipSystem(const ShipSystem&) = delete; // owned by one ship
    ShipSystem& operator=(const ShipSystem&) = delete;

    /// One frame of the system; does nothing in every system of this game.
    virtual void update(const double& dt);

    Ship* ship;
    ShipSystemType type;
    float health = 1.0f;
    float power = 1.0f;
};

class ShipSystemReactor final : public ShipSystem {
public:
    explicit ShipSystemReactor(Ship* ship) : ShipSystem(ShipSystemType::Reactor, ship) {}
    float energy = 1000.0f;
    float energyMax = 1000.0f;
};

class ShipSystemPitchThrusters final : public ShipSystem {
public:
    explicit ShipSystemPitchThrusters(Ship* ship) : ShipSystem(ShipSystemType::PitchThrusters, ship) {}
};

class ShipSystemYawThrusters final : public ShipSystem {
public:
    explicit ShipSystemYawThrusters(Ship* ship) : ShipSystem(ShipSystemType::YawThrusters, ship) {}
};

class ShipSystemRollThrusters final : public ShipSystem {
public:
    explicit ShipSystemRollThrusters(Ship* ship) : ShipSystem(ShipSystemType::RollThrusters, ship) {}
};

class ShipSystemShields final : public ShipSystem {
public:
    explicit ShipSystemShields(Ship* ship) : ShipSystem(ShipSystemType::Shields, ship) {}
};

class ShipSystemMainThrusters final : public ShipSystem {
public:
    explicit ShipSystemMainThrusters(Ship* ship) : ShipSystem(ShipSystemType::MainThrusters, ship) {}
};

class ShipSystemWarpDrive final : public ShipSystem {
public:
    explicit ShipSystemWarpDrive(Ship* ship) : ShipSystem(ShipSystemType::WarpDrive, ship) {}
};

class ShipSystemSensors final : public ShipSystem {
public:
    explicit ShipSystemSensors(Ship* ship) : ShipSystem(ShipSystemType::Sensors, ship) {}
};
