#pragma once
// The persisted key-value store of integers, floats and short texts. Writes made during a
// frame are committed together when the frame ends (World calls Commit).
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace eng {

class KeyValueStore {
 public:
  virtual ~KeyValueStore() = default;
  /// The integer under `key`, or `fallback` when absent or stored as a float.
  virtual int GetInt(const std::string& key, int fallback = 0) const = 0;
  /// The float under `key`, or `fallback` when absent or stored as an integer.
  virtual float GetFloat(const std::string& key, float fallback = 0) const = 0;
  /// The text under `key`, or `fallback` when absent or stored as a number.
  virtual std::string GetText(const std::string& key, const std::string& fallback = "") const = 0;
  virtual bool HasKey(const std::string& key) const = 0;
  virtual void SetInt(const std::string& key, int value) = 0;
  virtual void SetFloat(const std::string& key, float value) = 0;
  /// Keeps `value` as it is (bytes; the store does not check the encoding).
  virtual void SetText(const std::string& key, const std::string& value) = 0;
  /// Like SetInt for this process's reads, but the saved value never goes
  /// down: the file keeps the larger of what it holds and `value`, so a larger
  /// value another process saved meanwhile survives. For high scores.
  virtual void SetMaxInt(const std::string& key, int value) = 0;
  virtual void DeleteKey(const std::string& key) = 0;
  /// Makes every write since the last commit durable. Failures are logged.
  virtual void Commit() = 0;
  /// How many commits have written to the store's file since it opened (0 for
  /// a store with no file). The page copies the file to the browser's lasting
  /// storage when this grows.
  virtual unsigned long long Saves() const { return 0; }
};

/// The values a store keeps in memory, by key.
using StoredValue = std::variant<int, float, std::string>;
using StoredValues = std::map<std::string, StoredValue>;

/// The T (int, float or std::string) under `key` in `values`, or `fallback`
/// when absent or stored as another type.
template <typename T>
T StoredOr(const StoredValues& values, const std::string& key, T fallback) {
  auto it = values.find(key);
  if (it == values.end()) return fallback;
  if (const T* v = std::get_if<T>(&it->second)) return *v;
  return fallback;
}

/// A store that lives in memory only: for tests and for runs without a data folder.
class MemoryStore : public KeyValueStore {
 public:
  using Value = StoredValue;
  MemoryStore() = default;
  /// Starts with `values`: a file's contents when the file cannot be written.
  explicit MemoryStore(StoredValues values) : values_(std::move(values)) {}
  int GetInt(const std::string& key, int fallback = 0) const override { return StoredOr(values_, key, fallback); }
  float GetFloat(const std::string& key, float fallback = 0) const override { return StoredOr(values_, key, fallback); }
  std::string GetText(const std::string& key, const std::string& fallback = "") const override {
    return StoredOr(values_, key, fallback);
  }
  bool HasKey(const std::string& key) const override { return values_.count(key) != 0; }
  void SetInt(const std::string& key, int value) override { values_[key] = value; }
  void SetFloat(const std::string& key, float value) override { values_[key] = value; }
  void SetText(const std::string& key, const std::string& value) override { values_[key] = value; }
  void SetMaxInt(const std::string& key, int value) override { values_[key] = value; }
  void DeleteKey(const std::string& key) override { values_.erase(key); }
  void Commit() override {}
  const std::map<std::string, Value>& Values() const { return values_; }

 protected:
  StoredValues values_;
};

}  // namespace eng
