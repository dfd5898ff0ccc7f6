#pragma once
// The persisted key-value store of integers and floats. Writes made during a
// frame are committed together when the frame ends (World calls Commit).
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace eng {

class KeyValueStore {
 public:
  virtual ~KeyValueStore() = default;
  /// The integer under `key`, or `fallback` when absent or stored as a float.
  virtual int GetInt(const std::string& key, int fallback = 0) const = 0;
  /// The float under `key`, or `fallback` when absent or stored as an integer.
  virtual float GetFloat(const std::string& key, float fallback = 0) const = 0;
  virtual bool HasKey(const std::string& key) const = 0;
  virtual void SetInt(const std::string& key, int value) = 0;
  virtual void SetFloat(const std::string& key, float value) = 0;
  virtual void DeleteKey(const std::string& key) = 0;
  /// Makes every write since the last commit durable. Failures are logged.
  virtual void Commit() = 0;
};

/// A store that lives in memory only: for tests and for runs without a data folder.
class MemoryStore : public KeyValueStore {
 public:
  using Value = std::variant<int, float>;
  int GetInt(const std::string& key, int fallback = 0) const override;
  float GetFloat(const std::string& key, float fallback = 0) const override;
  bool HasKey(const std::string& key) const override { return values_.count(key) != 0; }
  void SetInt(const std::string& key, int value) override { values_[key] = value; }
  void SetFloat(const std::string& key, float value) override { values_[key] = value; }
  void DeleteKey(const std::string& key) override { values_.erase(key); }
  void Commit() override {}
  const std::map<std::string, Value>& Values() const { return values_; }

 protected:
  std::map<std::string, Value> values_;
};

}  // namespace eng
