// Feeds the bytes as a list of server answers, separated by lines "%%"; each
// answer is a status line and a body (a first line that is not a whole
// number: a 200 with all of it as the body; status 0: no answer). Answers are
// made from memory, never over the network, to:
//  1. ServicesClient: sign-in, score report, top of a board, rank, event
//     batch and configuration, answer i for route i (cycling through them);
//  2. a ServicesSession on a fresh data folder, answers in the order its
//     requests go out (no answer once they run out): it signs in, then
//     reports a score, sends an event batch and fetches a board, the player's
//     standing and the configuration.
// Checks that nothing crashes; that every reply has a value exactly when it
// is Done, and its outcome follows the status (401 Unauthorised, other 4xx
// Refused, no usable answer Unreachable); that the session tells the sign-in
// once (true exactly when the answer held a player id and a token), tells the
// report's delivery once, answers every fetch once, and keeps at most the two
// items it was given.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "FuzzSupport.h"
#include "engine/core/Log.h"
#include "sdk/net/ServicesClient.h"
#include "sdk/net/ServicesSession.h"

namespace {

// The answers still to give, taken on the worker's thread.
std::mutex g_mutex;
std::deque<sdk::HttpResponse> g_answers;

sdk::HttpResponse NextAnswer(const sdk::HttpRequest&) {
  std::lock_guard lock(g_mutex);
  if (g_answers.empty()) return {0, "", "no answer"};
  sdk::HttpResponse answer = std::move(g_answers.front());
  g_answers.pop_front();
  return answer;
}

void Give(std::vector<sdk::HttpResponse> answers) {
  std::lock_guard lock(g_mutex);
  g_answers.assign(answers.begin(), answers.end());
}

sdk::HttpWorker& Worker() {
  static sdk::HttpWorker worker(sdk::HttpWorker::Limits{}, NextAnswer);
  return worker;
}

fuzz::ScratchFolder& Scratch() {
  static fuzz::ScratchFolder folder;
  return folder;
}

template <class T>
void CheckReply(const sdk::Reply<T>& reply, const sdk::HttpResponse& answer) {
  using sdk::Outcome;
  fuzz::Check((reply.outcome == Outcome::Done) == reply.value.has_value(), "a reply has a value exactly when Done");
  if (answer.status == 200)
    fuzz::Check(reply.outcome == Outcome::Done || reply.outcome == Outcome::Unreachable,
                "a 200 is Done or, unreadable, Unreachable");
  else if (answer.status == 401)
    fuzz::Check(reply.outcome == Outcome::Unauthorised, "a 401 is Unauthorised");
  else if (answer.status == 408 || answer.status == 429)
    fuzz::Check(reply.outcome == Outcome::Unreachable, "a 408 or 429 is Unreachable (try again later)");
  else if (answer.status >= 400 && answer.status < 500)
    fuzz::Check(reply.outcome == Outcome::Refused, "another 4xx is Refused");
  else
    fuzz::Check(reply.outcome == Outcome::Unreachable, "any other status is Unreachable");
}

// Asks one route of the client, answered with `answer`, and checks the reply.
template <class T, class Ask>
void AskClient(const sdk::HttpResponse& answer, Ask ask) {
  Give({answer});
  std::atomic<bool> answered = false;
  sdk::Reply<T> reply;
  fuzz::Check(ask([&](const sdk::Reply<T>& r) { reply = r, answered = true; }), "the request is queued");
  while (!answered) {
    Worker().Pump();
    std::this_thread::yield();
  }
  CheckReply(reply, answer);
}

void ClientRoutes(const std::vector<sdk::HttpResponse>& answers) {
  sdk::ServicesClient client("http://services.invalid", Worker());
  const sdk::Credentials who{"0123456789abcdef0123456789abcdef", "token"};
  auto answer = [&](size_t i) { return answers[i % answers.size()]; };
  AskClient<sdk::Credentials>(answer(0), [&](auto done) { return client.SignIn("Survivor", std::nullopt, done); });
  AskClient<sdk::Standing>(answer(1), [&](auto done) { return client.ReportScore(who, "board", 42, done); });
  AskClient<std::vector<sdk::BoardRow>>(answer(2), [&](auto done) { return client.FetchTop("board", 10, done); });
  AskClient<sdk::Standing>(answer(3), [&](auto done) { return client.FetchRank("board", who.playerId, done); });
  const sdk::ClientEventBatch batch{"session", "batch", {{"shot", 1.5, "2027-01-02T03:04:05Z"}}};
  AskClient<int64_t>(answer(4), [&](auto done) { return client.SendEvents(who, batch, done); });
  AskClient<std::map<std::string, std::string>>(answer(5), [&](auto done) { return client.FetchConfig(done); });
}

// Pumps `session` until no request is in flight (and once more, for what is told in the next pump).
void Settle(sdk::ServicesSession& session) {
  while (session.InFlight() > 0) {
    session.Pump();
    std::this_thread::yield();
  }
  session.Pump();
}

bool HoldsCredentials(const sdk::HttpResponse& answer) {
  if (answer.status != 200) return false;
  nlohmann::json body = nlohmann::json::parse(answer.body, nullptr, false);
  return body.is_object() && body.contains("playerId") && body["playerId"].is_string() && body.contains("token") &&
         body["token"].is_string();
}

void Session(const std::vector<sdk::HttpResponse>& answers) {
  Give(answers);
  sdk::ServicesSession::Settings settings;
  settings.baseUrl = "http://services.invalid";
  settings.dataFolder = Scratch().Fresh();
  settings.transport = NextAnswer;
  settings.firstRetrySeconds = 3600;  // no retry within one input
  sdk::ServicesSession session(settings);

  int signInTold = 0, sentTold = 0, topTold = 0, standingTold = 0, configTold = 0;
  bool signedIn = false;
  session.Start([&](bool ok) { ++signInTold, signedIn = ok; });
  Settle(session);
  fuzz::Check(signInTold == 1, "the sign-in is told once");
  fuzz::Check(signedIn == HoldsCredentials(answers[0]), "signed in exactly when the answer held credentials");

  session.ReportScore("board", 42, [&](bool) { ++sentTold; });
  session.SendEvents({{"shot", 1.5, "2027-01-02T03:04:05Z"}, {"wave", std::nullopt, "2027-01-02T03:04:06Z"}});
  session.FetchTop("board", 10, [&](const auto&) { ++topTold; });
  session.FetchOwnStanding("board", [&](const auto&) { ++standingTold; });
  session.FetchConfig([&](const auto&) { ++configTold; });
  Settle(session);
  fuzz::Check(sentTold == 1, "the report's delivery is told once");
  fuzz::Check(topTold == 1 && standingTold == 1 && configTold == 1, "every fetch is answered once");
  fuzz::Check(session.Undelivered() <= 2, "the outbox keeps at most what it was given");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  eng::LogCapture quiet;
  std::vector<sdk::HttpResponse> answers;
  for (const std::string& part : fuzz::SplitAtLines(std::string_view(reinterpret_cast<const char*>(data), size), "%%"))
    answers.push_back(fuzz::AnswerFrom(part));
  ClientRoutes(answers);
  Session(answers);
  return 0;
}
