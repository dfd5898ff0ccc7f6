#pragma once
// Where the game keeps what it saves between runs.
#include <filesystem>

namespace eng {

/// `$XDG_DATA_HOME/holdout` when that variable holds an absolute path, else
/// `$HOME/.local/share/holdout`, else `holdout-data` in the current directory.
/// In the browser: `/data`, where the page mounts its lasting storage.
/// Only computes the path; the folder may not exist yet.
std::filesystem::path DefaultDataFolder();

}  // namespace eng
