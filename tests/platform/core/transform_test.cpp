/*
 * Drives the transform hierarchy through an Engine and compares what comes back: world against
 * local values, reparenting, sibling order, path lookup and movement. Each test creates its own
 * Engine, so root order starts fresh and no objects carry over. Vectors go through ExpectNear and
 * rotations through ExpectSameRotation because both come out of float arithmetic. Order is checked
 * by name through ChildNames, while identity is checked by comparing Transform addresses.
 */
#include <gtest/gtest.h>

#include "core_test_util.h"

namespace {

void ExpectNear(Vector3 a, Vector3 b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

// Compares the one angle between the two rotations instead of four components, so the tolerance is
// a bound on the turn itself.
void ExpectSameRotation(Quaternion a, Quaternion b) {
  EXPECT_NEAR(Quaternion::Angle(a, b), 0, 0.05f);
}

std::vector<std::string> ChildNames(const Transform& t) {
  std::vector<std::string> out;
  for (int i = 0; i < t.childCount(); ++i) out.push_back(t.GetChild(i)->gameObject().name);
  return out;
}

TEST(Transform, WorldAndLocalUnderARotatedScaledParent) {
  Engine engine;
  Transform& parent = engine.CreateObject("car")->transform();
  parent.SetPosition({10, 0, 0});
  parent.SetRotation(Quaternion::Euler(0, 90, 0));  // forward is world right
  parent.SetLocalScale({2, 2, 2});
  Transform& child = engine.CreateObject("wheel", &parent.gameObject())->transform();

  child.SetLocalPosition({0, 0, 1});
  // The scale applies first, then the turn, then the offset: {0, 0, 1} becomes {0, 0, 2}, yaw 90
  // makes it {2, 0, 0}, and the car at {10, 0, 0} brings it to {12, 0, 0}.
  ExpectNear(child.position(), {12, 0, 0});  // one local unit forward, scaled by 2
  ExpectNear(child.forward(), {1, 0, 0});
  ExpectNear(child.lossyScale(), {2, 2, 2});

  child.SetPosition({10, 4, 0});
  // The world offset from the car is {0, 4, 0}. Yaw leaves y alone, and dividing by the scale of 2
  // gives 2.
  ExpectNear(child.localPosition(), {0, 2, 0});
  ExpectNear(child.position(), {10, 4, 0});

  child.SetRotation(Quaternion::Euler(0, 0, 0));
  // The car is turned by 90, so the child has to hold -90 to face world forward.
  ExpectSameRotation(child.localRotation(), Quaternion::Euler(0, -90, 0));
  ExpectSameRotation(child.rotation(), Quaternion::identity());

  // Point round trips through the whole chain.
  Transform& grandchild = engine.CreateObject("nut", &child.gameObject())->transform();
  grandchild.SetLocalPosition({1, 2, 3});
  grandchild.SetLocalRotation(Quaternion::Euler(10, 20, 30));
  Vector3 p{0.5f, -1, 2};
  ExpectNear(grandchild.InverseTransformPoint(grandchild.TransformPoint(p)), p);
  ExpectNear(grandchild.TransformPoint(Vector3::zero()), grandchild.position());
  ExpectNear(grandchild.InverseTransformDirection(grandchild.TransformDirection({0, 0, 1})),
             {0, 0, 1});
  // A vector picks up the scale of 2 inherited from the car but no translation. right() has unit
  // length, hence the factor.
  ExpectNear(grandchild.TransformVector({1, 0, 0}), grandchild.right() * 2);
}

TEST(Transform, SetParentKeepsWorldOrLocalValues) {
  Engine engine;
  Transform& parent = engine.CreateObject("pivot")->transform();
  parent.SetPosition({0, 5, 0});
  parent.SetRotation(Quaternion::Euler(0, 90, 0));
  parent.SetLocalScale({2, 1, 1});
  Transform& t = engine.CreateObject("coin")->transform();
  t.SetPosition({1, 2, 3});
  t.SetRotation(Quaternion::Euler(0, 45, 0));

  t.SetParent(&parent);  // world values stay
  EXPECT_EQ(t.parent(), &parent);
  ExpectNear(t.position(), {1, 2, 3});
  ExpectSameRotation(t.rotation(), Quaternion::Euler(0, 45, 0));
  EXPECT_EQ(t.gameObject().scene(), parent.gameObject().scene());

  t.SetParent(nullptr);  // back to a root, still in place
  EXPECT_EQ(t.parent(), nullptr);
  ExpectNear(t.position(), {1, 2, 3});
  // Leaving a parent scaled {2, 1, 1} must not leave any of that scale behind in the local values.
  ExpectNear(t.localScale(), {1, 1, 1});

  t.SetParent(&parent, false);  // local values stay
  ExpectNear(t.localPosition(), {1, 2, 3});
  // With the local values kept, the coin moves in the world: {1, 2, 3} scales to {2, 2, 3}, yaw 90
  // turns that into {3, 2, -2}, and the pivot lifts it to {3, 7, -2}.
  ExpectNear(t.position(), parent.TransformPoint({1, 2, 3}));

  // A cycle is refused.
  parent.SetParent(&t);
  // t already hangs below parent, so the call changes nothing and parent stays a root.
  EXPECT_EQ(parent.parent(), nullptr);
  EXPECT_TRUE(t.IsChildOf(&parent));
  // A transform counts as a child of itself, so a strict test needs its own comparison.
  EXPECT_TRUE(t.IsChildOf(&t));
  EXPECT_FALSE(parent.IsChildOf(&t));
  EXPECT_EQ(t.root(), &parent);
}

TEST(Transform, ReparentingUnderAnInactiveParentDeactivates) {
  Journal j;
  Engine engine;
  GameObject* off = engine.CreateObject("off");
  off->SetActive(false);
  GameObject* obj = engine.CreateObject("panel");
  obj->AddComponent<Recorder>(&j);
  // Drops what attaching the component recorded, so the journal holds only what reparenting
  // causes.
  j.clear();
  obj->transform().SetParent(&off->transform());
  EXPECT_EQ(j, (Journal{"OnDisable"}));
  EXPECT_FALSE(obj->activeInHierarchy());
  // Nobody switched the panel itself off, so leaving the inactive parent is enough to enable it
  // again.
  obj->transform().SetParent(nullptr);
  EXPECT_EQ(j, (Journal{"OnDisable", "OnEnable"}));
}

TEST(Transform, SiblingOrderAndFind) {
  Engine engine;
  GameObject* list = engine.CreateObject("list");
  for (const char* n : {"a", "b", "c", "d"}) engine.CreateObject(n, list);
  Transform& t = list->transform();
  EXPECT_EQ(ChildNames(t), (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(t.GetChild(2)->GetSiblingIndex(), 2);
  EXPECT_EQ(t.GetChild(4), nullptr);
  EXPECT_EQ(t.GetChild(-1), nullptr);

  t.Find("d")->SetAsFirstSibling();
  EXPECT_EQ(ChildNames(t), (std::vector<std::string>{"d", "a", "b", "c"}));
  t.Find("d")->SetAsLastSibling();
  EXPECT_EQ(ChildNames(t), (std::vector<std::string>{"a", "b", "c", "d"}));
  t.Find("a")->SetSiblingIndex(2);
  // The index counts places after the move: with a taken out the list is b, c, d, and slot 2 lies
  // between c and d.
  EXPECT_EQ(ChildNames(t), (std::vector<std::string>{"b", "c", "a", "d"}));
  t.Find("a")->SetSiblingIndex(99);  // clamped
  EXPECT_EQ(ChildNames(t), (std::vector<std::string>{"b", "c", "d", "a"}));

  // Roots have an order too.
  GameObject* second = engine.CreateObject("second");
  // The list object is root 0, and its four children do not count among the roots.
  EXPECT_EQ(second->transform().GetSiblingIndex(), 1);
  second->transform().SetAsFirstSibling();
  EXPECT_EQ(engine.scenes().persistentScene()->GetRootGameObjects()[0], second);

  // Find walks a path below the transform, inactive objects included.
  GameObject* deep = engine.CreateObject("deep", &t.Find("b")->gameObject());
  deep->SetActive(false);
  EXPECT_EQ(t.Find("b/deep"), &deep->transform());
  EXPECT_EQ(t.Find("b/nope"), nullptr);
  EXPECT_EQ(t.Find("x/deep"), nullptr);
  EXPECT_EQ(t.Find(""), &t);
}

TEST(Transform, MovesAndLooks) {
  Engine engine;
  Transform& t = engine.CreateObject("cam")->transform();
  t.SetRotation(Quaternion::Euler(0, 90, 0));
  t.Translate({0, 0, 2});  // self space: along its forward
  ExpectNear(t.position(), {2, 0, 0});
  t.Translate({0, 1, 0}, Space::World);
  ExpectNear(t.position(), {2, 1, 0});
  t.LookAt({2, 1, 10});
  ExpectNear(t.forward(), {0, 0, 1});
  t.RotateAround({0, 1, 0}, Vector3::up(), 90);
  // The offset from the pivot is {2, 0, 0}. A yaw of 90 turns it into {0, 0, -2}, and adding the
  // pivot back gives {0, 1, -2}; the facing turns by the same 90.
  ExpectNear(t.position(), {0, 1, -2});
  ExpectNear(t.forward(), {1, 0, 0});
  uint64_t v = t.version();
  t.SetLocalPosition({0, 0, 0});
  // The version only has to grow when the transform changes; the size of the step is left open.
  EXPECT_GT(t.version(), v);
}

}  // namespace
