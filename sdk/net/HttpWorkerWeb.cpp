#ifdef __EMSCRIPTEN__  // the desktop's version is HttpWorker.cpp
// The browser's HttpWorker: each request is one emscripten fetch, which the
// page's HTTP runs while the frames go on; its answer is kept until Pump().
// The fetch's memory is freed in its own callback. A transfer still under way
// when the worker goes cannot be aborted safely (closing a fetch in flight
// leaves the browser's request writing into freed memory), so it finishes
// and its answer is dropped.
#include <emscripten/fetch.h>
#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "sdk/net/HttpWorker.h"

namespace sdk {

struct HttpWorker::Pending {
  HttpWorker* worker;  // null once the worker is gone
  Job job;
  std::vector<std::string> headers;  // name, value, ...: copied by emscripten_fetch
};

namespace {

// Seconds of a Retry-After header in the answer's raw header text; 0 when
// it has none or gives a date.
long RetryAfterOf(emscripten_fetch_t* fetch) {
  size_t length = emscripten_fetch_get_response_headers_length(fetch);
  if (length == 0) return 0;
  std::string text(length + 1, '\0');
  emscripten_fetch_get_response_headers(fetch, text.data(), text.size());
  for (size_t at = 0; at < length;) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = length;
    std::string line = text.substr(at, end - at);
    at = end + 1;
    if (line.size() > 12 && strncasecmp(line.c_str(), "retry-after:", 12) == 0) {
      char* rest = nullptr;
      long seconds = std::strtol(line.c_str() + 12, &rest, 10);
      return seconds > 0 ? std::min(seconds, 1L << 30) : 0;
    }
  }
  return 0;
}

}  // namespace

HttpWorker::HttpWorker(Limits limits, Transport transport) : limits_(limits), transport_(std::move(transport)) {}

HttpWorker::~HttpWorker() {
  for (Pending* pending : inFlight_) pending->worker = nullptr;
}

bool HttpWorker::Submit(HttpRequest request, Done done) {
  if (outstanding_ >= limits_.queue) return false;
  Job job{std::move(request), std::move(done), {}};
  if (transport_) {
    job.response = transport_(job.request);
    if (job.response.body.size() > limits_.maxBodyBytes)
      job.response = HttpResponse{0, "", "the answer is over " + std::to_string(limits_.maxBodyBytes) + " bytes"};
    finished_.push_back(std::move(job));
    ++outstanding_;
    return true;
  }
  if (!Start(std::move(job))) return false;
  ++outstanding_;
  return true;
}

bool HttpWorker::Start(Job job) {
  auto* pending = new Pending{this, std::move(job), {"Accept", "application/json"}};
  const HttpRequest& request = pending->job.request;
  if (!request.bearer.empty()) pending->headers.insert(pending->headers.end(), {"Authorization", "Bearer " + request.bearer});
  bool post = request.method == "POST";
  if (post) pending->headers.insert(pending->headers.end(), {"Content-Type", "application/json"});
  std::vector<const char*> headers;
  for (const std::string& h : pending->headers) headers.push_back(h.c_str());
  headers.push_back(nullptr);

  emscripten_fetch_attr_t attributes;
  emscripten_fetch_attr_init(&attributes);
  std::strcpy(attributes.requestMethod, post ? "POST" : "GET");
  attributes.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
  attributes.timeoutMSecs = static_cast<unsigned long>(std::max(1L, limits_.totalMs));
  attributes.requestHeaders = headers.data();
  if (post) {
    attributes.requestData = request.body.data();  // kept in the pending job until the answer
    attributes.requestDataSize = request.body.size();
  }
  attributes.userData = pending;
  // An answer that is not 2xx comes to onerror with its status and body.
  auto finish = [](emscripten_fetch_t* fetch) {
    auto* pending = static_cast<Pending*>(fetch->userData);
    HttpResponse response;
    bool answered = fetch->readyState == 4 && fetch->status >= 100 && fetch->status < 600;
    size_t limit = pending->worker ? pending->worker->limits_.maxBodyBytes : 0;
    if (!answered) {
      response.error = fetch->readyState == 4 ? "the server cannot be reached" : "no answer in time";
    } else if (fetch->numBytes > limit) {
      response.error = "the answer is over " + std::to_string(limit) + " bytes";
    } else {
      response.status = fetch->status;
      response.body.assign(fetch->data ? fetch->data : "", fetch->data ? static_cast<size_t>(fetch->numBytes) : 0);
      response.retryAfterSeconds = RetryAfterOf(fetch);
    }
    if (HttpWorker* worker = pending->worker) {
      worker->inFlight_.erase(std::find(worker->inFlight_.begin(), worker->inFlight_.end(), pending));
      pending->job.response = std::move(response);
      worker->finished_.push_back(std::move(pending->job));
    }
    delete pending;
    // The transfer is over (loaded, failed or timed out); marked done, the
    // close frees it without calling onerror again.
    fetch->readyState = 4;
    emscripten_fetch_close(fetch);
  };
  attributes.onsuccess = finish;
  attributes.onerror = finish;
  inFlight_.push_back(pending);
  if (!emscripten_fetch(&attributes, request.url.c_str())) {
    inFlight_.pop_back();
    delete pending;
    return false;
  }
  return true;
}

int HttpWorker::Pump() {
  std::vector<Job> ready;
  ready.swap(finished_);
  for (Job& job : ready) {
    --outstanding_;
    if (job.done) job.done(job.response);
  }
  return static_cast<int>(ready.size());
}

size_t HttpWorker::Outstanding() const { return outstanding_; }

}  // namespace sdk
#endif
