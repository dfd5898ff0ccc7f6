/*
 * Builds the map from key to JSON text for the configuration records, either from fixed defaults
 * or from the operator's file. Loading is all or nothing: the first bad entry sets the error and
 * discards the entries read before it.
 */
#include "ConfigRecords.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "Checks.h"

namespace server {

ConfigRecords DefaultConfigRecords() {
  // Members in the order the game writes its own default record.
  nlohmann::ordered_json item = {{"name", "Holdout"}, {"imagePath", "holdout.png"}, {"storeLink", ""}};
  nlohmann::ordered_json record = {{"enabled", false}, {"itemIndex", 0}, {"crossPromoItems", {item}}};
  std::string text = record.dump();
  return {{std::string("Android") + kBaseRemoteId, text}, {std::string("Amazon") + kBaseRemoteId, text}};
}

std::optional<ConfigRecords> LoadConfigRecords(const std::filesystem::path& file, std::string& error) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  // An empty file ends here as well, since copying no characters sets the stream's fail bit.
  if (!in || !(text << in.rdbuf())) {
    error = file.string() + ": cannot be read";
    return std::nullopt;
  }
  // The final false turns parse exceptions into a discarded value, and ordered_json keeps each
  // record's members in file order.
  nlohmann::ordered_json document = nlohmann::ordered_json::parse(text.str(), nullptr, false);
  if (document.is_discarded() || !document.is_object()) {
    error = file.string() + ": not a JSON object of key -> record";
    return std::nullopt;
  }
  ConfigRecords records;
  for (const auto& [key, record] : document.items()) {
    if (!IsPlainId(key) || !record.is_object()) {
      error = file.string() + ": entry '" + key.substr(0, 64) + "' needs a plain key and an object record";
      return std::nullopt;
    }
    records[key] = record.dump();
  }
  return records;
}

}  // namespace server
