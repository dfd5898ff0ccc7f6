#pragma once
// A down-cast from Behaviour that remembers, per target type, what each
// dynamic type casts to. Look-ups by type (Object::Get, World::FindAll) try
// every behaviour on an object; a failing dynamic_cast walks the whole class
// chain comparing type names, which a user interface tree pays hundreds of
// times a frame. The answer for one dynamic type never changes, so it is
// looked up once and kept as an offset, keyed by the type_info's address.
#include <cstddef>
#include <cstdint>
#include <typeinfo>
#include <vector>

#include "engine/core/Behaviour.h"

namespace eng {

namespace cast_detail {

/// Open-addressed table from a dynamic type to the offset of its T part
/// (kNotA when the type is not a T). One per target type and thread.
class CastTable {
 public:
  static constexpr std::ptrdiff_t kNotA = PTRDIFF_MIN;
  /// The offset remembered for `type`, or false when it was never asked.
  bool Find(const std::type_info* type, std::ptrdiff_t& offset) const {
    if (slots_.empty()) return false;
    for (std::size_t i = Hash(type);; i = (i + 1) & (slots_.size() - 1)) {
      const Slot& s = slots_[i];
      if (s.type == type) {
        offset = s.offset;
        return true;
      }
      if (!s.type) return false;
    }
  }
  void Insert(const std::type_info* type, std::ptrdiff_t offset) {
    if ((used_ + 1) * 2 > slots_.size()) Grow();
    std::size_t i = Hash(type);
    while (slots_[i].type) i = (i + 1) & (slots_.size() - 1);
    slots_[i] = {type, offset};
    ++used_;
  }

 private:
  struct Slot {
    const std::type_info* type = nullptr;
    std::ptrdiff_t offset = 0;
  };
  std::size_t Hash(const std::type_info* type) const {
    return (reinterpret_cast<std::uintptr_t>(type) >> 4) * 0x9E3779B97F4A7C15ull >> 20 & (slots_.size() - 1);
  }
  void Grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.empty() ? 16 : old.size() * 2, Slot{});
    used_ = 0;
    for (const Slot& s : old)
      if (s.type) Insert(s.type, s.offset);
  }
  std::vector<Slot> slots_;
  std::size_t used_ = 0;
};

}  // namespace cast_detail

/// `b` as a T, or null when it is not one: dynamic_cast's answer, remembered
/// per dynamic type. Any thread may call it (each thread keeps its own table).
namespace cast_detail {
template <class T>
CastTable& TableFor() {
  thread_local CastTable table;
  return table;
}
// The first cast of a dynamic type to T: asked once, out of the callers' way.
template <class T>
[[gnu::noinline, gnu::cold]] T* FirstCast(Behaviour* b, const std::type_info* type) {
  T* t = dynamic_cast<T*>(b);
  TableFor<T>().Insert(type, t ? reinterpret_cast<const char*>(t) - reinterpret_cast<const char*>(b) : CastTable::kNotA);
  return t;
}
}  // namespace cast_detail

template <class T>
T* BehaviourCast(Behaviour* b) {
  if (!b) return nullptr;
  const std::type_info* type = &typeid(*b);
  std::ptrdiff_t offset;
  if (!cast_detail::TableFor<T>().Find(type, offset)) return cast_detail::FirstCast<T>(b, type);
  return offset == cast_detail::CastTable::kNotA ? nullptr : reinterpret_cast<T*>(reinterpret_cast<char*>(b) + offset);
}

}  // namespace eng
