#include "sdk/net/HttpWorker.h"

#include <curl/curl.h>

#include <atomic>
#include <memory>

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
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

}  // namespace

HttpWorker::HttpWorker(Limits limits) : limits_(limits) {
  static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  (void)initialised;
  thread_ = std::thread([this] { Run(); });
}

HttpWorker::~HttpWorker() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    queued_.clear();
  }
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
  // One handle for the worker's life: it keeps the connection open between requests.
  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return stopping_ || !queued_.empty(); });
      if (stopping_) return;
      job = std::move(queued_.front());
      queued_.pop_front();
    }
    job.response = curl ? Perform(curl.get(), job.request) : HttpResponse{0, "", "the HTTP client could not start"};
    std::lock_guard lock(mutex_);
    finished_.push_back(std::move(job));
  }
}

HttpResponse HttpWorker::Perform(void* handle, const HttpRequest& request) {
  CURL* curl = static_cast<CURL*>(handle);
  curl_easy_reset(curl);
  HttpResponse response;
  Transfer transfer{&response.body, limits_.maxBodyBytes, false, &abort_};
  std::unique_ptr<curl_slist, ListDeleter> headers;
  auto addHeader = [&](const std::string& line) { headers.reset(curl_slist_append(headers.release(), line.c_str())); };
  addHeader("Accept: application/json");
  if (!request.bearer.empty()) addHeader("Authorization: Bearer " + request.bearer);
  curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);  // timeouts without signals: required off the main thread
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, limits_.connectMs);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, limits_.totalMs);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, Progress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
  if (request.method == "POST") {
    addHeader("Content-Type: application/json");
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
  }
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
  CURLcode rc = curl_easy_perform(curl);
  if (rc != CURLE_OK) {
    response.error = transfer.overflow ? "the answer is over " + std::to_string(limits_.maxBodyBytes) + " bytes"
                                       : curl_easy_strerror(rc);
    response.body.clear();
    return response;
  }
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
  return response;
}

}  // namespace sdk
