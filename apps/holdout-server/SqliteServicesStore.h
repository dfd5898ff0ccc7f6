#pragma once
// The services store in one SQLite file: the default backend, for a single
// server instance. Write-ahead logging; every statement is prepared once with
// bound parameters; one connection, used by one worker thread at a time.
// Score reports, the busy route, queue for one writer thread that raises and
// ranks every report waiting in one transaction, and answers each once that
// is committed. Requests only append to the log; another thread copies the
// log into the database once a second (the step that waits for the disk), on
// a second connection, so no request waits for it. That copy cannot empty a
// log that is written all the time, so once the log passes 8 MB the commit
// that finds it so copies what is left and empties it (the log file stays
// under 64 MB). Once an hour the second thread also forgets event batch ids
// older than a week, and deletes events and score-less sign-ups older than
// the retention window, a batch of rows at a time.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "KnownTokens.h"
#include "ServicesStore.h"

struct sqlite3;
struct sqlite3_stmt;

namespace server {

class SqliteServicesStore : public ServicesStore {
 public:
  /// Opens or creates the database at `file` (":memory:" for a private one).
  /// Throws StoreError when the file cannot be opened or is not ours.
  explicit SqliteServicesStore(const std::string& file, StoreLimits limits = {});
  /// Stops the log-copying thread, then closes both connections.
  ~SqliteServicesStore() override;
  SqliteServicesStore(const SqliteServicesStore&) = delete;
  SqliteServicesStore& operator=(const SqliteServicesStore&) = delete;

  void AddPlayer(const PlayerRecord& player) override;
  std::optional<PlayerRecord> FindPlayer(const std::string& id) override;
  std::optional<std::string> TokenHash(const std::string& id) override;
  void RenamePlayer(const std::string& id, const std::string& name) override;
  bool DeletePlayer(const std::string& id) override;
  ScoreResult ReportScore(const std::string& board, const std::string& playerId, int64_t score,
                          const std::string& date) override;
  std::vector<BoardEntry> Top(const std::string& board, int n) override;
  std::optional<BoardEntry> Rank(const std::string& board, const std::string& playerId) override;
  bool AddEvents(const EventBatch& batch) override;
  StoreCounts Counts() override;

 private:
  struct StatementDeleter {
    void operator()(sqlite3_stmt* statement) const;
  };
  struct ConnectionCloser {
    void operator()(sqlite3* db) const;
  };
  using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;
  class Use;

  void Exec(const char* sql);
  static int Committed(void* self, sqlite3* db, const char* name, int logPages);
  /// Deletes events received, and players signed up without a score on any
  /// board, longer ago than the retention window. Throws StoreError.
  void RemoveExpiredOn(sqlite3* db);
  void RollBack();
  Statement Prepare(const char* sql);
  [[noreturn]] void Fail(const char* what);

  StoreLimits limits_;
  std::mutex mutex_;
  KnownTokens known_;
  std::chrono::steady_clock::time_point nextTrim_{};  // under mutex_: commits hold it
  // Declared before the statements, so it closes after they are finalised.
  std::unique_ptr<sqlite3, ConnectionCloser> db_;
  Statement addPlayer_, findPlayer_, renamePlayer_, raiseScore_, bestOf_, higherThan_, top_;
  Statement addBatch_, addEvent_, begin_, commit_, rollback_, counts_;

  struct PendingReport {
    const std::string& board;
    const std::string& playerId;
    int64_t score;
    const std::string& date;
    std::promise<ScoreResult> result;
  };
  void WriteReportsLoop();
  ScoreResult RaiseAndRank(const PendingReport& report);
  std::mutex reportsMutex_;
  std::condition_variable reportsWake_;
  std::vector<PendingReport*> reports_;  // each waits in its own request's thread
  std::thread writerThread_;

  void CopyLogLoop();
  std::unique_ptr<sqlite3, ConnectionCloser> copier_;  // the second connection
  std::mutex copierMutex_;
  std::condition_variable copierWake_;
  bool stopping_ = false;  // under both copierMutex_ and reportsMutex_
  std::atomic<bool> quitting_{false};
  std::thread copierThread_;
};

}  // namespace server
