#pragma once
// One instance of a component class, found in the loaded scene or created on
// first use, reachable from anywhere through T::Instance().
#include <mutex>
#include <string>

#include "platform/engine.h"

namespace holdout {

template <class T>
class MySingleton : public Component<T> {
 public:
  /// The one T, or null once any T was destroyed (the application is quitting).
  static T* Instance() {
    if (applicationIsQuitting) {
      Log::Warning("[Singleton] Instance '" + eng::TypeNameOf<T>() +
                   "' already destroyed on application quit. Won't create again - returning null.");
      return nullptr;
    }
    std::lock_guard<std::mutex> lock(_lock);
    if (!_instance) {
      eng::World& world = Engine();
      _instance = world.template FindFirst<T>();
      if (world.template FindAll<T>().size() >= 2) {
        Log::Error(
            "[Singleton] Something went really wrong  - there should never be more than 1 singleton! Reopenning "
            "the scene might fix it.");
        return _instance.Get();
      }
      if (!_instance) {
        Object* holder = world.CreateObject("(singleton) " + eng::TypeNameOf<T>());
        _instance = holder->Add<T>();
        world.KeepAcrossLoads(holder);
        Log::Info("[Singleton] An instance of " + eng::TypeNameOf<T>() + " is needed in the scene, so '" +
                  holder->Name() + "' was created with DontDestroyOnLoad.");
      } else {
        Log::Info("[Singleton] Using instance already created: " + _instance->Owner().Name());
      }
    }
    return _instance.Get();
  }

  /// Clears the per-type statics; for tests that start a fresh application.
  static void ResetForTests() {
    _instance = nullptr;
    applicationIsQuitting = false;
  }

  void OnDestroyed() override { applicationIsQuitting = true; }

 protected:
  static inline Ref<T> _instance;
  static inline std::mutex _lock;
  static inline bool applicationIsQuitting = false;
};

}  // namespace holdout
