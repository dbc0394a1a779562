#pragma once
// Shared pieces for the engine tests: a component that writes every hook it receives into a
// journal, so a test can assert on the exact order of calls across objects and frames.

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/core.h"

// Declare a journal before the engine: the engine's teardown still reports to it.
using Journal = std::vector<std::string>;

class Recorder : public Component {
 public:
  explicit Recorder(Journal* journal, std::string label = "")
      : journal_(journal), label_(std::move(label)) {}

  void Awake() override {
    Log("Awake");
    if (onAwake) onAwake(*this);
  }
  void OnEnable() override { Log("OnEnable"); }
  void Start() override {
    Log("Start");
    if (onStart) onStart(*this);
  }
  void FixedUpdate() override { Log("FixedUpdate"); }
  void Update() override {
    Log("Update");
    if (onUpdate) onUpdate(*this);
  }
  void LateUpdate() override { Log("LateUpdate"); }
  void OnDisable() override { Log("OnDisable"); }
  void OnDestroy() override {
    Log("OnDestroy");
    if (onDestroy) onDestroy(*this);
  }

  std::function<void(Recorder&)> onAwake, onStart, onUpdate, onDestroy;

 private:
  void Log(const char* hook) {
    if (journal_) journal_->push_back(label_.empty() ? hook : label_ + "." + hook);
  }
  Journal* journal_;
  std::string label_;
};

// Entries of `journal` that start with `prefix`, in order (one object's hooks out of many).
inline Journal Only(const Journal& journal, const std::string& prefix) {
  Journal out;
  for (auto& e : journal)
    if (e.rfind(prefix, 0) == 0) out.push_back(e);
  return out;
}

// The first occurrence of each distinct entry, in order.
inline Journal FirstOccurrences(const Journal& journal) {
  Journal out;
  for (auto& e : journal)
    if (std::find(out.begin(), out.end(), e) == out.end()) out.push_back(e);
  return out;
}

// A component with no hooks of its own, to own routines, invokes and subscriptions.
class Host : public Component {};
