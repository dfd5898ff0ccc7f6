#pragma once
// The remote-configuration records the server hands out: key -> the record
// as JSON text. The operator's file holds one JSON object of key -> record
// object; without a file the built-in defaults are served.
#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace server {

using ConfigRecords = std::map<std::string, std::string>;

/// The platform-independent part of the cross-promotion record's key; the
/// game asks for "Android" or "Amazon" followed by it.
constexpr const char* kBaseRemoteId = "CrossPromo";

/// The cross-promotion default record under "Android<base>" and "Amazon<base>".
ConfigRecords DefaultConfigRecords();

/// Reads the operator's records file. On failure returns nothing and sets
/// `error` to one line naming the file and the fault (unreadable, not JSON,
/// not an object, a key that is not a plain id, a record that is not an object).
std::optional<ConfigRecords> LoadConfigRecords(const std::filesystem::path& file, std::string& error);

}  // namespace server
