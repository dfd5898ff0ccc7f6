#pragma once
// Animator parameters: named floats and triggers that drive a pose clip
// player's simple states (for example "RunSpeed", "GoIdle", "GoRun").
#include <functional>
#include <map>
#include <string>

#include "engine/core/Behaviour.h"

namespace eng {

class Animator : public Component<Animator> {
 public:
  void SetFloat(const std::string& name, float value) { floats_[name] = value; }
  /// The float, or 0 when never set.
  float GetFloat(const std::string& name) const {
    auto it = floats_.find(name);
    return it == floats_.end() ? 0.0f : it->second;
  }
  /// Sets a trigger; it stays set until a state consumes it with ConsumeTrigger.
  void SetTrigger(const std::string& name) { triggers_[name] = true; }
  bool IsTriggerSet(const std::string& name) const {
    auto it = triggers_.find(name);
    return it != triggers_.end() && it->second;
  }
  /// True (and clears it) when the trigger was set.
  bool ConsumeTrigger(const std::string& name) {
    auto it = triggers_.find(name);
    if (it == triggers_.end() || !it->second) return false;
    it->second = false;
    return true;
  }

 private:
  std::map<std::string, float> floats_;
  std::map<std::string, bool> triggers_;
};

}  // namespace eng
