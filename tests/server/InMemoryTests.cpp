// A request handled from memory (the fuzzers' way in) goes through the same
// routes, limits and error answers as one served over a socket.
#include "ServerFixture.h"

namespace server_tests {
namespace {

struct MemoryCase {
  const char* what;
  std::string request;
  int status;
  const char* member;  ///< a member the JSON body must hold
};

std::string Wire(const std::string& method, const std::string& path, const std::string& body) {
  return method + " " + path + " HTTP/1.1\r\nHost: services\r\nContent-Type: application/json\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\n\r\n" + body;
}

class InMemory : public ServerFixture {};

TEST_P(InMemory, AnswersAsTheServedRoutesDo) {
  const std::vector<MemoryCase> cases = {
      {"a sign-in", Wire("POST", "/v1/signin", R"({"name":"Ann"})"), 200, "token"},
      {"the configuration", Wire("GET", "/v1/config", ""), 200, "records"},
      {"a bad body", Wire("POST", "/v1/scores", "[1"), 400, "error"},
      {"no such route", Wire("GET", "/v1/nothing", ""), 404, "error"},
      {"a body over the limit", Wire("POST", "/v1/signin", std::string(70000, ' ')), 413, "error"},
      {"not a request", "garbage\r\n\r\n", 400, "error"},
  };
  for (const MemoryCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::string answer = server_->AnswerInMemory(c.request);
    ASSERT_EQ(answer.rfind("HTTP/1.1 ", 0), 0u) << answer;
    EXPECT_EQ(std::stoi(answer.substr(9, 3)), c.status) << answer;
    size_t end = answer.find("\r\n\r\n");
    ASSERT_NE(end, std::string::npos);
    nlohmann::json body = nlohmann::json::parse(answer.substr(end + 4), nullptr, false);
    EXPECT_TRUE(body.is_object() && body.contains(c.member)) << answer;
  }
  EXPECT_EQ(Store().Counts().players, 1) << "the sign-in reached the store";
}

INSTANTIATE_TEST_SUITE_P(Sqlite, InMemory, ::testing::Values(Backend::Sqlite), BackendName);

}  // namespace
}  // namespace server_tests
