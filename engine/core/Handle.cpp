#include "engine/core/Handle.h"

namespace eng {
namespace {
thread_local CloneMap* g_activeClone = nullptr;
}

std::vector<HandleTable::Slot>& HandleTable::Slots() {
  static std::vector<Slot> slots(1);  // slot 0 stays empty
  return slots;
}
std::vector<uint32_t>& HandleTable::FreeList() {
  static std::vector<uint32_t> free;
  return free;
}

HandleId HandleTable::Allocate(void* target) {
  auto& slots = Slots();
  auto& free = FreeList();
  uint32_t index;
  if (!free.empty()) {
    index = free.back();
    free.pop_back();
  } else {
    index = static_cast<uint32_t>(slots.size());
    slots.emplace_back();
  }
  slots[index].target = target;
  return {index, slots[index].generation};
}

void HandleTable::Bind(HandleId id, void* target) {
  auto& slots = Slots();
  if (id.index && id.index < slots.size() && slots[id.index].generation == id.generation)
    slots[id.index].target = target;
}

void HandleTable::Release(HandleId id) {
  auto& slots = Slots();
  if (id.index == 0 || id.index >= slots.size() || slots[id.index].generation != id.generation) return;
  slots[id.index].target = nullptr;
  if (++slots[id.index].generation == 0) slots[id.index].generation = 1;
  FreeList().push_back(id.index);
}

CloneMap* CloneMap::Active() { return g_activeClone; }
CloneMap::Scope::Scope(CloneMap& m) : previous_(g_activeClone) { g_activeClone = &m; }
CloneMap::Scope::~Scope() { g_activeClone = previous_; }

}  // namespace eng
