// Trigger and collision callbacks: who hears them, how often, and changes made from inside them.

#include "platform/physics/physics_test_util.h"

namespace {

// The logs write each callback as text such as "Enter:Gate" into a named journal. Tests compare
// whole journals, so a missing, repeated or misplaced callback fails as surely as a wrong one.
// Ball and Gate build the usual pair and fill in the log pointers, which tests use to hook their
// own actions into a callback.
class ContactsTest : public PhysicsTest {
 protected:
  // A ball body on "Ball" whose sphere sits on the child "BallShape"; both objects log.
  GameObject* Ball(Vector3 position, bool gravity = true) {
    GameObject* ball = engine.CreateObject("Ball");
    ball->transform().SetPosition(position);
    ball->AddComponent<Rigidbody>()->useGravity = gravity;
    ballLog = ball->AddComponent<ContactLog>(&ballJournal);
    // Putting the sphere on a child separates the body's object from the collider's object, so
    // tests can check that both of them hear a contact.
    GameObject* shape = engine.CreateObject("BallShape", ball);
    shape->AddComponent<SphereCollider>()->radius = 0.5f;
    shapeLog = shape->AddComponent<ContactLog>(&shapeJournal);
    return ball;
  }
  // The last argument makes the box a trigger. At the default position it spans y from 1.5 to 2.5.
  GameObject* Gate(Vector3 position = {0, 2, 0}) {
    GameObject* gate = StaticBox("Gate", position, {4, 1, 4}, true);
    gateLog = gate->AddComponent<ContactLog>(&gateJournal);
    return gate;
  }

  // The text is kept outside the logging components, so a test can still read it after the objects
  // have been destroyed.
  ContactJournal& ballJournal = Journal("ball");
  ContactJournal& shapeJournal = Journal("shape");
  ContactJournal& gateJournal = Journal("gate");
  // Null until Ball or Gate has run. They point into scene objects, so they are usable only while
  // those objects live.
  ContactLog *ballLog = nullptr, *shapeLog = nullptr, *gateLog = nullptr;
};

TEST_F(ContactsTest, ABallFallingThroughATriggerEntersAndExitsOnce) {
  Gate();
  GameObject* ball = Ball({0, 5, 0});
  // Stops in the first frame that brings a callback, or after two seconds, so the height below is
  // the height at entry.
  engine.RunUntil([&] { return !gateJournal.empty(); }, 2);
  // The ball's bottom reaches the gate's top at y = 2.5, so its centre is near y = 3.
  EXPECT_NEAR(ball->transform().position().y, 3, 0.25f);
  engine.RunSeconds(2);

  ContactJournal both = {"Enter:Gate", "Exit:Gate"};
  EXPECT_EQ(ballJournal, both);   // the rigid body's object
  EXPECT_EQ(shapeJournal, both);  // the collider's object
  // The gate is told about the collider it met, so it sees the name of the child and not that of
  // the body's object.
  EXPECT_EQ(gateJournal, (ContactJournal{"Enter:BallShape", "Exit:BallShape"}));
  EXPECT_EQ(physics.touchingPairCount(), 0u);
}

TEST_F(ContactsTest, ATriggerRidingOnABodyMeetsStaticColliders) {
  GameObject* wall = StaticBox("Wall", {5, 0, 0}, {1, 4, 4});
  ContactJournal& wallJournal = Journal("wall");
  wall->AddComponent<ContactLog>(&wallJournal);
  GameObject* car = Box("Car", {0, 0, 0});
  Body(car)->useGravity = false;
  // The sensor has no Rigidbody of its own, so its sphere belongs to the car's body and the car's
  // log hears what it touches.
  GameObject* sensor = engine.CreateObject("Sensor", car);
  sensor->transform().SetLocalPosition({1.5f, 0, 0});
  auto* zone = sensor->AddComponent<SphereCollider>();
  zone->isTrigger = true;
  ContactJournal& carJournal = Journal("car");
  car->AddComponent<ContactLog>(&carJournal);
  Body(car)->SetVelocity({2, 0, 0});

  engine.RunSeconds(1.5f);  // the sensor's front (x = 2.5 + 3) passes the wall's face at 4.5
  // The sensor is still inside the wall, so there is no exit yet. The car's own box reaches only x
  // = 3.5, which leaves the sensor as the sole source of the callback.
  EXPECT_EQ(carJournal, (ContactJournal{"Enter:Wall"}));
  EXPECT_EQ(wallJournal, (ContactJournal{"Enter:Sensor"}));
  EXPECT_LT(car->transform().position().x,
            4);  // a trigger pushes nothing, and the car is not yet there
}

TEST_F(ContactsTest, ALandingBoxGetsOneCollisionEnterOnEachSide) {
  GameObject* ground = Ground();
  ContactJournal& groundJournal = Journal("ground");
  ContactJournal& boxJournal = Journal("box");
  auto* groundLog = ground->AddComponent<ContactLog>(&groundJournal);
  GameObject* box = Box("Box", {0, 3, 0});
  auto* boxLog = box->AddComponent<ContactLog>(&boxJournal);
  engine.RunSeconds(4);

  // The box goes on touching the ground after it lands, so a single entry shows that a lasting
  // contact is not reported as new again.
  EXPECT_EQ(boxJournal, (ContactJournal{"Collision:Ground"}));
  EXPECT_EQ(groundJournal, (ContactJournal{"Collision:Box"}));
  ASSERT_EQ(boxLog->collisions.size(), 1u);
  const Collision& seenByBox = boxLog->collisions[0];
  // The ground has no Rigidbody, so that field is null, and a handler must use gameObject or
  // collider to identify a static partner.
  EXPECT_EQ(seenByBox.rigidbody, nullptr);
  EXPECT_EQ(seenByBox.gameObject, ground);
  ASSERT_FALSE(seenByBox.contacts.empty());
  for (const ContactPoint& cp : seenByBox.contacts) {
    ExpectNear(cp.normal, {0, 1, 0}, 1e-3f);  // from the ground towards the box
    EXPECT_NEAR(cp.point.y, 0, 0.05f);
    EXPECT_EQ(cp.thisCollider, box->GetComponent<Collider>());
  }
  // It fell 2.5 m: about 7 m/s, the ground coming up at it.
  EXPECT_NEAR(seenByBox.relativeVelocity.y, 7.0f, 0.3f);

  // The same contact seen from the other side: the normal and the relative velocity both change
  // sign, as each side gets them from its own point of view.
  const Collision& seenByGround = groundLog->collisions[0];
  EXPECT_EQ(seenByGround.rigidbody, Body(box));
  ExpectNear(seenByGround.contacts[0].normal, {0, -1, 0}, 1e-3f);
  EXPECT_NEAR(seenByGround.relativeVelocity.y, -7.0f, 0.3f);
}

TEST_F(ContactsTest, KinematicBodiesMeetTriggersAndDynamicBodiesOnly) {
  Gate({0, 0, 0});
  GameObject* ground = StaticBox("Slab", {0, -3, 0}, {4, 1, 4});
  ContactJournal& slabJournal = Journal("slab");
  ground->AddComponent<ContactLog>(&slabJournal);
  // The lift spans y from -3.1 to -2.1 and the slab ends at -2.5, so they overlap by 0.4 while the
  // gate at the origin stays clear.
  GameObject* lift = Box("Lift", {0, -2.6f, 0});  // overlaps the slab
  Body(lift)->isKinematic = true;
  ContactJournal& liftJournal = Journal("lift");
  lift->AddComponent<ContactLog>(&liftJournal);
  engine.RunFrames(2);
  EXPECT_TRUE(liftJournal.empty());  // kinematic against static: nothing
  // Moves the lift out of the slab and into the gate. The slab never reported an enter, so it must
  // not report an exit either.
  lift->transform().SetPosition({0, 0, 0});
  engine.RunFrames(2);
  EXPECT_EQ(liftJournal, (ContactJournal{"Enter:Gate"}));
  EXPECT_TRUE(slabJournal.empty());
}

// ---- changing the world from a callback ---------------------------------------------------------

TEST_F(ContactsTest, DestroyingTheTriggerInItsOwnEnterIsSafe) {
  GameObject* gate = Gate();
  // The gate is destroyed while its own enter is being delivered, so the remaining listeners of
  // that contact must still get their callback.
  gateLog->onEnter = [&](Collider*) { engine.Destroy(gate); };
  Ball({0, 5, 0});
  engine.RunSeconds(2);
  // The gate hears no exit, because it is the side that goes away.
  EXPECT_EQ(gateJournal, (ContactJournal{"Enter:BallShape"}));
  // The ball still heard the enter, and an exit when the gate went with the ball inside.
  EXPECT_EQ(ballJournal, (ContactJournal{"Enter:Gate", "Exit:Gate"}));
  EXPECT_EQ(shapeJournal, (ContactJournal{"Enter:Gate", "Exit:Gate"}));
  EXPECT_EQ(physics.touchingPairCount(), 0u);
}

TEST_F(ContactsTest, DestroyingTheOtherSideAtOnceIsSafe) {
  Gate();
  Ball({0, 5, 0});
  gateLog->onEnter = [&](Collider* other) {
    // The collider sits on the child, so the root is taken to remove the whole ball. This happens
    // at once, in the middle of delivering contacts, so the delivery must cope with a partner that
    // disappears under it.
    engine.DestroyImmediate(&other->transform().root()->gameObject());
  };
  engine.RunSeconds(2);
  EXPECT_EQ(engine.Find("Ball"), nullptr);
  // The exit comes while the ball's collider is being destroyed, so the pointer is still good.
  EXPECT_EQ(gateJournal, (ContactJournal{"Enter:BallShape", "Exit:BallShape"}));
  EXPECT_EQ(physics.touchingPairCount(), 0u);
  EXPECT_EQ(physics.bodyCount(), 0u);
}

TEST_F(ContactsTest, DestroyingTheBallFromItsOwnEnterGivesTheGateAnExit) {
  Gate();
  GameObject* ball = Ball({0, 5, 0});
  ballLog->onEnter = [&](Collider* other) {
    EXPECT_EQ(other->name(), "Gate");
    // The ball removes itself, so it hears no exit, while the gate stays and does. This is the
    // mirror of the case where the gate destroys itself.
    engine.Destroy(ball);
  };
  engine.RunSeconds(2);
  EXPECT_EQ(gateJournal, (ContactJournal{"Enter:BallShape", "Exit:BallShape"}));
  EXPECT_EQ(ballJournal, (ContactJournal{"Enter:Gate"}));
  EXPECT_EQ(physics.bodyCount(), 0u);
}

TEST_F(ContactsTest, BodiesAddedAndCollidersDisabledFromCallbacksTakeEffect) {
  GameObject* ground = Ground();
  ContactJournal& groundJournal = Journal("ground");
  auto* groundLog = ground->AddComponent<ContactLog>(&groundJournal);
  // Captured by reference and filled in by the callback, so null afterwards means that the
  // callback never ran for the first box.
  GameObject* spawned = nullptr;
  groundLog->onCollision = [&](const Collision& c) {
    // The second box lands on the same ground and triggers this callback too. Without the check it
    // would spawn yet another box.
    if (c.gameObject->name != "First") return;
    spawned = Box("Second", {5, 2, 0});
    // In the ground's callback, collider is the other side's, so this switches off the first box.
    // Its body lives on without a shape and keeps falling.
    c.collider->SetEnabled(false);  // the first box now falls through
  };
  GameObject* first = Box("First", {0, 1, 0});
  engine.RunSeconds(2);
  ASSERT_NE(spawned, nullptr);
  EXPECT_NEAR(spawned->transform().position().y, 0.5f, 0.02f);
  EXPECT_LT(first->transform().position().y, -2);
  EXPECT_EQ(groundJournal, (ContactJournal{"Collision:First", "Collision:Second"}));
}

// ---- leaving a trigger without moving -----------------------------------------------------------

struct LeaveCase {
  const char* name;
  // A plain function pointer, so the lambdas in the table cannot capture anything and are handed
  // the engine and the ball instead.
  void (*leave)(Engine&, GameObject* ball);
  bool ballHearsExit;  // the ball's own side is still there to hear it
};

class LeaveTriggerTest : public ContactsTest, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(LeaveTriggerTest, GivesExactlyOneExit) {
  Gate();
  // With gravity off the ball would stay inside for good, so only the way of leaving under test
  // can end the contact.
  GameObject* ball = Ball({0, 2, 0}, false);  // resting inside the gate
  engine.RunFrames(2);
  ASSERT_EQ(gateJournal, (ContactJournal{"Enter:BallShape"}));

  GetParam().leave(engine, ball);
  // The extra frames give deferred destruction time to happen and would reveal a second exit.
  engine.RunFrames(3);
  EXPECT_EQ(gateJournal, (ContactJournal{"Enter:BallShape", "Exit:BallShape"}));
  if (GetParam().ballHearsExit) {
    EXPECT_EQ(ballJournal, (ContactJournal{"Enter:Gate", "Exit:Gate"}));
  }
  EXPECT_EQ(physics.touchingPairCount(), 0u);
}

// The rows that remove only the collider leave the ball's object and log in place, so the ball
// hears the exit. The rows that deactivate or destroy the whole ball take its listener away, and
// only the gate is checked.
INSTANTIATE_TEST_SUITE_P(
    Ways, LeaveTriggerTest,
    ::testing::Values(
        LeaveCase{"DisableCollider",
                  [](Engine&, GameObject* b) {
                    // The first child is BallShape, which holds the sphere. The body on the parent
                    // is left alone.
                    b->transform().GetChild(0)->gameObject().GetComponent<Collider>()->SetEnabled(
                        false);
                  },
                  true},
        LeaveCase{"DeactivateObject", [](Engine&, GameObject* b) { b->SetActive(false); }, false},
        LeaveCase{"DestroyCollider",
                  [](Engine& e, GameObject* b) {
                    e.Destroy(b->transform().GetChild(0)->gameObject().GetComponent<Collider>());
                  },
                  true},
        LeaveCase{"DestroyObject", [](Engine& e, GameObject* b) { e.Destroy(b); }, false},
        LeaveCase{"DestroyImmediate", [](Engine& e, GameObject* b) { e.DestroyImmediate(b); },
                  false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ContactsTest, ReenablingAColliderInsideATriggerEntersAgain) {
  Gate();
  GameObject* ball = Ball({0, 2, 0}, false);
  engine.RunFrames(2);
  auto* sphere = ball->transform().GetChild(0)->gameObject().GetComponent<Collider>();
  // The sphere never moves, so the later enter can come only from the contact having been ended
  // and forgotten when the collider was disabled.
  sphere->SetEnabled(false);
  engine.RunFrames(2);
  sphere->SetEnabled(true);
  engine.RunFrames(2);
  EXPECT_EQ(gateJournal, (ContactJournal{"Enter:BallShape", "Exit:BallShape", "Enter:BallShape"}));
}

TEST_F(ContactsTest, TurningATriggerSolidEndsItsTriggerContacts) {
  GameObject* gate = Gate();
  Ball({0, 2, 0}, false);
  engine.RunFrames(2);
  // The ball stays in place while the gate changes kind. The trigger contact must end first, and
  // the same overlap then counts as an ordinary collision.
  gate->GetComponent<Collider>()->isTrigger = false;
  engine.RunFrames(2);
  EXPECT_EQ(gateJournal,
            (ContactJournal{"Enter:BallShape", "Exit:BallShape", "Collision:BallShape"}));
}

TEST_F(ContactsTest, AnUnloadingSceneHearsNoExitsButTheObjectsThatStayDo) {
  // Created outside the scene's builder, so it stays when the level is unloaded.
  GameObject* zone = StaticBox("Zone", {20, 0, 0}, {4, 4, 4}, true);  // persistent
  zone->AddComponent<ContactLog>(&Journal("zone"));
  // The builder sets up two contacts: the ball inside the gate, both belonging to the scene, and
  // the car inside the zone, where only the car does. Gravity is off for both bodies, so the
  // overlaps last until the unload.
  engine.scenes().Register("Level", [&](Engine& e, Scene&) {
    GameObject* gate = e.CreateObject("Gate");
    auto* box = gate->AddComponent<BoxCollider>();
    box->size = {4, 4, 4};
    box->isTrigger = true;
    gate->AddComponent<ContactLog>(&gateJournal);
    GameObject* car = e.CreateObject("Car");
    car->transform().SetPosition({20, 0, 0});
    car->AddComponent<Rigidbody>()->useGravity = false;
    car->AddComponent<BoxCollider>();
    car->AddComponent<ContactLog>(&Journal("car"));
    GameObject* ball = e.CreateObject("Ball");
    ball->AddComponent<Rigidbody>()->useGravity = false;
    ball->AddComponent<SphereCollider>();
  });
  engine.scenes().LoadSceneNow("Level");
  engine.RunFrames(2);
  ASSERT_EQ(gateJournal, (ContactJournal{"Enter:Ball"}));
  ASSERT_EQ(Journal("car"), (ContactJournal{"Enter:Zone"}));

  // The unload is asynchronous, so it needs frames to complete before the journals are compared.
  engine.scenes().UnloadSceneAsync("Level");
  engine.RunFrames(2);
  EXPECT_EQ(gateJournal, (ContactJournal{"Enter:Ball"}));
  EXPECT_EQ(Journal("car"), (ContactJournal{"Enter:Zone"}));
  // The zone outlives its partner and must learn that the car is gone, or it would go on counting
  // it as inside.
  EXPECT_EQ(Journal("zone"), (ContactJournal{"Enter:Car", "Exit:Car"}));
}

}  // namespace
