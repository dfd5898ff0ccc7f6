#pragma once
// The world: the loaded scene's objects, the clock, timed calls and
// routines, the random source, input, the persisted store and the frame
// modules (physics, animation, audio, rendering). One frame runs in this order:
//   1. a scene load requested in the previous frame takes effect
//   2. input is sampled; the interface takes the touches that begin on it
//   3. the clock advances
//   4. physics steps: behaviours' physics hooks, the module step, triggers
//   5. behaviours not yet begun begin; every running behaviour's frame hook;
//      then the modules' frame updates
//   6. due timed calls run; waiting routines resume
//   7. pose animation advances; after-frame hooks
//   8. rendering, then the immediate-mode picture pass (behaviours' pictures,
//      then the interface canvases, then the modules' overlays over them)
//   9. objects marked for destruction are disabled and destroyed
//  10. the store commits this frame's writes
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Clock.h"
#include "engine/core/Object.h"
#include "engine/core/Random.h"
#include "engine/core/Scheduler.h"
#include "engine/input/Input.h"
#include "engine/storage/KeyValueStore.h"

namespace eng {

class World;

/// A subsystem hooked into the frame. Modules are owned by the world.
class FrameModule {
 public:
  virtual ~FrameModule() = default;
  /// Step 2, after input is sampled: the interface claims its touches here.
  virtual void InputStep(World& world) { (void)world; }
  /// Step 4, once per physics step of `h` game seconds (after behaviours' hooks).
  virtual void PhysicsStep(World& world, float h) { (void)world, (void)h; }
  /// Step 5, after the behaviours' frame hooks, every frame (also at time scale 0).
  virtual void FrameUpdate(World& world) { (void)world; }
  /// Step 7, before after-frame hooks.
  virtual void AnimationStep(World& world, float dt) { (void)world, (void)dt; }
  /// Step 8.
  virtual void Render(World& world) { (void)world; }
  /// Step 8, after behaviours' picture hooks: queues the interface's pictures over theirs.
  virtual void DrawInterface(World& world) { (void)world; }
  /// Step 8, after every behaviour's picture hook: pictures that go over the
  /// whole screen, screens included (the services' overlays).
  virtual void DrawOverlay(World& world) { (void)world; }
  /// After step 10: a renderer draws the picture queue and sends the frame to
  /// be shown here (a software rasteriser shows it as the next frame draws).
  virtual void EndFrame(World& world) { (void)world; }
};

using SceneBuilder = std::function<void(World&)>;

class World {
 public:
  World();
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  /// The world the game runs in. Set by MakeCurrent (the newest world by default).
  static World& Get();
  static World* CurrentOrNull();
  void MakeCurrent();

  Clock& GetClock() { return clock_; }
  const Clock& GetClock() const { return clock_; }
  Random& GetRandom() { return random_; }
  Input& GetInput() { return input_; }
  Screen& GetScreen() { return screen_; }
  /// The window (or a headless run's screen) is now `width` x `height`
  /// pixels: the one way a backend, the command line or a test changes the
  /// screen. Cameras, canvases and the picture pass follow from the next
  /// layout on; see Screen::Fit for a window narrower than the interface's shapes.
  void SetScreenSize(int width, int height) { screen_.Fit(width, height); }
  Scheduler& GetScheduler() { return scheduler_; }
  /// The persisted store. A memory store until SetStore gives another.
  KeyValueStore& Store() { return *store_; }
  void SetStore(std::unique_ptr<KeyValueStore> store);

  // Modules.
  template <class T>
  T* GetModule() const {
    auto it = modules_.find(std::type_index(typeid(T)));
    return it == modules_.end() ? nullptr : static_cast<T*>(it->second.get());
  }
  template <class T>
  T& AddModule(std::unique_ptr<T> module) {
    T& ref = *module;
    moduleOrder_.push_back(module.get());
    modules_[std::type_index(typeid(T))] = std::move(module);
    return ref;
  }

  // Objects.
  /// A new live object at the origin (under `parent` if given).
  Object* CreateObject(std::string name, Object* parent = nullptr);
  /// A new template root: never live, never found; copy it with Spawn.
  Object* CreateTemplate(std::string name);
  /// Copies `source` (a template or a live object) with its whole hierarchy
  /// and behaviours at a world pose; references inside the copied hierarchy
  /// point into the copy. With a parent, the copy keeps that world pose.
  Object* Spawn(const Object& source, Vec3 position, Quat rotation, Object* parent = nullptr);
  /// Destroys the object and its children at the end of the frame, or after
  /// `delay` game seconds. Nothing if already destroyed.
  void Destroy(Object* object, float delay = 0);
  /// The object (and its children) survive scene loads.
  void KeepAcrossLoads(Object* object);

  // Look-ups over the live scene's active objects, in creation order.
  Object* FindByName(std::string_view name) const;
  Object* FindByTag(std::string_view tag) const;
  std::vector<Object*> FindAllByTag(std::string_view tag) const;
  template <class T>
  T* FindFirst() const {
    // Answers are remembered until the scene's structure changes (objects
    // made, destroyed, activated or re-parented, behaviours added), so the
    // many components that look a collaborator up when they begin share one scan.
    auto& cached = findCache_[std::type_index(typeid(T))];
    if (cached.first == structureVersion_) return static_cast<T*>(cached.second);
    T* found = nullptr;
    for (auto& o : objects_)
      if (Searchable(*o))
        if ((found = o->Get<T>())) break;
    cached = {structureVersion_, found};
    return found;
  }
  /// Bumped whenever look-up answers may change.
  void StructureChanged() { ++structureVersion_; }
  /// The count StructureChanged bumps: while it reads the same, no object was
  /// made, destroyed, activated or re-parented and no behaviour was added,
  /// enabled or disabled, so what was found by walking the scene still holds.
  uint64_t StructureVersion() const { return structureVersion_; }
  /// Every behaviour of type T on searchable objects, in creation order.
  /// Remembered like FindFirst's answers (the renderer asks every frame).
  template <class T>
  std::vector<T*> FindAll() const {
    auto& cached = findAllCache_[std::type_index(typeid(T))];
    if (cached.first != structureVersion_) {
      cached.second.clear();
      for (auto& o : objects_)
        if (Searchable(*o))
          for (auto& b : o->behaviours_)
            if (!b->destroyed_)
              if (T* t = BehaviourCast<T>(b.get())) cached.second.push_back(t);
      cached.first = structureVersion_;
    }
    std::vector<T*> out;
    out.reserve(cached.second.size());
    for (void* t : cached.second) out.push_back(static_cast<T*>(t));
    return out;
  }
  /// Every live object (including inactive ones), in creation order.
  std::vector<Object*> LiveObjects() const;
  size_t ObjectCount() const { return objects_.size(); }

  // Scenes.
  void RegisterScene(int buildIndex, SceneBuilder builder);
  bool HasScene(int buildIndex) const { return scenes_.count(buildIndex) != 0; }
  /// Replaces the scene at the start of the next frame. Unknown indices are logged and ignored.
  void LoadScene(int buildIndex);
  /// Builds a scene now (the first scene of a run, or a test's scene). A
  /// scene held by PrepareScene joins instead of being built again.
  void LoadSceneNow(int buildIndex);
  /// Builds scene `buildIndex` ahead of its load and holds it back: its
  /// objects are not found, drawn, simulated or touched, and their behaviours
  /// are not created, until LoadScene(buildIndex) takes effect; then the held
  /// objects replace the current scene as if built in that frame (created,
  /// enabled, begun). A scene waiting to be loaded builds this way while the
  /// one before it has nothing to do. While it builds, look-ups see what a
  /// load would leave: the objects kept across loads and the new ones.
  /// Loading another scene drops the held one. Ignored (logged) for an
  /// unknown index, and ignored while a scene is held or being built. Main thread.
  void PrepareScene(int buildIndex);
  /// The scene PrepareScene holds, or -1.
  int PreparedScene() const { return heldScene_; }
  /// That scene's objects, in creation order (none when nothing is held).
  std::vector<Object*> HeldObjects() const;
  /// Builds objects through `build` as one scene: every new behaviour is
  /// created and enabled when it returns, then all of them begin.
  void BuildNow(const std::function<void()>& build);
  int CurrentScene() const { return currentScene_; }
  /// True when LoadScene asked for a scene that the next frame will build.
  bool SceneLoadPending() const { return pendingScene_ >= 0; }

  // The frame.
  /// Runs one frame of `realDelta` wall seconds.
  void Frame(float realDelta);
  /// Sets the time scale (negative values become 0).
  void SetTimeScale(float scale) { clock_.timeScale = scale < 0 ? 0 : scale; }
  float TimeScale() const { return clock_.timeScale; }
  void RequestQuit() { quitRequested_ = true; }
  /// The application went to the background (`paused`) or came back: every
  /// running behaviour's OnApplicationPause hears it at once. Backends call it
  /// (the window on losing and regaining focus or on minimising); repeated
  /// calls with the same flag are ignored. Main thread.
  void SetApplicationPaused(bool paused);
  bool ApplicationPaused() const { return applicationPaused_; }
  bool QuitRequested() const { return quitRequested_; }
  /// A text field has the focus and wants typed text: the window then turns
  /// the platform's text entry on (an on-screen keyboard where there is one).
  /// Main thread.
  void SetTextEntry(bool on) { textEntry_ = on; }
  bool TextEntry() const { return textEntry_; }
  /// Wall microseconds the last frame took (steps 1 to 10).
  double LastFrameMicros() const { return lastFrameMicros_; }

 private:
  friend class Object;
  friend class Behaviour;

  bool Searchable(const Object& o) const {
    return !o.dead_ && !o.IsTemplate() && o.ActiveInHierarchy() && (!(o.held_ || preparing_) || InScene(o));
  }
  /// Whether `o` belongs to the scene look-ups see: a held object only while
  /// its scene builds, and then nothing but those and the objects kept across loads.
  bool InScene(const Object& o) const;
  /// Creates, enables and begins the behaviours of a finished build.
  void FinishBuild(std::vector<Object*>& built);
  /// Destroys the held scene (another one is loading).
  void DropHeldScene();
  void Refresh(Behaviour& b);
  void RefreshTree(Object& o);
  void StartQueued();
  void DestroyMarked();
  void DestroyNow(Object& o);
  void DisableTree(Object& o);
  void UnloadScene();
  void RemoveFromUpdateList(Behaviour& b);
  /// Calls `hook` on every begun behaviour that still has it, in list order;
  /// behaviours added meanwhile are called too when `reachAdded`.
  void RunHook(uint8_t flag, void (Behaviour::*hook)(), bool reachAdded);
  /// Calls `hook` on list entry `i` if its flags still have it.
  void CallHook(size_t i, uint8_t flag, void (Behaviour::*hook)());
  /// The entries with the hook `flag`, made afresh when stale.
  const std::vector<uint32_t>& HookList(uint8_t flag);
  Object* CloneTree(const Object& source, Object* parent, CloneMap& map,
                    std::vector<std::pair<const Behaviour*, HandleId>>& reserved, std::vector<Object*>& created);

  Clock clock_;
  Random random_;
  Input input_;
  Screen screen_;
  Scheduler scheduler_;
  std::unique_ptr<KeyValueStore> store_;
  bool textEntry_ = false;
  std::map<std::type_index, std::unique_ptr<FrameModule>> modules_;
  std::vector<FrameModule*> moduleOrder_;

  std::vector<std::unique_ptr<Object>> objects_;
  std::vector<Behaviour*> updateList_;
  // Beside each list entry, the hooks still worth calling once it has begun
  // (0 before): the frame loops read these bytes instead of every behaviour.
  std::vector<uint8_t> updateHooks_;
  bool updateListHoles_ = false;
  // Per hook, the list entries that have it, in list order, so a frame loop
  // visits only those. Stale once an entry may have gained a hook (added,
  // begun) or the list was compacted; entries that lose one are skipped.
  std::vector<uint32_t> hookLists_[4];
  bool hookListsStale_ = true;
  std::vector<HandleId> startQueue_;
  std::vector<HandleId> destroyQueue_;
  int building_ = 0;                   // > 0 while a scene build defers hooks
  std::vector<Object*> builtObjects_;  // objects made during the build

  uint64_t structureVersion_ = 1;
  mutable std::map<std::type_index, std::pair<uint64_t, void*>> findCache_;
  mutable std::map<std::type_index, std::pair<uint64_t, std::vector<void*>>> findAllCache_;
  std::map<int, SceneBuilder> scenes_;
  int currentScene_ = -1;
  int pendingScene_ = -1;
  int heldScene_ = -1;               // built by PrepareScene, waiting for its load
  bool preparing_ = false;           // PrepareScene is building
  std::vector<Object*> heldObjects_;  // its objects whose behaviours wait for the load
  double physicsAccumulator_ = 0;
  bool quitRequested_ = false;
  bool applicationPaused_ = false;
  double lastFrameMicros_ = 0;
};

}  // namespace eng
