// Feeds the bytes as the server's answer to GET /v1/config (a first line that
// is a whole number is the status, the rest the body; else a 200 with all of
// it as the body), answered from memory to ServicesClient::FetchConfig; then
// each record the client hands on goes through CrossPromoData::FromJson, as
// the menu's remote configuration manager reads its record.
// Checks that nothing crashes; that the reply carries records exactly when it
// is Done, only for a 200 whose body's "records" is an object of strings, and
// then holds exactly those members; and the record checks of the
// cross-promotion harness on each record.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "CrossPromoCheck.h"
#include "engine/core/Log.h"
#include "sdk/net/ServicesClient.h"

namespace {

// The answer the worker gives next; set before each request, read on the
// worker's thread once the request is submitted.
sdk::HttpResponse g_answer;

sdk::HttpWorker& Worker() {
  static sdk::HttpWorker worker(sdk::HttpWorker::Limits{}, [](const sdk::HttpRequest&) { return g_answer; });
  return worker;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  eng::LogCapture quiet;
  g_answer = fuzz::AnswerFrom(std::string_view(reinterpret_cast<const char*>(data), size));
  sdk::ServicesClient client("http://services.invalid", Worker());
  std::atomic<bool> answered = false;
  sdk::Reply<std::map<std::string, std::string>> reply;
  fuzz::Check(client.FetchConfig([&](const auto& r) { reply = r, answered = true; }), "the request is queued");
  while (!answered) {
    Worker().Pump();
    std::this_thread::yield();
  }

  fuzz::Check((reply.outcome == sdk::Outcome::Done) == reply.value.has_value(), "a reply has a value exactly when Done");
  nlohmann::json body = nlohmann::json::parse(g_answer.body, nullptr, false);
  bool wellFormed = g_answer.status == 200 && body.is_object() && body.contains("records") && body["records"].is_object();
  if (wellFormed)
    for (const auto& member : body["records"].items()) wellFormed = wellFormed && member.value().is_string();
  fuzz::Check(reply.value.has_value() == wellFormed, "records come exactly from a 200 whose records are all text");
  if (!reply.value) return 0;
  fuzz::Check(reply.value->size() == body["records"].size(), "every record of the answer is handed on");
  for (const auto& [key, text] : *reply.value) {
    fuzz::Check(body["records"].contains(key) && body["records"][key] == text, "each record is the answer's text");
    fuzz::CheckCrossPromoText(text);
  }
  return 0;
}
