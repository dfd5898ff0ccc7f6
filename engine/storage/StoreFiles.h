#pragma once
// File operations of the settings store around SQLite: setting a bad file
// aside with its log files, naming a file so SQLite opens it immutable, and
// telling whether a path still names the same file. Used by the settings store
// and the local leaderboard's file.
#include <filesystem>
#include <string>
#include <utility>

namespace eng::store_files {

/// `file` with `suffix` appended to its name ("settings.db" + "-wal").
std::filesystem::path WithSuffix(const std::filesystem::path& file, const char* suffix);

/// `file` as an SQLite URI that opens it immutable: no locks, no log, no
/// shared index. Safe only for a file nobody writes and with no log to replay.
std::string ImmutableUri(const std::filesystem::path& file);

/// Renames `file` and its log files to `<file>.corrupt-<unix seconds>[-n]`
/// (`moved_to`). A log file that cannot be moved is deleted, since SQLite would
/// otherwise replay it onto the fresh database. False with `error` set when
/// the file stays where it was.
bool MoveAside(const std::filesystem::path& file, std::filesystem::path& moved_to, std::string& error);

/// Which file a path names (device, inode); zeros when there is none.
using FileId = std::pair<unsigned long long, unsigned long long>;
FileId Identity(const std::filesystem::path& file);

}  // namespace eng::store_files
