/*
 * Ties a behaviour to its slot in the handle table and passes its timed calls, routines and
 * enabled changes to the owner's world. Calls and routines are filed under handle_, so they can be
 * cancelled by it. Scheduling reaches the world through owner_, so it works only once the
 * behaviour is on an object.
 */
#include "engine/core/Behaviour.h"

#include <cxxabi.h>

#include <cstdlib>

#include "engine/core/Object.h"
#include "engine/core/World.h"

namespace eng {

Behaviour::Behaviour() { handle_ = HandleTable::Allocate(this); }

Behaviour::Behaviour(const Behaviour& other) : enabled_(other.enabled_) {
  // While a template is copied, the world has reserved this copy's handle so
  // that references to `other` inside the hierarchy already point here.
  CloneMap* map = CloneMap::Active();
  HandleId reserved = map ? map->Remap(other.handle_) : HandleId{};
  // Remap returns the same id when nothing was reserved. The copy then needs a slot of its own,
  // since sharing one would let either destructor empty the other's handle.
  if (map && !(reserved == other.handle_)) {
    handle_ = reserved;
    HandleTable::Bind(handle_, this);
  } else {
    handle_ = HandleTable::Allocate(this);
  }
}

Behaviour::~Behaviour() { HandleTable::Release(handle_); }

World& Behaviour::GetWorld() const { return owner_->GetWorld(); }

void Behaviour::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  // The flag is stored first so that Refresh sees the new value; without an owner, only the flag
  // changes.
  if (owner_) owner_->GetWorld().Refresh(*this);
}

std::string Behaviour::TypeName() const { return DemangledName(typeid(*this).name()); }

void Behaviour::ScheduleCall(CallKey key, std::function<void()> fn, float delay, bool repeating, float period) {
  Scheduler& s = GetWorld().GetScheduler();
  // The delay becomes an absolute game time: 1.5 asked for at time 12 is due at 13.5.
  s.Schedule(handle_, key, std::move(fn), GetWorld().GetClock().time + delay, repeating, period);
}
void Behaviour::CancelCall(CallKey key) { GetWorld().GetScheduler().Cancel(handle_, key); }
bool Behaviour::CallPending(CallKey key) const { return GetWorld().GetScheduler().IsPending(handle_, key); }

void Behaviour::StartRoutine(Routine routine) {
  if (destroyed_) return;
  GetWorld().GetScheduler().StartRoutine(handle_, std::move(routine));
}
void Behaviour::StopRoutines() { GetWorld().GetScheduler().StopRoutines(handle_); }

std::string DemangledName(const char* mangled) {
  int status = 0;
  char* d = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  std::string name = (status == 0 && d) ? d : mangled;
  std::free(d);
  // Strip namespaces and template arguments' namespaces only at the top level.
  size_t angle = name.find('<');
  // Searching back from the first '<' turns eng::Foo<eng::Bar> into Foo<eng::Bar>.
  size_t cut = name.rfind("::", angle == std::string::npos ? std::string::npos : angle);
  return cut == std::string::npos ? name : name.substr(cut + 2);
}

}  // namespace eng
