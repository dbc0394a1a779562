/*
 * Checks the engine's list of changed transforms on small object trees: what puts a transform on
 * it, in which order, and what takes it off. Each test builds its own engine, changes some
 * transforms and compares the names on the list with the expected ones. Entries pile up across
 * calls until ClearMovedTransforms empties the list, ForgetMove drops one transform or an object
 * is destroyed, so the expected names depend on the order of the calls.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "core_test_util.h"

namespace {

std::vector<std::string> MovedNames(const Engine& engine) {
  std::vector<std::string> out;
  // The list can hold null slots, so its size may exceed the number of names returned here.
  for (const Transform* t : engine.movedTransforms())
    if (t) out.push_back(t->gameObject().name);
  return out;
}

TEST(MovedTransforms, ListEachChangedTransformOnceInOrderOfItsFirstChange) {
  Engine engine;
  GameObject* a = engine.CreateObject("a");
  GameObject* b = engine.CreateObject("b", a);
  GameObject* c = engine.CreateObject("c");
  GameObject* d = engine.CreateObject("d");
  GameObject* e = engine.CreateObject("e");
  EXPECT_TRUE(MovedNames(engine).empty());  // made, not moved

  b->transform().SetLocalPosition({1, 0, 0});  // a child alone: its parent is not listed
  c->transform().SetRotation(Quaternion::Euler(0, 90, 0));
  b->transform().SetLocalScale({2, 2, 2});           // listed already
  d->transform().SetParent(&a->transform(), false);  // a new chain, the same local values
  // A new layer counts as a change too, though position, rotation and scale stay as they were.
  e->SetLayer(4);
  EXPECT_EQ(MovedNames(engine), (std::vector<std::string>{"b", "c", "d", "e"}));
  EXPECT_TRUE(b->transform().moved());
  EXPECT_FALSE(a->transform().moved());

  engine.ClearMovedTransforms();
  EXPECT_TRUE(MovedNames(engine).empty());
  EXPECT_FALSE(b->transform().moved());
  c->transform().Translate({0, 1, 0});
  EXPECT_EQ(MovedNames(engine), std::vector<std::string>{"c"});
}

TEST(MovedTransforms, FreedAndForgottenTransformsLeaveTheList) {
  Engine engine;
  GameObject* keep = engine.CreateObject("keep");
  GameObject* root = engine.CreateObject("root");
  GameObject* child = engine.CreateObject("child", root);
  GameObject* mine = engine.CreateObject("mine");
  keep->transform().SetPosition({1, 2, 3});
  child->transform().SetPosition({4, 5, 6});
  mine->transform().SetPosition({7, 8, 9});

  engine.DestroyImmediate(root);  // its child goes with it
  mine->transform().ForgetMove();
  EXPECT_EQ(MovedNames(engine), std::vector<std::string>{"keep"});
  EXPECT_FALSE(mine->transform().moved());
  mine->transform().SetPosition({0, 0, 0});  // a later change lists it again
  EXPECT_EQ(MovedNames(engine), (std::vector<std::string>{"keep", "mine"}));
}

TEST(MovedTransforms, WithoutAReaderTheListStaysAsLongAsTheLiveObjects) {
  Engine engine;
  GameObject* steady = engine.CreateObject("steady");
  steady->transform().SetPosition({1, 0, 0});
  // ClearMovedTransforms is not called here, so 2000 changed and destroyed objects pass through
  // the list. If each left its slot behind, the size would reach 2001 with steady's own; the bound
  // of 200 shows that slots are reclaimed.
  for (int i = 0; i < 2000; ++i) {
    GameObject* g = engine.CreateObject("spark");
    g->transform().SetPosition({0, static_cast<float>(i), 0});
    engine.DestroyImmediate(g);
  }
  EXPECT_LT(engine.movedTransforms().size(), 200u);
  EXPECT_EQ(MovedNames(engine), std::vector<std::string>{"steady"});
  // The slots were renumbered: forgetting the survivor still finds it.
  steady->transform().ForgetMove();
  EXPECT_TRUE(MovedNames(engine).empty());
}

}  // namespace
