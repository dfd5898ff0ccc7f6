#include "engine/core/World.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstring>

#include "engine/core/Log.h"
#include "engine/ui/Pictures.h"

namespace eng {
namespace {
World* g_current = nullptr;
}

World::World() : store_(std::make_unique<MemoryStore>()) { g_current = this; }

World::~World() {
  // Tear the scene down with hooks, so modules release what behaviours hold.
  for (auto& o : objects_)
    if (!o->parent_ && !o->dead_) Destroy(o.get());
  // Runs the queue until it is empty, so objects that hooks destroy during the teardown go too.
  // g_current is cleared last, so hooks can still reach this world through Get() if it is the
  // current one.
  DestroyMarked();
  objects_.clear();
  if (g_current == this) g_current = nullptr;
}

// Needs a current world, since the pointer is dereferenced unchecked; CurrentOrNull is for callers
// that may run without one.
World& World::Get() { return *g_current; }
World* World::CurrentOrNull() { return g_current; }
void World::MakeCurrent() { g_current = this; }

void World::SetStore(std::unique_ptr<KeyValueStore> store) {
  // A null store is ignored, which keeps store_ non-null for Store() and the commit in Frame.
  if (store) store_ = std::move(store);
}

// ---- objects --------------------------------------------------------------

Object* World::CreateObject(std::string name, Object* parent) {
  StructureChanged();
  objects_.push_back(std::make_unique<Object>(*this, std::move(name)));
  Object* o = objects_.back().get();
  // Objects made while PrepareScene builds are marked as held, which hides them from look-ups once
  // that build ends.
  o->held_ = preparing_;
  if (parent) {
    o->parent_ = parent;
    parent->children_.push_back(o);
  }
  if (building_) builtObjects_.push_back(o);
  return o;
}

Object* World::CreateTemplate(std::string name) {
  Object* o = CreateObject(std::move(name));
  o->template_ = true;
  return o;
}

// Copies the objects parent first and only reserves handles for their behaviours. With every
// handle of the hierarchy mapped before the first behaviour is cloned, a behaviour can refer to
// one that comes later in the tree and still be pointed at its copy.
Object* World::CloneTree(const Object& source, Object* parent, CloneMap& map,
                         std::vector<std::pair<const Behaviour*, HandleId>>& reserved,
                         std::vector<Object*>& created) {
  objects_.push_back(std::make_unique<Object>(*this, source.name_));
  Object* o = objects_.back().get();
  created.push_back(o);
  o->held_ = preparing_;
  o->tag_ = source.tag_;
  o->layer_ = source.layer_;
  o->active_ = source.active_;
  o->localPosition_ = source.localPosition_;
  o->localRotation_ = source.localRotation_;
  o->localScale_ = source.localScale_;
  if (parent) {
    o->parent_ = parent;
    parent->children_.push_back(o);
  }
  map.Map(source.handle_, o->handle_);
  for (auto& b : source.behaviours_) {
    if (b->destroyed_) continue;
    HandleId id = HandleTable::Allocate(nullptr);  // bound by the copy's constructor
    map.Map(b->handle_, id);
    reserved.push_back({b.get(), id});
  }
  for (Object* c : source.children_)
    if (!c->dead_) CloneTree(*c, o, map, reserved, created);
  return o;
}

// Works in passes: copy the objects, clone the behaviours, set the pose, then fire hooks. The
// hooks come last so that an OnCreate finds the whole copy in place, at its final pose and under
// its parent.
Object* World::Spawn(const Object& source, Vec3 position, Quat rotation, Object* parent) {
  StructureChanged();
  CloneMap map;
  std::vector<std::pair<const Behaviour*, HandleId>> reserved;
  std::vector<Object*> created;
  Object* root = CloneTree(source, nullptr, map, reserved, created);
  // Copy the behaviours with the map active: their references into the
  // source hierarchy land on the copy.
  {
    CloneMap::Scope scope(map);
    for (auto& [original, id] : reserved) {
      std::unique_ptr<Behaviour> copy = original->Clone();
      // The original owner's handle is mapped to its copy's handle, which gives the object that
      // must own this clone.
      Object* target = static_cast<Object*>(HandleTable::Resolve(map.Remap(original->owner_->handle_)));
      copy->owner_ = target;
      target->behaviours_.push_back(std::move(copy));
    }
  }
  root->SetPose(position, rotation);
  if (parent) root->SetParent(parent, true);
  if (building_) {
    builtObjects_.insert(builtObjects_.end(), created.begin(), created.end());
  } else {
    // An index loop, because a hook may add behaviours to the object and move the vector's
    // storage.
    for (Object* o : created)
      for (size_t i = 0; i < o->behaviours_.size(); ++i) Refresh(*o->behaviours_[i]);
  }
  return root;
}

void World::Destroy(Object* object, float delay) {
  if (!object || object->dead_) return;
  if (delay > 0) {
    // The call keeps the handle, not the pointer, so an object that dies earlier resolves to null
    // and nothing happens. The delay is game time: at time 10 a delay of 2.5 falls due at 12.5,
    // and it does not run down while the time scale is 0.
    HandleId id = object->handle_;
    scheduler_.Schedule(id, CallKey{}, [this, id] { Destroy(static_cast<Object*>(HandleTable::Resolve(id))); },
                        clock_.time + delay);
    return;
  }
  if (object->destroyRequested_) return;
  // The object stays alive until DestroyMarked runs, but from here Refresh will not enable its
  // behaviours. The flag also keeps it from being queued twice.
  object->destroyRequested_ = true;
  destroyQueue_.push_back(object->handle_);
}

void World::KeepAcrossLoads(Object* object) {
  if (!object) return;
  // Only roots survive on their own: a child is detached to the top first.
  if (object->parent_) object->SetParent(nullptr, true);
  // Only the root carries the flag: InScene walks up to the root to read it, and UnloadScene looks
  // at roots alone.
  object->survivesLoad_ = true;
}

Object* World::FindByName(std::string_view name) const {
  for (auto& o : objects_)
    if (Searchable(*o) && o->name_ == name) return o.get();
  return nullptr;
}

Object* World::FindByTag(std::string_view tag) const {
  for (auto& o : objects_)
    if (Searchable(*o) && o->tag_ == tag) return o.get();
  return nullptr;
}

std::vector<Object*> World::FindAllByTag(std::string_view tag) const {
  std::vector<Object*> out;
  for (auto& o : objects_)
    if (Searchable(*o) && o->tag_ == tag) out.push_back(o.get());
  return out;
}

std::vector<Object*> World::LiveObjects() const {
  std::vector<Object*> out;
  for (auto& o : objects_)
    if (!o->dead_ && !o->IsTemplate() && (!(o->held_ || preparing_) || InScene(*o))) out.push_back(o.get());
  return out;
}

// ---- behaviour lifecycle --------------------------------------------------

void World::Refresh(Behaviour& b) {
  // Brings one behaviour in line with its state and fires the hooks that this calls for. Repeating
  // it without a change does nothing, so callers may refresh freely, and an object listed twice in
  // a build does no harm.
  if (b.destroyed_ || !b.owner_) return;
  StructureChanged();
  if (building_) {
    // Hooks wait for the build to end; an object made before the build is
    // remembered here so its new behaviour is not missed.
    builtObjects_.push_back(b.owner_);
    return;
  }
  Object& o = *b.owner_;
  if (o.dead_ || o.IsTemplate()) return;
  bool active = o.ActiveInHierarchy();
  if (active && !b.created_) {
    b.created_ = true;
    b.OnCreate();
    // OnCreate may have destroyed the behaviour, which must then not be enabled.
    if (b.destroyed_) return;
  }
  bool want = active && b.enabled_ && b.created_ && !o.destroyRequested_;
  if (want == b.running_) return;
  if (want) {
    // The state and list entry are set before OnEnabled, so a nested Refresh from the hook sees
    // the behaviour as running and does not add it again.
    b.running_ = true;
    b.listIndex_ = static_cast<int>(updateList_.size());
    updateList_.push_back(&b);
    // Flags stay 0 until the behaviour has begun, so no physics or frame hook can come before
    // OnBegin. One that is enabled again after beginning gets its hooks back at once.
    updateHooks_.push_back(b.started_ ? b.hooks_ : 0);
    hookListsStale_ = true;
    // startQueued_ prevents a second queue entry when a behaviour is disabled and enabled again
    // before it begins.
    if (!b.started_ && !b.startQueued_) {
      b.startQueued_ = true;
      startQueue_.push_back(b.handle_);
    }
    b.OnEnabled();
  } else {
    b.running_ = false;
    RemoveFromUpdateList(b);
    b.OnDisabled();
    // Routines stop when the object is inactive; merely disabling the behaviour leaves them
    // running.
    if (!active) scheduler_.StopRoutines(b.handle_);
  }
}

void World::RefreshTree(Object& o) {
  StructureChanged();
  for (size_t i = 0; i < o.behaviours_.size(); ++i) Refresh(*o.behaviours_[i]);
  for (size_t i = 0; i < o.children_.size(); ++i) RefreshTree(*o.children_[i]);
}

// Empties the slot instead of erasing it, because RunHook may be walking the list and the hook
// lists store indices into it. Frame closes the holes later.
void World::RemoveFromUpdateList(Behaviour& b) {
  if (b.listIndex_ >= 0 && b.listIndex_ < static_cast<int>(updateList_.size()) && updateList_[b.listIndex_] == &b) {
    updateList_[b.listIndex_] = nullptr;
    updateHooks_[b.listIndex_] = 0;
    updateListHoles_ = true;
  }
  b.listIndex_ = -1;
}

// Visits the listed entries until a hook makes the lists stale, then scans on from the next index.
// With entries 2, 5 and 9 listed, if the call on 5 begins another behaviour, the scan resumes at
// 6, so nothing is called twice and a hook gained further on is still found. Without reachAdded
// the scan ends at the size the list had when it started.
void World::RunHook(uint8_t flag, void (Behaviour::*hook)(), bool reachAdded) {
  // The entries that had the hook when the lists were last made, in list
  // order; once anything gains a hook meanwhile, the rest is scanned instead.
  const std::vector<uint32_t>& listed = HookList(flag);
  size_t i = 0;
  for (size_t k = 0; k < listed.size() && !hookListsStale_; ++k) {
    i = listed[k];
    CallHook(i, flag, hook);
    ++i;
  }
  if (!hookListsStale_) return;  // nothing gained a hook, nothing was added
  // Repeats the flag in each byte: a flag of 4 gives 0x0404040404040404, and the AND below is 0
  // only if none of the eight entries has that hook.
  const uint64_t inEveryByte = 0x0101010101010101ull * flag;
  for (size_t n = updateList_.size(); i < (reachAdded ? updateList_.size() : n);) {
    // Most behaviours have no per-frame hook: skip them eight flags at a time.
    if (i + 8 <= (reachAdded ? updateList_.size() : n)) {
      uint64_t eight;
      std::memcpy(&eight, &updateHooks_[i], sizeof eight);
      if (!(eight & inEveryByte)) {
        i += 8;
        continue;
      }
    }
    CallHook(i, flag, hook);
    ++i;
  }
}

// The flag is read again here because an entry may have lost its hook since the lists were made. A
// set flag implies a non-null entry, as RemoveFromUpdateList clears both. After the call the entry
// is looked up by index again, since the hook may have grown the vectors or emptied the slot.
void World::CallHook(size_t i, uint8_t flag, void (Behaviour::*hook)()) {
  if (!(updateHooks_[i] & flag)) return;
  Behaviour* b = updateList_[i];
  (b->*hook)();
  // A default hook body clears its bit; a behaviour that left the list left a hole.
  if (updateList_[i] == b) updateHooks_[i] = b->hooks_;
}

// Bit k of the flags corresponds to list k: an entry with flags 5 goes into lists 0 and 2, and a
// request for flag 4 returns list 2. The flag must therefore be a single bit among the lowest
// four.
const std::vector<uint32_t>& World::HookList(uint8_t flag) {
  if (hookListsStale_) {
    for (auto& list : hookLists_) list.clear();
    for (size_t i = 0; i < updateHooks_.size(); ++i)
      if (const uint8_t hooks = updateHooks_[i])
        for (size_t k = 0; k < std::size(hookLists_); ++k)
          if (hooks & (1u << k)) hookLists_[k].push_back(static_cast<uint32_t>(i));
    hookListsStale_ = false;
  }
  return hookLists_[std::countr_zero(flag)];
}

void World::StartQueued() {
  // Behaviours queued while these begin wait for the next pass.
  std::vector<HandleId> queue;
  queue.swap(startQueue_);
  for (HandleId id : queue) {
    auto* b = static_cast<Behaviour*>(HandleTable::Resolve(id));
    if (!b) continue;
    // Cleared even if the behaviour is not running now, so that Refresh can queue it again when it
    // is next enabled.
    b->startQueued_ = false;
    if (b->started_ || !b->running_) continue;
    b->started_ = true;
    // The hooks are published before OnBegin, and the lists marked stale so that the next RunHook
    // includes this entry.
    if (b->listIndex_ >= 0) updateHooks_[b->listIndex_] = b->hooks_, hookListsStale_ = true;
    b->OnBegin();
  }
}

// Disables whatever runs in the tree, parents first, without looking at the enabled or active
// state. Since running_ is cleared, a second pass, as when DestroyNow follows UnloadScene, does
// not repeat OnDisabled.
void World::DisableTree(Object& o) {
  for (size_t i = 0; i < o.behaviours_.size(); ++i) {
    Behaviour& b = *o.behaviours_[i];
    if (!b.running_) continue;
    b.running_ = false;
    RemoveFromUpdateList(b);
    b.OnDisabled();
  }
  for (size_t i = 0; i < o.children_.size(); ++i) DisableTree(*o.children_[i]);
}

// Ends a whole tree in phases: every OnDisabled, then every OnDestroyed, then the release of
// handles. During the hooks the tree's own handles still resolve. The memory stays in objects_
// until the caller erases the dead entries.
void World::DestroyNow(Object& o) {
  StructureChanged();
  // Children first lose their hooks with the parent, then everything goes.
  std::vector<Object*> tree;
  std::vector<Object*> stack{&o};
  while (!stack.empty()) {
    Object* x = stack.back();
    stack.pop_back();
    if (x->dead_) continue;
    tree.push_back(x);
    for (Object* c : x->children_) stack.push_back(c);
  }
  // Marks the whole tree first, so that a hook below cannot get one of its behaviours enabled
  // again through Refresh.
  for (Object* x : tree) x->destroyRequested_ = true;
  DisableTree(o);
  for (Object* x : tree) {
    for (size_t i = 0; i < x->behaviours_.size(); ++i) {
      Behaviour& b = *x->behaviours_[i];
      if (b.destroyed_) continue;
      b.destroyed_ = true;
      // A behaviour that never had OnCreate, for example on an object that was never active, gets
      // no OnDestroyed either.
      if (b.created_) b.OnDestroyed();
      scheduler_.StopRoutines(b.handle_);
    }
  }
  if (o.parent_ && !o.parent_->dead_) std::erase(o.parent_->children_, &o);
  o.parent_ = nullptr;
  for (Object* x : tree) {
    x->dead_ = true;
    // Release the handles now, so references read as empty at once.
    for (auto& b : x->behaviours_) {
      HandleTable::Release(b->handle_);
      b->handle_ = {};
    }
    HandleTable::Release(x->handle_);
    x->handle_ = {};
  }
}

void World::DestroyMarked() {
  bool any = false;
  // Hooks may queue more objects, so this repeats until nothing is left. If a parent and its child
  // are both queued, whichever handle was released with an earlier tree resolves to null and is
  // skipped.
  while (!destroyQueue_.empty()) {
    std::vector<HandleId> queue;
    queue.swap(destroyQueue_);
    for (HandleId id : queue)
      if (auto* o = static_cast<Object*>(HandleTable::Resolve(id))) {
        DestroyNow(*o);
        any = true;
      }
  }
  // Dead objects are freed in one sweep after all the hooks, so the raw pointers that DestroyNow
  // holds stay valid throughout.
  if (any) std::erase_if(objects_, [](const std::unique_ptr<Object>& o) { return o->dead_; });
}

// ---- scenes ---------------------------------------------------------------

void World::RegisterScene(int buildIndex, SceneBuilder builder) { scenes_[buildIndex] = std::move(builder); }

void World::LoadScene(int buildIndex) {
  if (!HasScene(buildIndex)) {
    Log::Error("scene " + std::to_string(buildIndex) + " is not in the build; load ignored");
    return;
  }
  // Takes effect at the top of the next frame, so the caller's own object survives the current
  // hook. A later request replaces an earlier one.
  pendingScene_ = buildIndex;
}

// Meaningful only for held objects or while a scene is being prepared. At other times it returns
// false for an ordinary scene object, which is why callers test held_ and preparing_ first.
bool World::InScene(const Object& o) const {
  if (o.held_) return preparing_;
  const Object* root = &o;
  while (root->parent_) root = root->parent_;
  return root->survivesLoad_;
}

void World::UnloadScene() {
  // Everything not kept across loads (nor held for the next load) is disabled, then destroyed.
  std::vector<Object*> doomed;
  for (auto& o : objects_)
    if (!o->parent_ && !o->dead_ && !o->survivesLoad_ && !o->held_) doomed.push_back(o.get());
  // All roots are disabled before any is destroyed, so each OnDisabled can still reach the other
  // objects of the old scene.
  for (Object* o : doomed) DisableTree(*o);
  for (Object* o : doomed) Destroy(o);
  DestroyMarked();
}

void World::BuildNow(const std::function<void()>& build) {
  ++building_;
  build();
  --building_;
  // Builds may nest; only the outermost one fires the hooks, once everything is in place.
  if (building_) return;
  std::vector<Object*> built;
  // The list is taken out first, because the hooks may start another build that fills
  // builtObjects_ again.
  built.swap(builtObjects_);
  FinishBuild(built);
}

// Every behaviour is created and enabled before any begins, so an OnBegin can rely on its
// collaborators' OnCreate having run, if their objects are active.
void World::FinishBuild(std::vector<Object*>& built) {
  for (Object* o : built) {
    if (o->dead_) continue;
    for (size_t i = 0; i < o->behaviours_.size(); ++i) Refresh(*o->behaviours_[i]);
  }
  StartQueued();
}

void World::PrepareScene(int buildIndex) {
  auto it = scenes_.find(buildIndex);
  if (it == scenes_.end()) {
    Log::Error("scene " + std::to_string(buildIndex) + " is not in the build; nothing prepared");
    return;
  }
  // With no other build open, builtObjects_ collects just what this scene touches.
  if (heldScene_ >= 0 || building_) return;
  SceneBuilder builder = it->second;
  preparing_ = true;
  // Look-ups answer differently while preparing_ is set, so cached answers are dropped both when
  // it goes on and when it goes off.
  StructureChanged();
  ++building_;
  builder(*this);
  --building_;
  preparing_ = false;
  StructureChanged();
  heldObjects_.swap(builtObjects_);
  builtObjects_.clear();
  heldScene_ = buildIndex;
}

std::vector<Object*> World::HeldObjects() const {
  std::vector<Object*> out;
  for (auto& o : objects_)
    if (o->held_ && !o->dead_) out.push_back(o.get());
  return out;
}

void World::DropHeldScene() {
  std::vector<Object*> held;
  held.swap(heldObjects_);
  heldScene_ = -1;
  std::vector<Object*> roots;
  for (auto& o : objects_)
    if (o->held_ && !o->parent_ && !o->dead_) roots.push_back(o.get());
  for (Object* o : roots) DestroyNow(*o);
  // Behaviours the build added to objects kept across loads stay, as a
  // build's would: they are created now. The list is sorted out while the
  // destroyed objects it names still exist; they are freed just below.
  std::erase_if(held, [](Object* o) { return o->dead_ || o->held_; });
  std::erase_if(objects_, [](const std::unique_ptr<Object>& o) { return o->dead_; });
  FinishBuild(held);
}

void World::LoadSceneNow(int buildIndex) {
  auto it = scenes_.find(buildIndex);
  if (it == scenes_.end()) {
    Log::Error("scene " + std::to_string(buildIndex) + " is not in the build");
    return;
  }
  Log::Info("loading scene " + std::to_string(buildIndex));
  if (heldScene_ >= 0 && heldScene_ != buildIndex) DropHeldScene();
  UnloadScene();
  // Set before the build, so the builder and the new behaviours' hooks already read the new index
  // from CurrentScene().
  currentScene_ = buildIndex;
  if (heldScene_ == buildIndex) {
    // Built ahead: the held objects join, and their behaviours start as a build's would.
    std::vector<Object*> held;
    held.swap(heldObjects_);
    heldScene_ = -1;
    // The flags must be cleared before the hooks run, or the joined objects could not find one
    // another through look-ups.
    for (auto& o : objects_) o->held_ = false;
    StructureChanged();
    FinishBuild(held);
    return;
  }
  SceneBuilder builder = it->second;
  BuildNow([&] { builder(*this); });
}

void World::SetApplicationPaused(bool paused) {
  if (paused == applicationPaused_) return;
  applicationPaused_ = paused;
  // By handle: a hook may disable or destroy other behaviours.
  std::vector<HandleId> ids;
  for (Behaviour* b : updateList_)
    if (b && b->running_) ids.push_back(b->handle_);
  // Each behaviour is resolved and checked again just before its call, because an earlier hook may
  // have stopped it.
  for (HandleId id : ids)
    if (auto* b = static_cast<Behaviour*>(HandleTable::Resolve(id)); b && b->running_) b->OnApplicationPause(paused);
}

// ---- the frame ------------------------------------------------------------

void World::Frame(float realDelta) {
  auto wallStart = std::chrono::steady_clock::now();
  MakeCurrent();

  // 1. Scene load.
  if (pendingScene_ >= 0) {
    int scene = pendingScene_;
    // Cleared before the load, so a LoadScene call from the new scene's hooks stays pending for
    // the next frame.
    pendingScene_ = -1;
    LoadSceneNow(scene);
  }

  // 2. Input. The interface sees it first: a touch that begins on one of its
  // elements is claimed, and the behaviours' look and aim drivers never see it.
  input_.Sample();
  for (FrameModule* m : moduleOrder_) m->InputStep(*this);

  // 3. Clock.
  if (!(realDelta >= 0)) realDelta = 0;
  // The negated test above also turns NaN into 0. With a maxDelta of 0.1 and a time scale of 0.5,
  // a frame of 0.3 s counts as 0.1 s real and 0.05 s game time; realTime sums the capped values,
  // so it can lag behind the wall clock.
  float real = std::min(realDelta, clock_.maxDelta);
  clock_.unscaledDeltaTime = real;
  clock_.deltaTime = real * clock_.timeScale;
  clock_.time += clock_.deltaTime;
  clock_.realTime += real;
  if (clock_.timeScale == 0) clock_.pausedTime += real;
  ++clock_.frameCount;
  scheduler_.SetNow(clock_.time);

  // 4. Physics. The step is game time; a step of 0 runs nothing.
  physicsAccumulator_ += clock_.deltaTime;
  int steps = 0;
  // With a step of 0.02, an accumulator of 0.05 runs two steps and carries 0.01 over. At a limit
  // of five steps, 0.13 runs five and the remaining 0.03 is dropped. The step is read afresh each
  // time round, so a hook may change it.
  while (clock_.physicsStep > 0 && physicsAccumulator_ >= clock_.physicsStep) {
    if (steps == clock_.maxPhysicsStepsPerFrame) {
      physicsAccumulator_ = 0;  // a long frame drops the backlog instead of stalling
      break;
    }
    float h = clock_.physicsStep;
    physicsAccumulator_ -= h;
    clock_.physicsTime += h;
    RunHook(Behaviour::kPhysicsHook, &Behaviour::OnPhysicsStep, true);
    for (FrameModule* m : moduleOrder_) m->PhysicsStep(*this, h);
    ++steps;
  }

  // 5. Begin, then the frame hooks.
  StartQueued();
  // Follows StartQueued directly, so a behaviour that has just begun gets its first OnFrame in the
  // same frame.
  RunHook(Behaviour::kFrameHook, &Behaviour::OnFrame, false);
  for (FrameModule* m : moduleOrder_) m->FrameUpdate(*this);

  // 6. Timed calls and routines.
  scheduler_.RunDue(clock_.time);

  // 7. Pose animation, then after-frame hooks.
  for (FrameModule* m : moduleOrder_) m->AnimationStep(*this, clock_.deltaTime);
  RunHook(Behaviour::kAfterFrameHook, &Behaviour::OnAfterFrame, false);

  // 8. Render, then the picture pass, then the interface over it.
  for (FrameModule* m : moduleOrder_) m->Render(*this);
  Pictures::BeginFrame();
  RunHook(Behaviour::kPicturesHook, &Behaviour::OnDrawPictures, false);
  for (FrameModule* m : moduleOrder_) m->DrawInterface(*this);
  for (FrameModule* m : moduleOrder_) m->DrawOverlay(*this);

  // 9. Destruction.
  DestroyMarked();
  // Compaction waits until no RunHook is walking the list. Order is kept: A, hole, C becomes A, C,
  // and C's index goes from 2 to 1, so the hook lists must be rebuilt.
  if (updateListHoles_) {
    size_t kept = 0;
    for (size_t i = 0; i < updateList_.size(); ++i)
      if (Behaviour* b = updateList_[i]) {
        updateList_[kept] = b;
        updateHooks_[kept] = updateHooks_[i];
        b->listIndex_ = static_cast<int>(kept++);
      }
    updateList_.resize(kept);
    updateHooks_.resize(kept);
    updateListHoles_ = false;
    hookListsStale_ = true;
  }

  // 10. Commit the frame's store writes.
  store_->Commit();
  for (FrameModule* m : moduleOrder_) m->EndFrame(*this);

  lastFrameMicros_ =
      std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - wallStart).count();
}

}  // namespace eng
