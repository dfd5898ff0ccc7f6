#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <sstream>
#include <variant>

#include "engine/core/Log.h"
#include "engine/storage/DataFolder.h"
#include "engine/storage/Json.h"
#include "engine/storage/SqliteStore.h"
#include "support/SqliteShim.h"
#include "storage/StoreFixture.h"

namespace eng {
namespace {
namespace fs = std::filesystem;
using test_support::ReadBytes;
using test_support::RunSql;
using test_support::StoreTest;
using test_support::WriteBytes;

using Value = std::variant<int, float, std::string>;

TEST_F(StoreTest, ValuesKeepTheirTypeAndExactValueAcrossReopen) {
  const std::vector<std::pair<std::string, Value>> entries = {
      {"int.min", INT_MIN},          {"int.max", INT_MAX},
      {"int.zero", 0},               {"int.negative", -1},
      {"float.tenth", 0.1f},         {"float.huge", -1e30f},
      {"float.max", FLT_MAX},        {"float.denormal", 1e-40f},
      {"float.whole", 3.0f},         {"float.inf", std::numeric_limits<float>::infinity()},
      {"float.nan", std::numeric_limits<float>::quiet_NaN()},
      {"text.name", std::string("Ann")},    {"text.empty", std::string()},
      {"text.digits", std::string("007")},  {"text.utf8", std::string("Zo\xc3\xab \xe2\x98\x85")},
      {"text.nul", std::string("a\0b", 3)},
  };
  {
    LogCapture log;
    auto store = OpenFile();
    for (const auto& [key, value] : entries) {
      if (auto* i = std::get_if<int>(&value))
        store->SetInt(key, *i);
      else if (auto* t = std::get_if<std::string>(&value))
        store->SetText(key, *t);
      else
        store->SetFloat(key, std::get<float>(value));
    }
    store->Commit();
    EXPECT_FALSE(log.Contains("", LogLevel::Error)) << "a missing file is simply created";
    EXPECT_FALSE(log.Contains("", LogLevel::Warning));
  }
  EXPECT_TRUE(fs::exists(File()));

  auto store = OpenFile();
  for (const auto& [key, value] : entries) {
    SCOPED_TRACE(key);
    ASSERT_TRUE(store->HasKey(key));
    if (auto* i = std::get_if<int>(&value)) {
      EXPECT_EQ(store->GetInt(key, 7), *i);
      EXPECT_EQ(store->GetFloat(key, 7.5f), 7.5f) << "an int read as float gives the fallback";
      EXPECT_EQ(store->GetText(key, "none"), "none") << "an int read as text gives the fallback";
    } else if (auto* t = std::get_if<std::string>(&value)) {
      EXPECT_EQ(store->GetText(key, "none"), *t) << "a text comes back byte for byte, never as a number";
      EXPECT_EQ(store->GetInt(key, 7), 7) << "a text read as int gives the fallback";
    } else {
      float f = std::get<float>(value);
      if (std::isnan(f))
        EXPECT_TRUE(std::isnan(store->GetFloat(key, 7.5f)));
      else
        EXPECT_EQ(store->GetFloat(key, 7.5f), f);
      EXPECT_EQ(store->GetInt(key, 7), 7) << "a float read as int gives the fallback";
    }
  }
  EXPECT_FALSE(store->HasKey("never.written"));
  EXPECT_EQ(store->GetInt("never.written", 42), 42);
  EXPECT_EQ(store->GetFloat("never.written", 4.5f), 4.5f);
}

TEST_F(StoreTest, WritesReachTheFileOnlyTogetherAtCommit) {
  auto writer = OpenFile();
  writer->SetInt("old", 1);
  writer->SetInt("doomed", 2);
  writer->Commit();

  writer->SetInt("old", 10);
  writer->SetFloat("new", 2.5f);
  writer->DeleteKey("doomed");
  EXPECT_EQ(writer->GetInt("old"), 10) << "reads see writes before they are committed";
  {
    // A second store on the same file stands in for an outside observer. With the writer's changes
    // still pending it must see the first commit: old is 1, doomed is 2 and new is absent.
    auto reader = OpenFile();
    EXPECT_EQ(reader->GetInt("old"), 1);
    EXPECT_FALSE(reader->HasKey("new"));
    EXPECT_EQ(reader->GetInt("doomed"), 2);
  }
  writer->Commit();
  EXPECT_EQ(dynamic_cast<SqliteStore&>(*writer).PendingChanges(), 0u);
  {
    auto reader = OpenFile();
    EXPECT_EQ(reader->GetInt("old"), 10);
    EXPECT_EQ(reader->GetFloat("new"), 2.5f);
    EXPECT_FALSE(reader->HasKey("doomed"));
  }
}

TEST_F(StoreTest, SavesCountTheCommitsThatWroteTheFile) {
  auto store = OpenFile();
  EXPECT_EQ(store->Saves(), 0u);
  store->Commit();  // nothing pending
  EXPECT_EQ(store->Saves(), 0u);
  store->SetInt("a", 1);
  store->Commit();
  EXPECT_EQ(store->Saves(), 1u);
  store->SetInt("a", 1);  // as it was: nothing to write
  store->Commit();
  EXPECT_EQ(store->Saves(), 1u);
  store->SetFloat("b", 0.5f);
  store->DeleteKey("a");
  store->Commit();
  EXPECT_EQ(store->Saves(), 2u);
  EXPECT_EQ(MemoryStore().Saves(), 0u);
}

TEST_F(StoreTest, ClosingSavesUncommittedWrites) {
  // The temporary store is destroyed at the end of this statement. No Commit is called, so only
  // its destruction can have saved the 5 that the next line reads.
  OpenFile()->SetInt("last.frame", 5);
  EXPECT_EQ(OpenFile()->GetInt("last.frame"), 5);
}

TEST_F(StoreTest, DeletedKeysStayDeletedAndCanBeWrittenAgain) {
  {
    auto store = OpenFile();
    store->SetInt("gone", 1);
    store->SetInt("back", 2);
    store->Commit();
    store->DeleteKey("gone");
    store->DeleteKey("back");
    // Deleting and rewriting a key between two commits must leave the last operation in force,
    // here a float where an int was committed before.
    store->SetFloat("back", 3.5f);
    store->DeleteKey("never.there");
    EXPECT_FALSE(store->HasKey("gone"));
    EXPECT_EQ(store->GetInt("gone", -1), -1);
    store->Commit();
  }
  auto store = OpenFile();
  EXPECT_FALSE(store->HasKey("gone"));
  EXPECT_FALSE(store->HasKey("never.there"));
  EXPECT_EQ(store->GetFloat("back"), 3.5f);
  EXPECT_EQ(store->GetInt("back", -1), -1) << "the new type replaces the old one";
}

TEST_F(StoreTest, KeysWithQuotesAndSqlRoundTrip) {
  // The two keys with an embedded NUL are built with explicit lengths, 10 and 9, because a
  // std::string made from a plain literal would stop at the NUL and both would become "nul".
  const std::vector<std::string> keys = {
      "it's",
      "\"quoted\"",
      "'; DROP TABLE settings; --",
      "\" OR 1=1 --",
      "percent%_underscore",
      "",
      "unicode \xe6\x97\xa5\xe6\x9c\xac",
      std::string("nul\0inside", 10),
      std::string("nul\0other", 9),
      std::string(10000, 'k'),
  };
  {
    auto store = OpenFile();
    // Each key gets its own number, so keys that collide show up as a wrong value. If the NUL keys
    // were cut short, 108 would overwrite 107 and the read of key 7 would fail.
    for (size_t i = 0; i < keys.size(); ++i) store->SetInt(keys[i], static_cast<int>(i) + 100);
    store->Commit();
  }
  auto store = OpenFile();
  for (size_t i = 0; i < keys.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(store->GetInt(keys[i], -1), static_cast<int>(i) + 100);
  }
  EXPECT_FALSE(store->HasKey("nul")) << "a key is not cut at a NUL byte";
}

// One way to spoil a store file: the name labels the test case, and make writes the file at the
// given path before the store is opened.
struct BadFile {
  const char* name;
  std::function<void(const fs::path& file)> make;
};
// GoogleTest finds this by argument-dependent lookup and uses it to print the parameter by name
// instead of as raw bytes.
void PrintTo(const BadFile& bad, std::ostream* out) { *out << bad.name; }

class CorruptStoreTest : public StoreTest, public ::testing::WithParamInterface<BadFile> {};

TEST_P(CorruptStoreTest, IsLoggedMovedAsideAndReplacedByAnEmptyStore) {
  GetParam().make(File());
  // Taken before the store opens, since opening moves the bad file away and puts a new one at this
  // path.
  const std::string bad_bytes = ReadBytes(File());
  {
    LogCapture log;
    auto store = OpenFile();
    ASSERT_NE(store, nullptr);
    EXPECT_TRUE(log.Contains(File().string(), LogLevel::Error)) << "the error names the file";
    EXPECT_FALSE(store->HasKey("before"));
    store->SetInt("after", 9);
    store->Commit();
    EXPECT_FALSE(log.Contains("cannot save"));
  }
  std::vector<fs::path> aside = AsideFiles();
  ASSERT_FALSE(aside.empty());
  bool kept = false;
  // Several files may have been set aside, such as the database's log files, so it is enough that
  // one of them matches the original bytes.
  for (const auto& path : aside) kept = kept || ReadBytes(path) == bad_bytes;
  EXPECT_TRUE(kept) << "the bad file is kept for inspection, unchanged";
  LogCapture log;
  EXPECT_EQ(OpenFile()->GetInt("after"), 9);
  EXPECT_FALSE(log.Contains("", LogLevel::Error)) << "the new store is healthy";
}

// Fills a store and saves it by letting it go out of scope on return. The 50-character padding
// makes the file span many pages: 400 keys of 58 to 60 bytes come to nearly 24,000 bytes of key
// text, well over the 12,288 the damage case requires.
void MakeStoreWithEntries(const fs::path& file, int count) {
  auto store = SqliteStore::Open(file.parent_path());
  for (int i = 0; i < count; ++i) store->SetInt("before." + std::to_string(i) + std::string(50, 'x'), i);
}

INSTANTIATE_TEST_SUITE_P(
    BadFiles, CorruptStoreTest,
    ::testing::Values(
        BadFile{"Garbage",
                [](const fs::path& file) {
                  fs::create_directories(file.parent_path());
                  std::string bytes(4096, '\0');
                  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 131 + 7);
                  WriteBytes(file, bytes);
                }},
        BadFile{"ShortText",
                [](const fs::path& file) {
                  fs::create_directories(file.parent_path());
                  WriteBytes(file, "hello");
                }},
        BadFile{"ForeignDatabase",
                [](const fs::path& file) {
                  fs::create_directories(file.parent_path());
                  RunSql(file, "CREATE TABLE players (name TEXT); INSERT INTO players VALUES ('before');");
                }},
        BadFile{"WrongColumns",
                [](const fs::path& file) {
                  fs::create_directories(file.parent_path());
                  RunSql(file,
                         "CREATE TABLE settings (key TEXT PRIMARY KEY, value TEXT);"
                         "INSERT INTO settings VALUES ('before', '1'); PRAGMA user_version = 1;");
                }},
        BadFile{"DamagedPages",
                [](const fs::path& file) {
                  MakeStoreWithEntries(file, 400);
                  std::string bytes = ReadBytes(file);
                  ASSERT_GT(bytes.size(), 3 * 4096u);
                  for (size_t i = 4096; i < bytes.size(); i += 97) bytes[i] = static_cast<char>(0xA5);
                  WriteBytes(file, bytes);
                }},
        // A damaged header: SQLite opens the file but refuses to read it
        // ("unsupported file format").
        BadFile{"UnsupportedSchemaFormat",
                [](const fs::path& file) {
                  MakeStoreWithEntries(file, 3);
                  std::string bytes = ReadBytes(file);
                  ASSERT_GT(bytes.size(), 48u);
                  bytes[47] = 58;  // the schema format number (bytes 44-47), 1 to 4 in a real file
                  WriteBytes(file, bytes);
                }},
        // A record whose size is past SQLite's limit ("string or blob too
        // big"), found by the settings store's fuzzer.
        BadFile{"RecordPastTheSizeLimit",
                [](const fs::path& file) {
                  fs::create_directories(file.parent_path());
                  WriteBytes(file, ReadBytes(fs::path(HOLDOUT_SOURCE_DIR) / "fuzz/corpus/settings_store/too_big_record.db"));
                }},
        // A damaged header SQLite reads but will not write: every save would fail.
        BadFile{"UnwritableFormatVersion",
                [](const fs::path& file) {
                  MakeStoreWithEntries(file, 3);
                  std::string bytes = ReadBytes(file);
                  ASSERT_GT(bytes.size(), 48u);
                  bytes[18] = 101;  // the file format write version, 1 or 2 in a file SQLite may write
                  WriteBytes(file, bytes);
                }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StoreTest, CorruptLogFilesAreMovedAsideWithTheirDatabase) {
  fs::create_directories(dir_);
  WriteBytes(File(), "not a database at all");
  WriteBytes(dir_ / "settings.db-wal", "stale log");
  WriteBytes(dir_ / "settings.db-shm", "stale index");
  auto store = OpenFile();
  store->SetInt("fresh", 1);
  store->Commit();

  std::vector<std::string> names;
  for (const auto& path : AsideFiles()) names.push_back(path.filename().string());
  // Sorting makes the positions predictable: the database's name is a prefix of the other two, so
  // it comes first, and "-shm" sorts before "-wal". The checks below then require all three to
  // share one base name, which keeps a log matched to its database.
  std::sort(names.begin(), names.end());
  ASSERT_EQ(names.size(), 3u);
  EXPECT_EQ(names[0] + "-shm", names[1]);
  EXPECT_EQ(names[0] + "-wal", names[2]);
  EXPECT_EQ(ReadBytes(dir_ / names[2]), "stale log");
}

TEST_F(StoreTest, FallsBackToMemoryWhenTheFolderCannotBeMade) {
  WriteBytes(dir_, "a file where the folder should be");
  LogCapture log;
  // Calls Open directly because the fixture's OpenFile fails the test when the store is not a
  // SqliteStore, which is the outcome wanted here.
  auto store = SqliteStore::Open(dir_);
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(dynamic_cast<SqliteStore*>(store.get()), nullptr);
  EXPECT_TRUE(log.Contains(dir_.string(), LogLevel::Error));
  store->SetInt("still.works", 3);
  store->Commit();
  EXPECT_EQ(store->GetInt("still.works"), 3);
}

TEST_F(StoreTest, FailedCommitKeepsChangesForTheNextCommit) {
  // Being declared first also means being destroyed last, so the connections close while the
  // shim's static pointer is still set; its file callbacks go through that pointer.
  test_support::SqliteShim shim;  // made first: a connection keeps the layer it was opened with
  auto store = OpenFile();
  store->SetInt("kept", 1);
  store->Commit();

  // Another connection holding the write lock makes our commit fail, at once:
  // a frame never waits for another process.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(File().c_str(), &other), SQLITE_OK);
  // BEGIN IMMEDIATE takes the write lock right away without changing anything, so the later
  // ROLLBACK has only the lock to give up.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  LogCapture log;
  // Drops sleeps counted during the setup above, so the check below covers just the two blocked
  // commits.
  shim.ResetSleeps();
  store->SetInt("kept", 2);
  store->SetInt("added", 3);
  store->Commit();
  store->Commit();
  EXPECT_EQ(shim.Sleeps(), 0) << "a frame waited for the other process's lock";
  EXPECT_EQ(log.Count("cannot save"), 1) << "a lasting failure is reported once";
  EXPECT_TRUE(log.Contains(File().string(), LogLevel::Error));
  // Two keys are waiting, "kept" and "added"; the repeated failed commit neither loses nor
  // duplicates them.
  EXPECT_EQ(dynamic_cast<SqliteStore&>(*store).PendingChanges(), 2u);
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);

  store->Commit();
  EXPECT_EQ(dynamic_cast<SqliteStore&>(*store).PendingChanges(), 0u);
  auto reader = OpenFile();
  EXPECT_EQ(reader->GetInt("kept"), 2);
  EXPECT_EQ(reader->GetInt("added"), 3);
}

TEST_F(StoreTest, UnreadableRowsAreSkippedNotFatal) {
  OpenFile()->SetInt("good", 1);
  // Each row breaks one rule: a kind other than the 0 and 1 used by the other rows, an integer
  // above INT_MAX (2147483647), a real above FLT_MAX (about 3.4e38), and a blob as key. The blob
  // row is covered only by the count of 4 in the warning.
  RunSql(File(),
         "INSERT INTO settings VALUES ('bad.kind', 7, 1, NULL);"
         "INSERT INTO settings VALUES ('too.big', 0, 9999999999, NULL);"
         "INSERT INTO settings VALUES ('float.overflow', 1, NULL, 1e300);"
         "INSERT INTO settings VALUES (x'00ff', 0, 1, NULL);");
  LogCapture log;
  auto store = OpenFile();
  EXPECT_EQ(store->GetInt("good"), 1);
  for (const char* key : {"bad.kind", "too.big", "float.overflow"}) EXPECT_FALSE(store->HasKey(key)) << key;
  EXPECT_TRUE(log.Contains("4 unreadable", LogLevel::Warning));
  EXPECT_TRUE(AsideFiles().empty()) << "a few bad rows do not condemn the file";
}

/// Sets or clears an environment variable for one scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // The old value is copied because the pointer from getenv may stop being valid once setenv or
    // unsetenv changes the variable.
    if (const char* old = std::getenv(name)) old_ = old;
    // Null removes the variable, which is a different state from setting it to an empty value;
    // old_ keeps the same distinction for the destructor.
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  // Only the pointer is kept, so the name must outlive this object; the callers pass string
  // literals.
  const char* name_;
  std::optional<std::string> old_;
};

TEST(DataFolderTest, FollowsXdgDataHomeThenHome) {
  struct Case {
    const char* xdg;
    const char* home;
    fs::path expected;
  };
  // A relative XDG_DATA_HOME is passed over in favour of HOME, and with neither usable the folder
  // falls under the current directory.
  const Case cases[] = {
      {"/data/xdg", "/home/u", "/data/xdg/holdout"},
      {"", "/home/u", "/home/u/.local/share/holdout"},
      {"relative/dir", "/home/u", "/home/u/.local/share/holdout"},
      {nullptr, "/home/u", "/home/u/.local/share/holdout"},
      {nullptr, "", fs::current_path() / "holdout-data"},
      {nullptr, nullptr, fs::current_path() / "holdout-data"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.xdg ? c.xdg : "(unset)") + " / " + (c.home ? c.home : "(unset)"));
    ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
    ScopedEnv home("HOME", c.home);
    EXPECT_EQ(DefaultDataFolder(), c.expected);
  }
}

TEST(JsonTest, ParsesAndWritesBackTheSameDocument) {
  JsonResult parsed = ParseJson(R"({"name": "turret", "levels": [1, 2.5, null], "armed": true, "nested": {"a": {}}})");
  ASSERT_TRUE(parsed.value) << parsed.error;
  EXPECT_TRUE(parsed.error.empty());
  const nlohmann::json& doc = *parsed.value;
  EXPECT_EQ(doc["name"], "turret");
  EXPECT_EQ(doc["levels"][1], 2.5);
  EXPECT_TRUE(doc["levels"][2].is_null());
  for (bool pretty : {false, true}) {
    std::string text = WriteJson(doc, pretty);
    // The document's strings hold no line breaks, so a newline in the output can come only from
    // pretty printing.
    EXPECT_EQ(text.find('\n') != std::string::npos, pretty);
    JsonResult again = ParseJson(text);
    ASSERT_TRUE(again.value) << again.error;
    EXPECT_EQ(*again.value, doc);
  }
}

TEST(JsonTest, MalformedTextGivesTheByteWhereParsingStopped) {
  struct Case {
    const char* text;
    const char* where;
  };
  // Positions count from 1, and text that ends too early reports one past its end: "[1, 2" has
  // five bytes and gives 6. The colon and space after each number make the match exact, so "at
  // byte 1: " is not found in "at byte 10: ".
  const Case cases[] = {
      {R"({"a": })", "at byte 7: "},
      {"", "at byte 1: "},
      {"[1, 2", "at byte 6: "},
      {R"({"a" 1})", "at byte 6: "},
      {"nul", "at byte 4: "},
      {"{\"a\": \"\xff\"}", "at byte 8: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    JsonResult result = ParseJson(c.text);
    EXPECT_FALSE(result.value);
    EXPECT_TRUE(result.error.starts_with("JSON parse error at byte ")) << result.error;
    EXPECT_NE(result.error.find(c.where), std::string::npos) << result.error;
    // The JSON library's own exception texts start with this tag, so its absence shows that the
    // message was reworded for the reader.
    EXPECT_EQ(result.error.find("[json.exception"), std::string::npos) << result.error;
  }
}

TEST(JsonTest, WritingInvalidUtf8ReplacesItInsteadOfThrowing) {
  nlohmann::json doc = {{"name", std::string("bad \xff byte")}};
  std::string text;
  // The library's dump throws on invalid UTF-8 by default, so WriteJson has to choose another
  // error handling, and its output must still parse.
  ASSERT_NO_THROW(text = WriteJson(doc));
  EXPECT_TRUE(ParseJson(text).value);
}

struct Record {
  std::string name;
  int health = 0;
  float speed = 0;
};
// Generates the conversions with the field names as JSON keys. This variant requires each key to
// be present, so leaving out "health" is an error even though the member has a default. It must
// stay in Record's namespace to be found.
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(Record, name, health, speed)

TEST(JsonTest, ReadRecordFillsTheRecordOrExplainsWhy) {
  Record record;
  std::string error;
  ASSERT_TRUE(ReadRecord(R"({"name": "scout", "health": 40, "speed": 6.5})", record, error)) << error;
  EXPECT_EQ(record.name, "scout");
  EXPECT_EQ(record.health, 40);
  EXPECT_EQ(record.speed, 6.5f);

  struct Case {
    const char* text;
    const char* message;
  };
  // In the first case the name "tank" is valid and is read before health fails. A reader that
  // filled the caller's record directly would leave "tank" behind, and the check for "scout" would
  // catch it.
  const Case failures[] = {
      {R"({"name": "tank", "health": "lots", "speed": 1})", "type must be number"},
      {R"({"name": 3, "health": 1, "speed": 1})", "type must be string"},
      {R"({"name": "tank", "speed": 1})", "health"},
      {R"([1, 2, 3])", "JSON record error"},
      {R"({"name": )", "byte"},
  };
  for (const Case& c : failures) {
    SCOPED_TRACE(c.text);
    // Cleared so that a message left from the previous case cannot satisfy this one.
    error.clear();
    EXPECT_FALSE(ReadRecord(c.text, record, error));
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    EXPECT_EQ(record.name, "scout") << "a failed read leaves the record as it was";
  }
}

}  // namespace
}  // namespace eng
