#ifndef __EMSCRIPTEN__  // the browser's version is HttpWorkerWeb.cpp
#include "sdk/net/HttpWorker.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <utility>

#include "sdk/net/CurlLibrary.h"

namespace sdk {
namespace {

struct Transfer {
  std::string* body;
  size_t limit;
  bool overflow = false;
  const std::atomic<bool>* abort;
};

size_t Collect(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  size_t bytes = size * count;
  // A body may fill the limit exactly: with 1,048,576 bytes allowed and 1,048,000 held, a chunk of
  // 576 is kept and one of 577 is refused whole.
  if (t->body->size() + bytes > t->limit) {
    t->overflow = true;
    return 0;  // makes curl end the transfer with an error
  }
  t->body->append(data, bytes);
  return bytes;
}

int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<Transfer*>(user)->abort->load() ? 1 : 0;  // non-zero aborts
}

struct CurlDeleter {
  void operator()(CURL* curl) const { CurlLibrary::Get()->easyCleanup(curl); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { CurlLibrary::Get()->slistFreeAll(list); }
};

}  // namespace

HttpWorker::HttpWorker(Limits limits, Transport transport) : limits_(limits), transport_(std::move(transport)) {
  thread_ = std::thread([this] { Run(); });
}

HttpWorker::~HttpWorker() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    queued_.clear();
  }
  // Set after stopping_, so no further job can start. Progress sees the flag and makes curl give
  // up, so join() need not wait out totalMs.
  abort_ = true;
  wake_.notify_all();
  thread_.join();
}

bool HttpWorker::Submit(HttpRequest request, Done done) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_ || outstanding_ >= limits_.queue) return false;
    queued_.push_back(Job{std::move(request), std::move(done), {}});
    ++outstanding_;
  }
  wake_.notify_one();
  return true;
}

int HttpWorker::Pump() {
  std::vector<Job> ready;
  {
    std::lock_guard lock(mutex_);
    ready.swap(finished_);
  }
  for (Job& job : ready) {
    {
      // The place is freed before the callback, which runs without the lock and so may call
      // Submit: with 64 of 64 places taken, the first callback finds 63 and can queue one more.
      std::lock_guard lock(mutex_);
      --outstanding_;
    }
    if (job.done) job.done(job.response);
  }
  return static_cast<int>(ready.size());
}

size_t HttpWorker::Outstanding() const {
  std::lock_guard lock(mutex_);
  return outstanding_;
}

void HttpWorker::Run() {
  // The library loads here, off the main thread. One handle for the worker's
  // life: it keeps the connection open between requests.
  const CurlLibrary* library = transport_ ? nullptr : CurlLibrary::Get();
  std::unique_ptr<CURL, CurlDeleter> curl(library ? library->easyInit() : nullptr);
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return stopping_ || !queued_.empty(); });
      if (stopping_) return;
      job = std::move(queued_.front());
      queued_.pop_front();
    }
    if (transport_) {
      job.response = transport_(job.request);
      if (job.response.body.size() > limits_.maxBodyBytes)
        job.response = HttpResponse{0, "", "the answer is over " + std::to_string(limits_.maxBodyBytes) + " bytes"};
    } else {
      job.response = curl ? Perform(curl.get(), job.request) : HttpResponse{0, "", "the HTTP client could not start"};
    }
    std::lock_guard lock(mutex_);
    finished_.push_back(std::move(job));
  }
}

HttpResponse HttpWorker::Perform(void* handle, const HttpRequest& request) {
  CURL* curl = static_cast<CURL*>(handle);
  const CurlLibrary& lib = *CurlLibrary::Get();  // a handle exists, so the library does
  lib.easyReset(curl);
  HttpResponse response;
  Transfer transfer{&response.body, limits_.maxBodyBytes, false, &abort_};
  std::unique_ptr<curl_slist, ListDeleter> headers;
  auto addHeader = [&](const std::string& line) { headers.reset(lib.slistAppend(headers.release(), line.c_str())); };
  addHeader("Accept: application/json");
  if (!request.bearer.empty()) addHeader("Authorization: Bearer " + request.bearer);
  lib.easySetopt(curl, CURLOPT_URL, request.url.c_str());
  lib.easySetopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  lib.easySetopt(curl, CURLOPT_NOSIGNAL, 1L);  // timeouts without signals: required off the main thread
  lib.easySetopt(curl, CURLOPT_CONNECTTIMEOUT_MS, limits_.connectMs);
  lib.easySetopt(curl, CURLOPT_TIMEOUT_MS, limits_.totalMs);
  lib.easySetopt(curl, CURLOPT_WRITEFUNCTION, Collect);
  lib.easySetopt(curl, CURLOPT_WRITEDATA, &transfer);
  lib.easySetopt(curl, CURLOPT_NOPROGRESS, 0L);
  lib.easySetopt(curl, CURLOPT_XFERINFOFUNCTION, Progress);
  lib.easySetopt(curl, CURLOPT_XFERINFODATA, &transfer);
  if (request.method == "POST") {
    addHeader("Content-Type: application/json");
    lib.easySetopt(curl, CURLOPT_POST, 1L);
    lib.easySetopt(curl, CURLOPT_POSTFIELDS, request.body.c_str());
    lib.easySetopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
  } else if (request.method == "DELETE") {
    lib.easySetopt(curl, CURLOPT_CUSTOMREQUEST, "DELETE");
  }
  lib.easySetopt(curl, CURLOPT_HTTPHEADER, headers.get());
  CURLcode rc = lib.easyPerform(curl);
  if (rc != CURLE_OK) {
    response.error = transfer.overflow ? "the answer is over " + std::to_string(limits_.maxBodyBytes) + " bytes"
                                       : lib.easyStrerror(rc);
    response.body.clear();
    return response;
  }
  lib.easyGetinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
  curl_off_t retryAfter = 0;  // seconds, from a number or a date; 0 without the header
  if (lib.easyGetinfo(curl, CURLINFO_RETRY_AFTER, &retryAfter) == CURLE_OK && retryAfter > 0)
    response.retryAfterSeconds = static_cast<long>(std::min<curl_off_t>(retryAfter, 1L << 30));
  return response;
}

}  // namespace sdk
#endif
