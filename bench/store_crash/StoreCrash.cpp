// Crash safety of the settings store: runs a child process that saves settings
// in a loop, kills it with SIGKILL at a random moment, then checks the file.
// Not part of the test run (it takes a while and uses the real disk):
//
//   build/release/bench/holdout_store_crash [--runs N] [--max-delay-ms M] [--fresh-every F]
//                                           [--seed S] [--folder DIR]
//
// Before each commit the child reports what it is about to save, and after a
// commit that succeeded it reports "saved". After the kill every value
// reported saved must be in the file (or a newer one the child was saving at
// that moment), the commit under way must have landed whole or not at all, a
// best written with SetMaxInt must be at least the highest one saved, the file
// must pass PRAGMA integrity_check, and the store must open without setting
// anything aside. Every F-th run (default 100) starts on an empty folder, so
// some kills land while the file is being made; the kill comes at a uniformly
// random time up to M ms (default 30) after the fork. Prints the figures as
// one JSON line; exit status 1 when anything failed.
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#include "engine/core/Log.h"
#include "engine/storage/SqliteStore.h"

namespace {
namespace fs = std::filesystem;

constexpr int kIntKeys = 16;
constexpr int kMaxCommitsPerRun = 99999;

/// What one key may hold after a kill.
struct Bounds {
  long long saved = -1;      ///< the last value reported saved (-1: absent)
  long long attempted = -1;  ///< the last value the child began to save
};

struct Figures {
  int runs = 0, kills = 0, exited = 0, fresh_folders = 0;
  long long commits_saved = 0, values_checked = 0;
  int failures = 0;
};

void Report(int fd, const std::string& line) {
  std::string text = line + "\n";
  // Short lines written at once are never split by the kill.
  ssize_t written = write(fd, text.data(), text.size());
  (void)written;
}

std::string LogText(const eng::LogCapture& log) {
  std::string text;
  for (const auto& line : log.Lines()) text += line.text + " | ";
  return text;
}

/// The child: opens the store and saves in a loop until it is killed.
[[noreturn]] void SaveUntilKilled(const fs::path& folder, int fd, long long base, unsigned seed) {
  eng::LogCapture log;
  auto opened = eng::SqliteStore::Open(folder);
  auto* store = dynamic_cast<eng::SqliteStore*>(opened.get());
  if (!store || log.Contains("", eng::LogLevel::Error) || log.Contains("", eng::LogLevel::Warning)) {
    Report(fd, "F open: " + LogText(log));
    _exit(1);
  }
  std::mt19937 random(seed);
  for (long long i = 1; i <= kMaxCommitsPerRun; ++i) {
    long long value = base + i;
    std::ostringstream attempt;
    attempt << "A";
    int keys = 1 + static_cast<int>(random() % 3);
    for (int k = 0; k < keys; ++k) {
      std::string key = "k" + std::to_string(random() % kIntKeys);
      store->SetInt(key, static_cast<int>(value));
      attempt << " " << key << "=" << value;
    }
    // Floats too, at values a float holds exactly; checked as twice the value.
    store->SetFloat("speed", static_cast<float>(value % 1000000) * 0.5f);
    attempt << " speed=" << value % 1000000;
    int best = static_cast<int>(random() % 1000000);
    store->SetMaxInt("best", best);
    attempt << " best=" << best;
    Report(fd, attempt.str());
    store->Commit();
    if (store->PendingChanges() != 0) {
      Report(fd, "F commit: " + LogText(log));
      _exit(1);
    }
    Report(fd, "S");
  }
  _exit(0);
}

/// Reads the child's reports into the bounds; returns false on a reported failure.
bool ReadReports(int fd, std::map<std::string, Bounds>& bounds, long long& best_saved, long long& best_attempted,
                 Figures& figures) {
  std::string all;
  char buffer[65536];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) all.append(buffer, static_cast<size_t>(n));
  std::istringstream lines(all);
  std::string line;
  std::map<std::string, long long> pending;
  bool ok = true;
  while (std::getline(lines, line)) {
    if (line.starts_with("F ")) {
      std::fprintf(stderr, "child failed: %s\n", line.c_str() + 2);
      ok = false;
    } else if (line == "S") {
      for (auto& [key, value] : pending) {
        if (key == "best")
          best_saved = std::max(best_saved, value);
        else
          bounds[key].saved = value;
      }
      pending.clear();
      ++figures.commits_saved;
    } else if (line.starts_with("A")) {
      std::istringstream words(line.substr(1));
      std::string word;
      while (words >> word) {
        size_t eq = word.find('=');
        std::string key = word.substr(0, eq);
        long long value = std::stoll(word.substr(eq + 1));
        pending[key] = value;
        if (key == "best")
          best_attempted = std::max(best_attempted, value);
        else
          bounds[key].attempted = value;
      }
    }
  }
  return ok;
}

bool IntegrityOk(const fs::path& file, std::string& verdict) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    verdict = db ? sqlite3_errmsg(db) : "cannot open";
    sqlite3_close(db);
    return false;
  }
  sqlite3_stmt* check = nullptr;
  verdict = "no answer";
  if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr) == SQLITE_OK &&
      sqlite3_step(check) == SQLITE_ROW)
    verdict = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
  else
    verdict = sqlite3_errmsg(db);
  sqlite3_finalize(check);
  sqlite3_close(db);
  return verdict == "ok";
}

/// Checks the file after a kill; returns the number of failures found.
/// What the file holds then becomes what the next run starts from: a commit
/// under way at the kill either landed or did not, for good.
int CheckFolder(const fs::path& folder, std::map<std::string, Bounds>& bounds, long long& best_saved,
                long long& best_attempted, Figures& figures) {
  int failures = 0;
  auto fail = [&](const std::string& what) {
    std::fprintf(stderr, "run %d: %s\n", figures.runs, what.c_str());
    ++failures;
  };
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().filename().string().find(".corrupt-") != std::string::npos)
      fail("the store was set aside: " + entry.path().string());
  fs::path file = folder / eng::SqliteStore::kFileName;
  if (!fs::exists(file)) return failures;  // killed before the file was made: nothing was reported saved
  std::string verdict;
  if (!IntegrityOk(file, verdict)) fail("integrity check: " + verdict);

  eng::LogCapture log;
  auto store = eng::SqliteStore::Open(folder);
  if (!dynamic_cast<eng::SqliteStore*>(store.get()) || log.Contains("", eng::LogLevel::Error) ||
      log.Contains("", eng::LogLevel::Warning))
    fail("the store did not open cleanly: " + LogText(log));
  // At most one commit was under way at the kill, so each value is the one
  // last reported saved or the one being saved, and the commit under way
  // landed whole or not at all.
  int landed = 0, missed = 0;
  for (auto& [key, b] : bounds) {
    ++figures.values_checked;
    long long got = !store->HasKey(key) ? -1
                    : key == "speed"    ? static_cast<long long>(store->GetFloat(key) * 2.0f)
                                        : store->GetInt(key, -1);
    if (got != b.saved && got != b.attempted)
      fail(key + " is " + std::to_string(got) + ", expected " + std::to_string(b.saved) + " (saved) or " +
           std::to_string(b.attempted) + " (being saved)");
    if (b.saved != b.attempted) ++(got == b.attempted ? landed : missed);
    b.saved = b.attempted = got;
  }
  if (landed > 0 && missed > 0)
    fail("the commit under way landed in part: " + std::to_string(landed) + " of " + std::to_string(landed + missed) +
         " values");
  if (best_saved >= 0 || best_attempted >= 0) {
    ++figures.values_checked;
    long long got = store->GetInt("best", -1);
    if (got < best_saved || got > best_attempted)
      fail("best is " + std::to_string(got) + ", expected from " + std::to_string(best_saved) + " to " +
           std::to_string(best_attempted));
    best_saved = best_attempted = got;
  }
  return failures;
}

bool TakeNumber(int& i, int argc, char** argv, long long& out) {
  if (i + 1 >= argc) return false;
  char* end = nullptr;
  out = std::strtoll(argv[++i], &end, 10);
  return end && *end == '\0' && out >= 0;
}

}  // namespace

int main(int argc, char** argv) {
  long long runs = 1000, max_delay_ms = 30, fresh_every = 100, seed = 1;
  fs::path folder;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    bool ok = a == "--runs"           ? TakeNumber(i, argc, argv, runs)
              : a == "--max-delay-ms" ? TakeNumber(i, argc, argv, max_delay_ms)
              : a == "--fresh-every"  ? TakeNumber(i, argc, argv, fresh_every) && fresh_every > 0
              : a == "--seed"         ? TakeNumber(i, argc, argv, seed)
              : a == "--folder"       ? (i + 1 < argc && !(folder = argv[++i]).empty())
                                      : false;
    if (!ok) {
      std::fprintf(stderr, "usage: holdout_store_crash [--runs N] [--max-delay-ms M] [--fresh-every F] [--seed S] [--folder DIR]\n");
      return 2;
    }
  }
  bool own_folder = folder.empty();
  if (own_folder) folder = fs::temp_directory_path() / ("holdout-store-crash-" + std::to_string(getpid()));

  std::mt19937_64 random(static_cast<uint64_t>(seed));
  Figures figures;
  std::map<std::string, Bounds> bounds;
  long long best_saved = -1, best_attempted = -1;
  auto start = std::chrono::steady_clock::now();
  for (long long run = 0; run < runs; ++run) {
    if (run % fresh_every == 0) {
      fs::remove_all(folder);
      fs::create_directories(folder);
      bounds.clear();
      best_saved = best_attempted = -1;
      ++figures.fresh_folders;
    }
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return 3;
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0) return 3;
    if (pid == 0) {
      close(pipe_fds[0]);
      SaveUntilKilled(folder, pipe_fds[1], (run + 1) * 100000, static_cast<unsigned>(random()));
    }
    close(pipe_fds[1]);
    auto delay = std::chrono::microseconds(random() % static_cast<uint64_t>(max_delay_ms * 1000 + 1));
    std::this_thread::sleep_for(delay);
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    ++figures.runs;
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
      ++figures.kills;
    else
      ++figures.exited;
    bool reports_ok = ReadReports(pipe_fds[0], bounds, best_saved, best_attempted, figures);
    close(pipe_fds[0]);
    if (!reports_ok) ++figures.failures;
    figures.failures += CheckFolder(folder, bounds, best_saved, best_attempted, figures);
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (own_folder) fs::remove_all(folder);
  std::printf(
      "{\"runs\":%d,\"killed\":%d,\"exitedBeforeKill\":%d,\"freshFolders\":%d,\"commitsReportedSaved\":%lld,"
      "\"valuesChecked\":%lld,\"failures\":%d,\"seconds\":%.1f}\n",
      figures.runs, figures.kills, figures.exited, figures.fresh_folders, figures.commits_saved,
      figures.values_checked, figures.failures, seconds);
  return figures.failures == 0 ? 0 : 1;
}
