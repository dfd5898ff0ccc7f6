#pragma once
// Multicast notification: handlers are called synchronously in the order
// they were added. Raising with no handler does nothing. A handler may add or
// remove handlers while the notification is being raised: removed handlers
// are not called again, added ones are called from the next raise on.
#include <array>
#include <cstring>
#include <functional>
#include <vector>

namespace eng {

template <class... Args>
class Notification {
 public:
  Notification() = default;
  // A copy starts with no handlers: subscriptions belong to the original.
  Notification(const Notification&) {}
  Notification& operator=(const Notification&) { return *this; }

  /// Adds `owner->method` as a handler. Adding the same pair twice calls it twice.
  template <class T>
  void Add(T* owner, void (T::*method)(Args...)) {
    Entry e;
    e.owner = owner;
    e.key = KeyOf(method);
    e.call = [owner, method](Args... a) { (owner->*method)(a...); };
    entries_.push_back(std::move(e));
  }
  /// Removes the most recently added matching `owner->method`; nothing if absent.
  template <class T>
  void Remove(T* owner, void (T::*method)(Args...)) {
    auto key = KeyOf(method);
    for (size_t i = entries_.size(); i-- > 0;) {
      Entry& e = entries_[i];
      if (e.call && e.owner == owner && e.key == key) {
        RemoveAt(i);
        return;
      }
    }
  }
  /// Adds a free handler; returns an id for RemoveById.
  int Add(std::function<void(Args...)> fn) {
    Entry e;
    e.id = ++nextId_;
    e.call = std::move(fn);
    entries_.push_back(std::move(e));
    return nextId_;
  }
  void RemoveById(int id) {
    for (size_t i = 0; i < entries_.size(); ++i)
      if (entries_[i].call && entries_[i].id == id) {
        RemoveAt(i);
        return;
      }
  }
  /// Removes every handler whose owner is `owner`.
  void RemoveOwner(const void* owner) {
    for (size_t i = entries_.size(); i-- > 0;)
      if (entries_[i].call && entries_[i].owner == owner) RemoveAt(i);
  }
  void Clear() {
    for (size_t i = entries_.size(); i-- > 0;) RemoveAt(i);
  }

  void Raise(Args... args) {
    const size_t count = entries_.size();
    if (count == 0) return;
    ++raising_;
    for (size_t i = 0; i < count && i < entries_.size(); ++i) {
      if (entries_[i].call) entries_[i].call(args...);
    }
    if (--raising_ == 0 && holes_) Compact();
  }
  void operator()(Args... args) { Raise(args...); }

  int Count() const {
    int n = 0;
    for (auto& e : entries_) n += e.call ? 1 : 0;
    return n;
  }
  bool Empty() const { return Count() == 0; }

 private:
  using Key = std::array<unsigned char, 16>;
  struct Entry {
    const void* owner = nullptr;
    Key key{};
    int id = 0;
    std::function<void(Args...)> call;
  };
  template <class M>
  static Key KeyOf(M method) {
    static_assert(sizeof(M) <= sizeof(Key));
    Key k{};
    std::memcpy(k.data(), &method, sizeof(M));
    return k;
  }
  void RemoveAt(size_t i) {
    if (raising_) {
      entries_[i].call = nullptr;  // keep indices stable while raising
      holes_ = true;
    } else {
      entries_.erase(entries_.begin() + static_cast<long>(i));
    }
  }
  void Compact() {
    std::erase_if(entries_, [](const Entry& e) { return !e.call; });
    holes_ = false;
  }

  std::vector<Entry> entries_;
  int raising_ = 0;
  bool holes_ = false;
  int nextId_ = 0;
};

}  // namespace eng
