// The worker thread: answers reach the main thread only through Pump(), and
// every wait (queue, timeout, answer size, shutdown) is bounded.
#include "net/NetFixture.h"
#include "sdk/net/HttpWorker.h"

namespace net_tests {
namespace {

using sdk::HttpRequest;
using sdk::HttpResponse;
using sdk::HttpWorker;

// Runs HttpWorker against scripted loopback servers and checks when callbacks run, what is sent
// and how each limit ends a request. Submit hands a request to the worker's thread, and the
// callback runs later, inside Pump on the calling thread. To catch a request midway, a test holds
// the server's answer, waits until the server has counted the request, and then looks at the
// worker or destroys it. This handler gives the plain good answer that most of the servers here
// use.
void Hello(const httplib::Request&, httplib::Response& res) { res.set_content(R"({"hello":1})", "application/json"); }

TEST(HttpWorker, AnAnswerArrivesOnlyThroughPump) {
  ScriptedServer server(Hello);
  server.Hold();
  HttpWorker worker;
  std::optional<HttpResponse> got;
  ASSERT_TRUE(worker.Submit({"GET", server.Url() + "/x", "", ""}, [&](const HttpResponse& r) { got = r; }));
  // The pump is left empty on purpose: waiting for the server's count shows that the request is
  // under way without giving a callback the chance to run.
  ASSERT_TRUE(PumpUntil([] {}, [&] { return server.Requests() == 1; }));
  // The server holds the answer: a frame's pump returns at once with nothing.
  EXPECT_EQ(worker.Pump(), 0);
  EXPECT_FALSE(got);
  EXPECT_EQ(worker.Outstanding(), 1u);
  server.Release();
  ASSERT_TRUE(PumpUntil([&] { worker.Pump(); }, [&] { return got.has_value(); }));
  EXPECT_EQ(got->status, 200);
  EXPECT_EQ(got->body, R"({"hello":1})");
  EXPECT_EQ(worker.Outstanding(), 0u);
}

TEST(HttpWorker, PostsJsonWithTheBearerToken) {
  // Filled in on the server's thread. The test reads them after the callback has run, when the
  // handler has long finished writing.
  std::string type, auth, body;
  ScriptedServer server([&](const httplib::Request& req, httplib::Response& res) {
    type = req.get_header_value("Content-Type");
    auth = req.get_header_value("Authorization");
    body = req.body;
    res.set_content("{}", "application/json");
  });
  HttpWorker worker;
  bool done = false;
  worker.Submit({"POST", server.Url() + "/v1/scores", R"({"a":1})", "tok"}, [&](const HttpResponse&) { done = true; });
  ASSERT_TRUE(PumpUntil([&] { worker.Pump(); }, [&] { return done; }));
  EXPECT_EQ(type, "application/json");
  EXPECT_EQ(auth, "Bearer tok");
  EXPECT_EQ(body, R"({"a":1})");
}

TEST(HttpWorker, TheQueueIsBounded) {
  ScriptedServer server(Hello);
  server.Hold();
  HttpWorker::Limits limits;
  limits.queue = 2;
  HttpWorker worker(limits);
  EXPECT_TRUE(worker.Submit({"GET", server.Url() + "/1", "", ""}, nullptr));
  EXPECT_TRUE(worker.Submit({"GET", server.Url() + "/2", "", ""}, nullptr));
  // The limit counts the held request as well as the waiting one, so two submissions fill a queue
  // of 2 and the third is refused at once.
  EXPECT_FALSE(worker.Submit({"GET", server.Url() + "/3", "", ""}, nullptr));
  server.Release();
  ASSERT_TRUE(PumpUntil([&] { worker.Pump(); }, [&] { return worker.Outstanding() == 0; }));
  // Room returns when the earlier requests have been pumped out, even though they had no callback
  // to run.
  EXPECT_TRUE(worker.Submit({"GET", server.Url() + "/4", "", ""}, nullptr));
}

struct Failure {
  const char* what;
  // A function rather than a string, so the address is made when its case runs; the dead port is
  // then picked just before it is used.
  std::function<std::string()> url;  // where to send
  HttpWorker::Limits limits;
};

TEST(HttpWorker, NoUsableAnswerIsStatusZeroWithAReason) {
  ScriptedServer slow(Hello);
  slow.Hold();
  ScriptedServer huge([](const httplib::Request&, httplib::Response& res) {
    res.set_content(std::string(64 * 1024, 'x'), "application/json");
  });
  HttpWorker::Limits quick;
  // Far below the 10 s for which the server may hold its answer, so the worker's own limit ends
  // the wait.
  quick.totalMs = 200;
  HttpWorker::Limits small;
  // The answer is 64 * 1024 = 65536 bytes, 64 times this limit.
  small.maxBodyBytes = 1024;
  const Failure cases[] = {
      {"nothing listens", [] { return DeadUrl(); }, {}},
      {"the answer takes too long", [&] { return slow.Url(); }, quick},
      {"the answer is too large", [&] { return huge.Url(); }, small},
      {"a scheme other than http", [] { return std::string("file:///etc/passwd#"); }, {}},
  };
  for (const Failure& c : cases) {
    SCOPED_TRACE(c.what);
    HttpWorker worker(c.limits);
    std::optional<HttpResponse> got;
    worker.Submit({"GET", c.url() + "/x", "", ""}, [&](const HttpResponse& r) { got = r; });
    ASSERT_TRUE(PumpUntil([&] { worker.Pump(); }, [&] { return got.has_value(); }));
    EXPECT_EQ(got->status, 0);
    EXPECT_FALSE(got->error.empty());
    EXPECT_TRUE(got->body.empty());
  }
}

TEST(HttpWorker, ShuttingDownAbortsTheRequestInFlight) {
  ScriptedServer server(Hello);
  server.Hold();
  // Lives outside the block so that it can be read after the worker is destroyed.
  bool ran = false;
  {
    HttpWorker::Limits patient;
    // A minute, so the request cannot end by its own timeout while the worker shuts down.
    patient.totalMs = 60000;
    HttpWorker worker(patient);
    worker.Submit({"GET", server.Url() + "/held", "", ""}, [&](const HttpResponse&) { ran = true; });
    worker.Submit({"GET", server.Url() + "/queued", "", ""}, [&](const HttpResponse&) { ran = true; });
    // Ensures that one request is in flight and the other still queued at the moment of
    // destruction.
    ASSERT_TRUE(PumpUntil([] {}, [&] { return server.Requests() == 1; }));
  }  // would wait for the held answer (10 s) if the transfer were not aborted
  EXPECT_FALSE(ran) << "callbacks not yet pumped never run";
  // The count stays at 1: the queued request was dropped without being sent.
  EXPECT_EQ(server.Requests(), 1);
}

TEST(HttpWorker, ATransportAnswersFromMemoryWithinTheBodyLimit) {
  HttpWorker::Limits limits;
  limits.maxBodyBytes = 8;
  std::vector<std::string> asked;  // on the worker's thread, read after the answers are pumped
  HttpWorker worker(limits, [&](const HttpRequest& request) {
    asked.push_back(request.method + " " + request.url);
    return request.url.ends_with("/big") ? HttpResponse{200, "123456789", ""} : HttpResponse{201, "short", ""};
  });
  std::vector<HttpResponse> got;
  for (const char* path : {"/small", "/big"})
    ASSERT_TRUE(worker.Submit({"GET", std::string("http://nowhere.invalid") + path, "", ""},
                              [&](const HttpResponse& r) { got.push_back(r); }));
  ASSERT_TRUE(PumpUntil([&] { worker.Pump(); }, [&] { return got.size() == 2; }));
  EXPECT_EQ(asked, (std::vector<std::string>{"GET http://nowhere.invalid/small", "GET http://nowhere.invalid/big"}));
  EXPECT_EQ(got[0].status, 201);
  EXPECT_EQ(got[0].body, "short");
  EXPECT_EQ(got[1].status, 0) << "an answer over the limit is no answer, as over the network";
  EXPECT_EQ(got[1].body, "");
  EXPECT_EQ(got[1].error, "the answer is over 8 bytes");
}

}  // namespace
}  // namespace net_tests
