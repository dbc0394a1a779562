#pragma once
// Small physics scenes for the tests: an engine with a ground slab, boxes and balls, and a
// component that writes every contact callback it hears into a journal.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/core.h"
#include "platform/physics/physics.h"

using ContactJournal = std::vector<std::string>;

// Writes "Enter:<other>", "Exit:<other>" and "Collision:<other>" (the other collider's object).
class ContactLog : public Component {
 public:
  explicit ContactLog(ContactJournal* journal) : journal_(journal) {}

  void OnTriggerEnter(Collider* other) override {
    journal_->push_back("Enter:" + other->name());
    if (onEnter) onEnter(other);
  }
  void OnTriggerExit(Collider* other) override {
    journal_->push_back("Exit:" + other->name());
    if (onExit) onExit(other);
  }
  void OnCollisionEnter(const Collision& c) override {
    journal_->push_back("Collision:" + c.collider->name());
    collisions.push_back(c);
    if (onCollision) onCollision(c);
  }

  std::function<void(Collider*)> onEnter, onExit;
  std::function<void(const Collision&)> onCollision;
  std::vector<Collision> collisions;

 private:
  ContactJournal* journal_;
};

class PhysicsTest : public ::testing::Test {
 protected:
  // Journals outlive the engine: tearing it down still delivers the last trigger exits.
  ContactJournal& Journal(const std::string& name) { return journals_[name]; }
  std::map<std::string, ContactJournal> journals_;
  Engine engine;
  PhysicsSystem& physics = Physics(engine);

  // A 40 x 1 x 40 slab whose top face is the plane y = 0.
  GameObject* Ground(const std::string& name = "Ground") {
    GameObject* g = engine.CreateObject(name);
    g->transform().SetPosition({0, -0.5f, 0});
    g->AddComponent<BoxCollider>()->size = {40, 1, 40};
    return g;
  }

  GameObject* StaticBox(const std::string& name, Vector3 position, Vector3 size,
                        bool trigger = false) {
    GameObject* g = engine.CreateObject(name);
    g->transform().SetPosition(position);
    auto* box = g->AddComponent<BoxCollider>();
    box->size = size;
    box->isTrigger = trigger;
    return g;
  }

  // A unit cube with a body of `mass` kilograms.
  GameObject* Box(const std::string& name, Vector3 position, float mass = 1) {
    GameObject* g = engine.CreateObject(name);
    g->transform().SetPosition(position);
    g->AddComponent<Rigidbody>()->mass = mass;
    g->AddComponent<BoxCollider>();
    return g;
  }

  static Rigidbody* Body(GameObject* g) { return g->GetComponent<Rigidbody>(); }
};

inline void ExpectNear(Vector3 actual, Vector3 expected, float tolerance) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}
