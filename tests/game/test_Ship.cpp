// The ship without a window: what it is built with (systems, mass, damping, camera) and the
// camera keys F1, F2 and F3 with their rules, pressed as window events between frames.

#include "GameCamera.h"
#include "GameTestSupport.h"
#include "QuorvoSpace.h"
#include "QuorvoTunnel.h"
#include "Ship.h"
#include "ShipSystem.h"

#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <string>

namespace {

glm::vec3 positionOf(const EntityWrapper* object) { return object->getComponent<ComponentBody>()->position(); }

class ShipTest : public Game::test::EngineTest {
protected:
    ShipTest() {
        Game::resources.shipMesh = boxMesh({10.0f, 4.0f, 2.0f}); // extent 10 x 4 x 2
        scene = new QuorvoSpace(); // the scene list owns it
        core.sceneManager.setCurrentScene(scene);
        ship = scene->ship;
        camera = dynamic_cast<GameCamera*>(scene->getActiveCamera());
    }

    /// One frame in which `keys` go down, in this order, and come up again after the frame.
    void pressInOneFrame(std::initializer_list<sf::Keyboard::Key> keys) {
        for (const sf::Keyboard::Key key : keys) press(key);
        frame(0.016);
        for (const sf::Keyboard::Key key : keys) release(key);
    }

    /// Pauses the game (so that the scene no longer puts the ship back at the origin) and moves
    /// the ship to x = 5 and the outer tunnel to the origin: a key that centres the scene on the
    /// ship moves the tunnel to x = -5.
    void offsetTheShipWhilePaused() {
        Engine::pause(true);
        ship->getComponent<ComponentBody>()->setPosition(5.0f, 0.0f, 0.0f);
        scene->outerTunnel->getComponent<ComponentBody>()->setPosition(0.0f, 0.0f, 0.0f);
    }
    [[nodiscard]] bool centredOnTheShip() const {
        return positionOf(scene->outerTunnel) == glm::vec3(-5.0f, 0.0f, 0.0f) && positionOf(ship) == glm::vec3(0.0f);
    }

    QuorvoSpace* scene = nullptr;
    Ship* ship = nullptr;
    GameCamera* camera = nullptr;
};

TEST_F(ShipTest, IsBuiltWithEightSystemsAMassFromItsExtentAndNoDamping) {
    ASSERT_EQ(ship->shipSystems.size(), SHIP_SYSTEM_COUNT);
    for (std::uint32_t n = 0; n < SHIP_SYSTEM_COUNT; ++n) {
        SCOPED_TRACE("system " + std::to_string(n));
        ASSERT_EQ(ship->shipSystems.count(n), 1u);
        const ShipSystem& system = *ship->shipSystems.at(n);
        EXPECT_EQ(static_cast<std::uint32_t>(system.type), n);
        EXPECT_EQ(system.ship, ship);
        EXPECT_EQ(system.health, 1.0f);
        EXPECT_EQ(system.power, 1.0f);
    }
    const auto* reactor = dynamic_cast<const ShipSystemReactor*>(ship->shipSystems.at(0).get());
    ASSERT_NE(reactor, nullptr);
    EXPECT_EQ(reactor->energy, 1000.0f);
    EXPECT_EQ(reactor->energyMax, 1000.0f);
    EXPECT_NE(dynamic_cast<const ShipSystemSensors*>(ship->shipSystems.at(7).get()), nullptr);

    EXPECT_TRUE(ship->isPlayer);
    EXPECT_TRUE(ship->target.null());
    EXPECT_EQ(ship->camera, camera);

    const ComponentBody& body = *ship->getComponent<ComponentBody>();
    ASSERT_TRUE(body.hasPhysics());
    EXPECT_FLOAT_EQ(body.getMass(), 10.0f * 4.0f * 2.0f * 0.004f + 1.0f);
    ASSERT_NE(body.getRigidBody(), nullptr);
    EXPECT_EQ(body.getRigidBody()->getLinearDamping(), 0.0f);
    EXPECT_EQ(body.getRigidBody()->getAngularDamping(), 0.0f);
}

TEST_F(ShipTest, F2OrbitsTheShipWithTheTurnRatesResetEachTime) {
    offsetTheShipWhilePaused();
    camera->orbitYaw = 0.3f;
    pressInOneFrame({sf::Keyboard::F2});
    EXPECT_EQ(camera->mode, GameCameraMode::Orbit);
    EXPECT_EQ(camera->target, ship->entity());
    EXPECT_EQ(camera->player, ship->entity());
    EXPECT_TRUE(centredOnTheShip());

    // Turning, then F2 again in the next frame: still orbiting, rates back to 0 before the frame's turn.
    camera->orbitYaw = 0.3f;
    camera->orbitPitch = -0.2f;
    pressInOneFrame({sf::Keyboard::F2});
    EXPECT_EQ(camera->mode, GameCameraMode::Orbit);
    EXPECT_EQ(camera->orbitYaw, 0.0f);
    EXPECT_EQ(camera->orbitPitch, 0.0f);
}

TEST_F(ShipTest, F1WhileFollowingTheShipDoesNotRecentre) {
    offsetTheShipWhilePaused();
    pressInOneFrame({sf::Keyboard::F1});
    EXPECT_EQ(camera->mode, GameCameraMode::Follow);
    EXPECT_EQ(positionOf(ship), glm::vec3(5.0f, 0.0f, 0.0f));
    EXPECT_EQ(positionOf(scene->outerTunnel), glm::vec3(0.0f));
}

TEST_F(ShipTest, F1FromOrbitFollowsTheShipAndRecentres) {
    pressInOneFrame({sf::Keyboard::F2});
    offsetTheShipWhilePaused();
    pressInOneFrame({sf::Keyboard::F1});
    EXPECT_EQ(camera->mode, GameCameraMode::Follow);
    EXPECT_EQ(camera->target, ship->entity());
    EXPECT_TRUE(centredOnTheShip());
}

TEST_F(ShipTest, F3WithoutATargetFallsBackToFollowingFromOrbitAndDoesNothingWhileFollowing) {
    offsetTheShipWhilePaused();
    pressInOneFrame({sf::Keyboard::F3});
    EXPECT_EQ(camera->mode, GameCameraMode::Follow);
    EXPECT_EQ(positionOf(ship), glm::vec3(5.0f, 0.0f, 0.0f)) << "F3 while following without a target does nothing";

    pressInOneFrame({sf::Keyboard::F2});
    offsetTheShipWhilePaused();
    pressInOneFrame({sf::Keyboard::F3});
    EXPECT_EQ(camera->mode, GameCameraMode::Follow);
    EXPECT_EQ(camera->target, ship->entity());
    EXPECT_TRUE(centredOnTheShip());
}

TEST_F(ShipTest, F3WithATargetLooksFromTheShipAtItAndF3AgainFollowsTheShip) {
    Game::test::Prop beacon(*scene, Engine::Handle(), {0.0f, 0.0f, -100.0f});
    ship->target = beacon.entity();
    pressInOneFrame({sf::Keyboard::F3});
    EXPECT_EQ(camera->mode, GameCameraMode::FollowTarget);
    EXPECT_EQ(camera->target, beacon.entity());
    EXPECT_EQ(camera->player, ship->entity());

    pressInOneFrame({sf::Keyboard::F3});
    EXPECT_EQ(camera->mode, GameCameraMode::Follow);
    EXPECT_EQ(camera->target, ship->entity());
}

TEST_F(ShipTest, F2WhileOrbitingTheShipWithATargetOrbitsTheTarget) {
    Game::test::Prop beacon(*scene, Engine::Handle(), {0.0f, 0.0f, -100.0f});
    pressInOneFrame({sf::Keyboard::F2});
    ship->target = beacon.entity();
    pressInOneFrame({sf::Keyboard::F2});
    EXPECT_EQ(camera->mode, GameCameraMode::Orbit);
    EXPECT_EQ(camera->target, beacon.entity());
    EXPECT_EQ(camera->player, beacon.entity());
    // The scene is centred on the target now.
    EXPECT_EQ(positionOf(&beacon), glm::vec3(0.0f));
}

TEST_F(ShipTest, OfTwoKeysInOneFrameOnlyTheLastPressedActs) {
    pressInOneFrame({sf::Keyboard::F2, sf::Keyboard::F1});
    EXPECT_EQ(camera->mode, GameCameraMode::Follow) << "F1 last, and F1 while following does nothing";
    pressInOneFrame({sf::Keyboard::F1, sf::Keyboard::F2});
    EXPECT_EQ(camera->mode, GameCameraMode::Orbit);
}

TEST_F(ShipTest, AShipThatIsNotThePlayersIgnoresTheCameraKeys) {
    ship->isPlayer = false;
    pressInOneFrame({sf::Keyboard::F2});
    EXPECT_EQ(camera->mode, GameCameraMode::Follow);
}

} // namespace
