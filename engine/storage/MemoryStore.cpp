/*
 * Looks up typed values in the in-memory map without converting between types: an int 3 read
 * through GetFloat gives the fallback, not 3.0.
 */
#include "engine/storage/KeyValueStore.h"

namespace eng {

int MemoryStore::GetInt(const std::string& key, int fallback) const {
  auto it = values_.find(key);
  if (it == values_.end()) return fallback;
  if (auto* i = std::get_if<int>(&it->second)) return *i;
  return fallback;
}

float MemoryStore::GetFloat(const std::string& key, float fallback) const {
  auto it = values_.find(key);
  if (it == values_.end()) return fallback;
  if (auto* f = std::get_if<float>(&it->second)) return *f;
  return fallback;
}

}  // namespace eng
