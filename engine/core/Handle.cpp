/*
 * Hands out, binds and retires slots of the handle table, and tracks the clone map active on each
 * thread. Released indices are reused last in, first out, and the generation tells a slot's
 * successive users apart.
 */
#include "engine/core/Handle.h"

namespace eng {
namespace {
thread_local CloneMap* g_activeClone = nullptr;
}

HandleId HandleTable::Allocate(void* target) {
  auto& slots = slots_;
  auto& free = free_;
  if (slots.empty()) slots.emplace_back();  // slot 0 stays empty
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
  auto& slots = slots_;
  // A stale or empty id is ignored, so it cannot redirect a slot that has since been reused.
  if (id.index && id.index < slots.size() && slots[id.index].generation == id.generation)
    slots[id.index].target = target;
}

void HandleTable::Release(HandleId id) {
  auto& slots = slots_;
  if (id.index == 0 || id.index >= slots.size() || slots[id.index].generation != id.generation) return;
  slots[id.index].target = nullptr;
  // After {5, 1} is released, slot 5 is next handed out as {5, 2}, and the old id resolves to
  // null. Wrapping skips 0.
  if (++slots[id.index].generation == 0) slots[id.index].generation = 1;
  free_.push_back(id.index);
}

CloneMap* CloneMap::Active() { return g_activeClone; }
CloneMap::Scope::Scope(CloneMap& m) : previous_(g_activeClone) { g_activeClone = &m; }
CloneMap::Scope::~Scope() { g_activeClone = previous_; }

}  // namespace eng
