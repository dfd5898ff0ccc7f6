#pragma once
// Handles: index plus generation into one process-wide slot table. A handle
// whose target was destroyed reads as empty instead of dangling.
#include <cstdint>
#include <unordered_map>
#include <vector>

// libc++ 13 (the browser build's) cannot constant-initialise a vector;
// there the two tables are set up with the other statics before main, which
// holds as long as no static initialiser makes a handle (none does).
#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 14000
#define HOLDOUT_CONSTINIT
#else
#define HOLDOUT_CONSTINIT constinit
#endif

namespace eng {

struct HandleId {
  uint32_t index = 0;  // 0 is never a live slot
  uint32_t generation = 0;
  bool operator==(const HandleId&) const = default;
  uint64_t Key() const { return (uint64_t(index) << 32) | generation; }
};

/// The slot table. Engine-internal: objects and behaviours register themselves.
class HandleTable {
 public:
  static HandleId Allocate(void* target);
  /// Points a slot at its target (used when a slot was reserved before its target existed).
  static void Bind(HandleId id, void* target);
  static void Release(HandleId id);
  static void* Resolve(HandleId id) {
    const auto& s = slots_;
    if (id.index == 0 || id.index >= s.size()) return nullptr;
    const Slot& slot = s[id.index];
    return slot.generation == id.generation ? slot.target : nullptr;
  }

 private:
  struct Slot {
    void* target = nullptr;
    uint32_t generation = 1;
  };
  // Constant-initialised (so alive before and after every other static);
  // slot 0 is put in by the first Allocate and stays empty.
  static HOLDOUT_CONSTINIT inline std::vector<Slot> slots_;
  static HOLDOUT_CONSTINIT inline std::vector<uint32_t> free_;
};

/// While a template is being copied, handles that name something inside the
/// copied hierarchy are redirected to the copy. Installed by the world only.
class CloneMap {
 public:
  static CloneMap* Active();
  void Map(HandleId from, HandleId to) { map_[from.Key()] = to; }
  HandleId Remap(HandleId id) const {
    auto it = map_.find(id.Key());
    return it == map_.end() ? id : it->second;
  }
  /// Makes this map the active one while the scope lives.
  class Scope {
   public:
    explicit Scope(CloneMap& m);
    ~Scope();
   private:
    CloneMap* previous_;
  };

 private:
  std::unordered_map<uint64_t, HandleId> map_;
};

/// A typed reference to an object or behaviour. Reads as empty once its
/// target is destroyed. Copying it while a template is copied remaps it.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) : id_(target ? target->Handle() : HandleId{}) {}
  Ref(const Ref& o) : id_(Remapped(o.id_)) {}
  Ref& operator=(const Ref& o) {
    id_ = Remapped(o.id_);
    return *this;
  }
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& o) : Ref(o.Get()) {}

  T* Get() const { return static_cast<T*>(HandleTable::Resolve(id_)); }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  bool operator==(const Ref& o) const { return Get() == o.Get(); }
  bool operator==(const T* p) const { return Get() == p; }
  HandleId Id() const { return id_; }

 private:
  static HandleId Remapped(HandleId id) {
    CloneMap* m = CloneMap::Active();
    return m ? m->Remap(id) : id;
  }
  HandleId id_;
};

}  // namespace eng
