// The settings store shared with other games on one data folder, and files the
// store may read but not write: other connections (as other processes would)
// take locks and make tables at the exact moments a race needs, through the
// file-system shim, so every case is reproducible.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

#include "support/SqliteShim.h"
#include "storage/StoreFixture.h"

namespace eng {
namespace {
namespace fs = std::filesystem;
using test_support::ReadBytes;
using test_support::RunSql;
using test_support::SqliteShim;

class SharedStore : public test_support::StoreTest {
 protected:
  SqliteStore& Sqlite(KeyValueStore& store) { return dynamic_cast<SqliteStore&>(store); }
};

// What another launch does to a new file: makes the table and saves a value.
constexpr const char* kOtherLaunch =
    "BEGIN IMMEDIATE;"
    "CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, ivalue INTEGER,"
    " fvalue REAL);"
    "PRAGMA user_version = 1;"
    "INSERT OR REPLACE INTO settings VALUES ('theirs', 0, 7, NULL);"
    "COMMIT;";

TEST_F(SharedStore, AnotherLaunchMakingTheTableMidOpenIsNeverTakenForCorrupt) {
  // The other launch strikes at the n-th moment the opening store lets go of
  // the file's lock, for every such moment the open has.
  bool struck = true;
  int n = 1;
  for (; struck; ++n) {
    SCOPED_TRACE("strike at unlock " + std::to_string(n));
    ASSERT_LT(n, 100) << "the open never stops unlocking";
    fs::remove_all(dir_);
    struck = false;
    {
      SqliteShim shim;
      shim.AtUnlock(n, [&] {
        struck = true;
        RunSql(File(), kOtherLaunch);
      });
      LogCapture log;
      auto store = OpenFile();
      shim.AtUnlock(0, nullptr);  // the race is the open's
      EXPECT_FALSE(log.Contains("", LogLevel::Error));
      store->SetInt("mine", 1);
    }
    EXPECT_TRUE(AsideFiles().empty()) << "a healthy new file was set aside";
    auto store = OpenFile();
    EXPECT_EQ(store->GetInt("mine"), 1);
    if (struck) {
      EXPECT_EQ(store->GetInt("theirs"), 7) << "the other launch's save is lost";
    }
  }
  EXPECT_GT(n, 3) << "the open let go of the lock fewer times than expected: the sweep proves little";
}

TEST_F(SharedStore, TwoLaunchesFindingOneBadFileSetOnlyItAside) {
  // The other launch, finding the same bad file, sets it aside and saves in
  // a new store at the n-th moment this one lets go of the file's lock.
  bool struck = true;
  for (int n = 1; struck; ++n) {
    SCOPED_TRACE("strike at unlock " + std::to_string(n));
    ASSERT_LT(n, 100);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    test_support::WriteBytes(File(), "not a database at all, only text");
    struck = false;
    {
      SqliteShim shim;
      shim.AtUnlock(n, [&] {
        struck = true;
        SqliteStore::Open(dir_)->SetInt("theirs", 7);
      });
      auto store = OpenFile();
      shim.AtUnlock(0, nullptr);  // the race is the open's
      store->SetInt("mine", 1);
    }
    std::vector<fs::path> aside = AsideFiles();
    ASSERT_EQ(aside.size(), 1u) << "the other launch's new store was set aside too";
    EXPECT_EQ(ReadBytes(aside[0]), "not a database at all, only text");
    auto store = OpenFile();
    EXPECT_EQ(store->GetInt("mine"), 1);
    if (struck) {
      EXPECT_EQ(store->GetInt("theirs"), 7);
    }
  }
}

TEST_F(SharedStore, ManyLaunchesAtOnceOnANewFolderKeepEverySave) {
  // Real processes, all released at once onto a folder with no file yet.
  constexpr int kLaunches = 12;
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  std::vector<pid_t> children;
  for (int i = 0; i < kLaunches; ++i) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(go[1]);
      char byte;
      if (read(go[0], &byte, 1) != 0) _exit(3);  // waits for the parent to close its end
      LogCapture log;
      // Generous waits: a loaded machine may be slow to sync, and the point
      // is what happens to the file, not how fast.
      auto store = SqliteStore::Open(dir_, std::chrono::seconds(20));
      auto* sqlite = dynamic_cast<SqliteStore*>(store.get());
      if (!sqlite || log.Contains("", LogLevel::Error)) _exit(1);
      store->SetInt("launch." + std::to_string(i), i);
      // Frame after frame until saved, as a game would.
      for (int frame = 0; frame < 20000 && sqlite->PendingChanges() > 0; ++frame) {
        store->Commit();
        if (sqlite->PendingChanges() > 0) usleep(1000);
      }
      _exit(sqlite->PendingChanges() == 0 ? 0 : 2);
    }
    children.push_back(pid);
  }
  close(go[0]);
  close(go[1]);
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a launch did not get the file";
  }
  EXPECT_TRUE(AsideFiles().empty());
  auto store = OpenFile();
  for (int i = 0; i < kLaunches; ++i) EXPECT_EQ(store->GetInt("launch." + std::to_string(i), -1), i) << i;
}

/// Another connection that keeps the file to itself until released, as a
/// program with exclusive locking would.
class ExclusiveHolder {
 public:
  explicit ExclusiveHolder(const fs::path& file) {
    EXPECT_EQ(sqlite3_open(file.c_str(), &db_), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db_, "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(db_);
  }
  ~ExclusiveHolder() { Release(); }
  void Release() {
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
  }

 private:
  sqlite3* db_ = nullptr;
};

TEST_F(SharedStore, ALockedFileIsWaitedForNeverSetAside) {
  OpenFile()->SetInt("best", 119);
  const std::string bytes = ReadBytes(File());
  {
    // Held for longer than the open waits: run on defaults, unsaved, and say so.
    ExclusiveHolder holder(File());
    LogCapture log;
    auto store = SqliteStore::Open(dir_, std::chrono::milliseconds(30));
    EXPECT_EQ(dynamic_cast<SqliteStore*>(store.get()), nullptr);
    EXPECT_TRUE(log.Contains("is locked by another process (waited", LogLevel::Error));
    EXPECT_TRUE(log.Contains("nothing will be saved", LogLevel::Error));
    EXPECT_FALSE(log.Contains("unusable"));
    EXPECT_FALSE(log.Contains("moved"));
    store->SetInt("best", 1);
    store->Commit();
  }
  EXPECT_TRUE(AsideFiles().empty()) << "a locked file is not a corrupt one";
  EXPECT_TRUE(ReadBytes(File()) == bytes) << "the locked file was changed";
  {
    // Released while the open waits: the open goes on with the file.
    ExclusiveHolder holder(File());
    SqliteShim shim;
    shim.AtSleep([&] { holder.Release(); });
    LogCapture log;
    auto store = OpenFile();
    EXPECT_EQ(store->GetInt("best"), 119);
    EXPECT_TRUE(log.Contains("for another process to release the settings store", LogLevel::Info));
  }
  EXPECT_EQ(OpenFile()->GetInt("best"), 119);
}

TEST_F(SharedStore, ClosingWaitsBrieflyForAnotherProcessToSaveTheLastChanges) {
  SqliteShim shim;  // made first: a connection keeps the layer it was opened with
  auto store = OpenFile();
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(File().c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  // Frames do not wait; closing, the last chance, does: here until the
  // other process lets go at the first sleep.
  store->SetInt("at.exit", 4);
  store->Commit();
  EXPECT_EQ(shim.Sleeps(), 0);
  EXPECT_EQ(Sqlite(*store).PendingChanges(), 1u);
  shim.AtSleep([&] { sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr); });
  store.reset();
  EXPECT_EQ(OpenFile()->GetInt("at.exit"), 4);

  // A lock held past the wait: what is lost is said.
  store = OpenFile();
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  store->SetInt("at.exit", 5);
  LogCapture log;
  store.reset();
  EXPECT_TRUE(log.Contains("could not save 1 changed settings to " + File().string(), LogLevel::Error));
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
}

TEST_F(SharedStore, AMaxIntNeverLowersWhatAnotherProcessSaved) {
  auto mine = OpenFile();
  auto theirs = OpenFile();
  theirs->SetMaxInt("best", 119);
  theirs->Commit();
  mine->SetMaxInt("best", 95);
  mine->Commit();
  EXPECT_EQ(mine->GetInt("best"), 95) << "this process reads what it wrote";
  EXPECT_EQ(OpenFile()->GetInt("best"), 119);

  mine->SetMaxInt("best", 120);
  mine->Commit();
  EXPECT_EQ(OpenFile()->GetInt("best"), 120);
  theirs->SetFloat("odd", 9.5f);
  theirs->Commit();
  mine->SetMaxInt("odd", 2);
  mine->Commit();
  auto reader = OpenFile();
  EXPECT_EQ(reader->GetInt("odd", -1), 2) << "a float entry is replaced, not compared";
  EXPECT_FALSE(reader->HasKey("never"));
}

TEST_F(SharedStore, ASaveWritesOnlyTheKeysThisProcessChanged) {
  {
    auto seed = OpenFile();
    seed->SetFloat("keySensitivity", 0.5f);
    seed->SetInt("keyRateCounter", 3);
  }
  auto mine = OpenFile();
  auto theirs = OpenFile();
  theirs->SetFloat("keySensitivity", 0.7f);
  theirs->Commit();
  mine->SetFloat("keySensitivity", 0.5f);  // what it read: no change of its own
  mine->SetInt("keyRateCounter", 4);
  EXPECT_EQ(Sqlite(*mine).PendingChanges(), 1u);
  mine->Commit();
  auto reader = OpenFile();
  EXPECT_EQ(reader->GetFloat("keySensitivity"), 0.7f);
  EXPECT_EQ(reader->GetInt("keyRateCounter"), 4);

  // A change undone before the commit is still written: the file may hold the first one.
  mine->SetInt("keyRateCounter", 5);
  mine->SetInt("keyRateCounter", 4);
  EXPECT_EQ(Sqlite(*mine).PendingChanges(), 1u);
}

/// Runs `body` in a child process that cannot write what it does not own (as
/// "nobody" when the tests run as root). Returns the child's exit status;
/// 77 when the child could not give up root.
int RunUnprivileged(const std::function<int()>& body) {
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(77);
    _exit(body());
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

/// A failed check in the child: says what and gives its exit status.
int ChildFails(const char* what) {
  std::fprintf(stderr, "child: %s\n", what);
  return 1;
}

struct ReadOnlyCase {
  const char* name;
  fs::perms folder;
  fs::perms file;
};
void PrintTo(const ReadOnlyCase& c, std::ostream* out) { *out << c.name; }

class ReadOnlyStore : public SharedStore, public ::testing::WithParamInterface<ReadOnlyCase> {};

TEST_P(ReadOnlyStore, IsReadWithOneWarningAndKept) {
  {
    auto store = OpenFile();
    store->SetInt("BEST_SCORE", 119);
    store->SetFloat("keySensitivity", 0.7f);
  }
  fs::permissions(File(), GetParam().file);
  fs::permissions(dir_, GetParam().folder);
  int status = RunUnprivileged([&] {
    LogCapture log;
    auto store = SqliteStore::Open(dir_, std::chrono::milliseconds(30));
    if (store->GetInt("BEST_SCORE") != 119 || store->GetFloat("keySensitivity") != 0.7f)
      return ChildFails("the stored values were not read");
    store->SetInt("BEST_SCORE", 120);
    for (int frame = 0; frame < 3; ++frame) store->Commit();
    if (store->GetInt("BEST_SCORE") != 120) return ChildFails("writes are not kept in memory");
    if (log.Count("read-only") != 1 || !log.Contains("nothing will be saved", LogLevel::Warning))
      return ChildFails("not exactly one warning that nothing will be saved");
    if (log.Contains("", LogLevel::Error)) return ChildFails("an error was logged");
    return 0;
  });
  fs::permissions(dir_, fs::perms::owner_all);
  fs::permissions(File(), fs::perms::owner_read | fs::perms::owner_write);
  if (status == 77) GTEST_SKIP() << "cannot give up root here";
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(AsideFiles().empty()) << "a read-only file was set aside";
  for (const char* side : {"-wal", "-shm"})
    EXPECT_FALSE(fs::exists(dir_ / (std::string(SqliteStore::kFileName) + side)))
        << "reading left a " << side << " file its owner may not be able to write";
  EXPECT_EQ(OpenFile()->GetInt("BEST_SCORE"), 119);
}

constexpr fs::perms kReadOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
constexpr fs::perms kFolderReadOnly = kReadOnly | fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;

INSTANTIATE_TEST_SUITE_P(Files, ReadOnlyStore,
                         ::testing::Values(ReadOnlyCase{"File", fs::perms::all, kReadOnly},
                                           ReadOnlyCase{"Folder", kFolderReadOnly, fs::perms::all},
                                           ReadOnlyCase{"Both", kFolderReadOnly, kReadOnly}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SharedStore, AFolderWhereNoFileCanBeMadeMovesNothingAside) {
  fs::create_directories(dir_);
  fs::permissions(dir_, kFolderReadOnly);
  int status = RunUnprivileged([&] {
    LogCapture log;
    auto store = SqliteStore::Open(dir_);
    if (dynamic_cast<SqliteStore*>(store.get())) return ChildFails("a store was made in a read-only folder");
    if (log.Contains("moved")) return ChildFails("claims to have moved a file that never existed");
    if (!log.Contains("cannot create the settings store", LogLevel::Error)) return ChildFails("no clear error");
    return 0;
  });
  fs::permissions(dir_, fs::perms::owner_all);
  if (status == 77) GTEST_SKIP() << "cannot give up root here";
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(fs::is_empty(dir_));
}

}  // namespace
}  // namespace eng
