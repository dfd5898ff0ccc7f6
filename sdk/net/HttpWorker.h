#pragma once
// HTTP requests made on one worker thread with libcurl, so no frame ever
// waits on the network. The main thread submits requests and calls Pump()
// once per frame; Pump() runs the callbacks of the requests that finished.
// The queue is bounded, and so is every wait: connect, the whole exchange,
// the size of an answer, and the shutdown.
// In the browser (one thread) the page's own HTTP makes the exchanges
// instead, through emscripten's fetch: they run alongside the frames and
// their answers wait for Pump() in the same way (HttpWorkerWeb.cpp).
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sdk {

struct HttpRequest {
  std::string method = "GET";  ///< "GET", "POST" or "DELETE"
  std::string url;             ///< absolute http:// or https:// address
  std::string body;            ///< sent as application/json with a POST
  std::string bearer;          ///< token for the Authorization header; empty for none
};

struct HttpResponse {
  long status = 0;    ///< HTTP status; 0 when no answer came
  std::string body;   ///< the answer's body (at most Limits::maxBodyBytes)
  std::string error;  ///< why no usable answer came (timeout, refused, too large); empty otherwise
  /// The answer's Retry-After in seconds (a date is counted from now); 0 when it has none.
  long retryAfterSeconds = 0;
};

class HttpWorker {
 public:
  struct Limits {
    size_t queue = 64;          ///< requests waiting or in flight, at most
    long connectMs = 2000;      ///< to open a connection
    long totalMs = 5000;        ///< for the whole exchange
    size_t maxBodyBytes = 1 << 20;  ///< a longer answer is cut off and reported as an error
  };
  using Done = std::function<void(const HttpResponse&)>;
  /// Makes one exchange, on the worker thread. Empty: libcurl over the
  /// network; a fuzzer or a test may answer from memory instead (its answer
  /// is held to maxBodyBytes as libcurl's is).
  using Transport = std::function<HttpResponse(const HttpRequest&)>;

  /// Starts the worker thread.
  explicit HttpWorker(Limits limits, Transport transport = nullptr);
  HttpWorker() : HttpWorker(Limits{}) {}
  /// Drops queued requests, aborts the one in flight and joins the thread;
  /// callbacks not yet pumped never run.
  ~HttpWorker();
  HttpWorker(const HttpWorker&) = delete;
  HttpWorker& operator=(const HttpWorker&) = delete;

  /// Queues `request`; `done` runs later inside Pump() on the caller's thread.
  /// Returns false, queuing nothing, when the queue is full. Main thread.
  bool Submit(HttpRequest request, Done done);
  /// Runs the callbacks of the finished requests, in finishing order, and
  /// returns how many ran. Never waits on the network. Main thread.
  int Pump();
  /// Requests submitted whose callbacks have not run yet.
  size_t Outstanding() const;

 private:
  struct Job {
    HttpRequest request;
    Done done;
    HttpResponse response;
  };
  void Run();
  HttpResponse Perform(void* curl, const HttpRequest& request);
#ifdef __EMSCRIPTEN__
  struct Pending;
  friend struct Pending;
  /// Starts `job` with the browser's HTTP; false when it cannot start.
  bool Start(Job job);
  std::vector<Pending*> inFlight_;  // their answers come back to this worker
#endif

  const Limits limits_;
  const Transport transport_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> queued_;
  std::vector<Job> finished_;
  size_t outstanding_ = 0;
  bool stopping_ = false;
  std::atomic<bool> abort_{false};  // read by the transfer in flight, which aborts when it is set
  std::thread thread_;
};

}  // namespace sdk
