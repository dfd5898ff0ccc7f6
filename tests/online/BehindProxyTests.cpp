// The services as deployed: Debian's nginx with deploy/nginx.conf, TLS on a
// certificate made for the test, in front of three server instances on one
// redis-server, every program on free loopback ports and nginx as a user
// that is not root. Skipped when nginx, redis-server or openssl is missing.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <numeric>
#include <nlohmann/json.hpp>
#include <pwd.h>
#include <sstream>
#include <thread>

#include "sdk/net/CurlLibrary.h"
#include "support/ChildProcess.h"
#include "support/TempFolder.h"

namespace {

using nlohmann::json;
using namespace std::chrono_literals;
using testing_support::ChildProcess;
using testing_support::FindProgram;

constexpr int kInstances = 3;
constexpr const char* kBoard = "zombies_killed";

struct Answer {
  int status = 0;  ///< 0 when the exchange failed
  json body;
};

/// HTTPS to 127.0.0.1 through libcurl, trusting only the test's certificate;
/// one kept-alive connection per client, as the game's client keeps one.
class HttpsClient {
 public:
  HttpsClient(int port, std::filesystem::path certificate)
      : curl_(sdk::CurlLibrary::Get()), base_("https://127.0.0.1:" + std::to_string(port)), ca_(std::move(certificate)) {
    if (curl_) handle_ = curl_->easyInit();
  }
  ~HttpsClient() {
    if (handle_) curl_->easyCleanup(handle_);
  }
  HttpsClient(const HttpsClient&) = delete;
  HttpsClient& operator=(const HttpsClient&) = delete;

  bool Usable() const { return handle_ != nullptr; }
  Answer Get(const std::string& path) { return Exchange(path, nullptr, ""); }
  Answer Post(const std::string& path, const json& body, const std::string& token = "") {
    std::string text = body.dump();
    return Exchange(path, &text, token);
  }

 private:
  static size_t Collect(char* data, size_t size, size_t count, void* into) {
    static_cast<std::string*>(into)->append(data, size * count);
    return size * count;
  }
  Answer Exchange(const std::string& path, const std::string* body, const std::string& token) {
    curl_->easyReset(handle_);  // keeps the connection
    std::string url = base_ + path, received;
    curl_->easySetopt(handle_, CURLOPT_URL, url.c_str());
    curl_->easySetopt(handle_, CURLOPT_CAINFO, ca_.c_str());
    curl_->easySetopt(handle_, CURLOPT_NOSIGNAL, 1L);
    curl_->easySetopt(handle_, CURLOPT_TIMEOUT_MS, 10000L);
    curl_->easySetopt(handle_, CURLOPT_WRITEFUNCTION, Collect);
    curl_->easySetopt(handle_, CURLOPT_WRITEDATA, &received);
    curl_slist* headers = curl_->slistAppend(nullptr, "Content-Type: application/json");
    std::string auth = "Authorization: Bearer " + token;
    if (!token.empty()) headers = curl_->slistAppend(headers, auth.c_str());
    curl_->easySetopt(handle_, CURLOPT_HTTPHEADER, headers);
    if (body) {
      curl_->easySetopt(handle_, CURLOPT_POSTFIELDS, body->c_str());
      curl_->easySetopt(handle_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
    }
    Answer answer;
    long status = 0;
    if (curl_->easyPerform(handle_) == CURLE_OK && curl_->easyGetinfo(handle_, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK)
      answer = {static_cast<int>(status), json::parse(received, nullptr, false)};
    curl_->slistFreeAll(headers);
    return answer;
  }

  const sdk::CurlLibrary* curl_;
  CURL* handle_ = nullptr;
  std::string base_;
  std::filesystem::path ca_;
};

/// True once something takes connections on the loopback `port` (within 10 s).
bool AwaitListening(int port) {
  for (int attempt = 0; attempt < 500; ++attempt) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(static_cast<uint16_t>(port));
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool connected = connect(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0;
    close(fd);
    if (connected) return true;
    std::this_thread::sleep_for(20ms);
  }
  return false;
}

class BehindProxy : public ::testing::Test {
 protected:
  void SetUp() override {
    nginx_ = FindProgram("nginx");
    if (!nginx_ && access("/usr/sbin/nginx", X_OK) == 0) nginx_ = "/usr/sbin/nginx";
    std::optional<std::filesystem::path> redis = FindProgram("redis-server"), openssl = FindProgram("openssl");
    if (!nginx_ || !redis || !openssl) GTEST_SKIP() << "needs nginx, redis-server and openssl (apt-get install nginx redis-server openssl)";
    if (!sdk::CurlLibrary::Get()) GTEST_SKIP() << "libcurl is not installed";

    int redisPort = testing_support::FreeLoopbackPort();
    redis_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{redis->string(), "--port", std::to_string(redisPort), "--bind", "127.0.0.1", "--save",
                                 "", "--appendonly", "no", "--dir", folder_.Path().string()},
        folder_.Path() / "redis-out.txt", folder_.Path() / "redis-err.txt");
    ASSERT_TRUE(AwaitListening(redisPort)) << redis_->Output();
    for (int i = 0; i < kInstances; ++i) StartInstance(i, redisPort);

    // The certificate, made now, for the address the clients dial.
    std::filesystem::create_directories(Run());
    ChildProcess certificate({openssl->string(), "req", "-x509", "-newkey", "ec", "-pkeyopt",
                              "ec_paramgen_curve:prime256v1", "-nodes", "-days", "2", "-subj",
                              "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-keyout",
                              (Run() / "key.pem").string(), "-out", Certificate().string()},
                             folder_.Path() / "openssl-out.txt", folder_.Path() / "openssl-err.txt");
    ASSERT_EQ(certificate.Wait(60s), 0) << certificate.Errors();
    StartNginx();
  }

  void TearDown() override {
    // Whatever started is stopped, also after a failure: nginx first, so no
    // request reaches an instance that is going.
    if (nginx_process_) nginx_process_->Stop(SIGTERM);
    for (auto& instance : instances_)
      if (instance) instance->Stop(SIGTERM);
    if (redis_) redis_->Stop(SIGTERM);
  }

  std::filesystem::path Run() const { return folder_.Path() / "nginx"; }
  std::filesystem::path Certificate() const { return Run() / "certificate.pem"; }
  std::filesystem::path RequestLog(int i) const { return folder_.Path() / ("requests-" + std::to_string(i) + ".log"); }

  void StartInstance(int i, int redisPort) {
    instances_[i] = std::make_unique<ChildProcess>(
        std::vector<std::string>{HOLDOUT_SERVER_BINARY, "--port", "0", "--redis", "127.0.0.1:" + std::to_string(redisPort),
                                 "--trust-proxy", "127.0.0.1", "--request-log", RequestLog(i).string()},
        folder_.Path() / ("server-out-" + std::to_string(i) + ".txt"),
        folder_.Path() / ("server-err-" + std::to_string(i) + ".txt"));
    std::optional<std::string> address = instances_[i]->AwaitLine("listening on ", 10s);
    ASSERT_TRUE(address) << instances_[i]->Errors();
    instancePorts_[i] = std::stoi(address->substr(address->rfind(':') + 1));
  }

  /// nginx from the shipped template; as "nobody" when the test runs as root.
  void StartNginx() {
    port_ = testing_support::FreeLoopbackPort();
    std::string upstreams;
    for (int port : instancePorts_) upstreams += "127.0.0.1:" + std::to_string(port) + " ";
    ChildProcess render({"/bin/sh", HOLDOUT_SOURCE_DIR "/deploy/nginx-conf.sh", (Run() / "nginx.conf").string(),
                         "RUN_DIR=" + Run().string(), "LISTEN=127.0.0.1:" + std::to_string(port_),
                         "CERTIFICATE=" + Certificate().string(), "CERTIFICATE_KEY=" + (Run() / "key.pem").string(),
                         "UPSTREAMS=" + upstreams, "WORKERS=2", "OPEN_FILES=4096"},
                        folder_.Path() / "render-out.txt", folder_.Path() / "render-err.txt");
    ASSERT_EQ(render.Wait(10s), 0) << render.Errors();
    std::vector<std::string> argv{nginx_->string(), "-c", (Run() / "nginx.conf").string(), "-e", "stderr", "-g",
                                  "daemon off;"};
    if (geteuid() == 0) {
      const passwd* nobody = getpwnam("nobody");
      ASSERT_TRUE(nobody) << "no user 'nobody' to run nginx as";
      for (const auto& entry : std::filesystem::recursive_directory_iterator(Run()))
        ASSERT_EQ(lchown(entry.path().c_str(), nobody->pw_uid, nobody->pw_gid), 0) << entry.path();
      ASSERT_EQ(chown(Run().c_str(), nobody->pw_uid, nobody->pw_gid), 0);
      std::filesystem::permissions(folder_.Path(), std::filesystem::perms::owner_all | std::filesystem::perms::others_exec |
                                                       std::filesystem::perms::group_exec);
      std::optional<std::filesystem::path> setpriv = FindProgram("setpriv");
      ASSERT_TRUE(setpriv) << "setpriv (util-linux) runs nginx as nobody when the test is root";
      argv.insert(argv.begin(), {setpriv->string(), "--reuid=" + std::to_string(nobody->pw_uid),
                                 "--regid=" + std::to_string(nobody->pw_gid), "--clear-groups"});
    }
    nginx_process_ = std::make_unique<ChildProcess>(argv, folder_.Path() / "nginx-out.txt", folder_.Path() / "nginx-err.txt");
    HttpsClient client(port_, Certificate());
    int status = 0;
    for (int attempt = 0; attempt < 200 && status != 200 && nginx_process_->Running(); ++attempt) {
      status = client.Get("/v1/health").status;
      if (status != 200) std::this_thread::sleep_for(50ms);
    }
    ASSERT_EQ(status, 200) << nginx_process_->Errors() << testing_support::ReadText(Run() / "error.log");
  }

  /// Requests instance `i` logged so far, by path.
  std::map<std::string, int> Served(int i) const {
    std::map<std::string, int> paths;
    std::stringstream log(testing_support::ReadText(RequestLog(i)));
    for (std::string method, path, status; log >> method >> path >> status;) ++paths[path];
    return paths;
  }

  struct Client {
    std::string id, token;
    int64_t acknowledged = 0;  ///< the highest score answered 200
    int failures = 0;          ///< attempts the client had to make again
    int afterKill = 0;         ///< reports answered 200 after the instance was killed
  };

  Client SignUp(HttpsClient& https, const std::string& name) {
    Answer a = https.Post("/v1/signin", {{"name", name}});
    EXPECT_EQ(a.status, 200) << a.body;
    return {a.body.value("playerId", ""), a.body.value("token", "")};
  }

  testing_support::TempFolder folder_{"proxy"};
  std::optional<std::filesystem::path> nginx_;
  std::unique_ptr<ChildProcess> redis_, nginx_process_;
  std::array<std::unique_ptr<ChildProcess>, kInstances> instances_;
  std::array<int, kInstances> instancePorts_{};
  int port_ = 0;
};

TEST_F(BehindProxy, ScoresReportedOverHttpsAreOnTheBoardAndEveryInstanceServes) {
  HttpsClient https(port_, Certificate());
  ASSERT_TRUE(https.Usable());
  std::vector<Client> players;
  for (const char* name : {"Ann", "Bob", "Cy", "Dee", "Eve", "Fay"}) players.push_back(SignUp(https, name));
  for (size_t i = 0; i < players.size(); ++i) {
    Answer a = https.Post("/v1/scores", {{"playerId", players[i].id}, {"leaderboard", kBoard}, {"score", 10 * (i + 1)}},
                          players[i].token);
    EXPECT_EQ(a.status, 200) << a.body;
  }
  Answer top = https.Get(std::string("/v1/leaderboards/") + kBoard + "/top");
  ASSERT_EQ(top.status, 200);
  ASSERT_EQ(top.body["entries"].size(), players.size()) << top.body;
  for (size_t rank = 0; rank < players.size(); ++rank) {
    const Client& expected = players[players.size() - 1 - rank];
    EXPECT_EQ(top.body["entries"][rank].value("playerId", ""), expected.id);
    EXPECT_EQ(top.body["entries"][rank].value("score", 0), static_cast<int>(10 * (players.size() - rank)));
  }
  for (int i = 0; i < kInstances; ++i) EXPECT_GT(Served(i)["/v1/scores"] + Served(i)["/v1/signin"], 0) << "instance " << i;
}

TEST_F(BehindProxy, TheEdgeRefusesWhatTheInstancesWouldAndAnswersInTheirForm) {
  HttpsClient https(port_, Certificate());
  Answer large = https.Post("/v1/signin", {{"name", "Ann"}, {"pad", std::string(70000, 'x')}});
  EXPECT_EQ(large.status, 413);
  EXPECT_TRUE(large.body.is_object() && large.body["error"].is_string()) << large.body;

  // Sign-ups from one address past nginx's rate (10 a second, a burst of 20):
  // refused there, so no instance spends anything on them.
  std::map<int, int> statuses;
  Answer refused;
  for (int i = 0; i < 200 && !statuses[429]; ++i) {
    Answer a = https.Post("/v1/signin", {{"name", "Flood"}});
    ++statuses[a.status];
    if (a.status == 429) refused = a;
  }
  EXPECT_GT(statuses[429], 0);
  EXPECT_TRUE(refused.body.is_object() && refused.body["error"].is_string()) << refused.body;
  EXPECT_EQ(statuses[200] + statuses[429], std::accumulate(statuses.begin(), statuses.end(), 0,
                                                           [](int sum, const auto& s) { return sum + s.second; }));
}

TEST_F(BehindProxy, AnInstanceKilledUnderLoadLosesNothingAcknowledged) {
  constexpr int kClients = 8;
  constexpr int kAcknowledgedAfterKill = 60;  // per client
  std::vector<Client> clients;
  {
    HttpsClient https(port_, Certificate());
    for (int i = 0; i < kClients; ++i) clients.push_back(SignUp(https, "load-" + std::to_string(i)));
  }
  std::atomic<int> acknowledged{0};
  std::atomic<bool> killed{false};
  auto drive = [&](Client& c) {
    HttpsClient https(port_, Certificate());
    int64_t score = 0;
    for (int attempt = 0; attempt < 5000 && c.afterKill < kAcknowledgedAfterKill; ++attempt) {
      bool wasKilled = killed;
      // A report whose answer did not come is sent again, the same score, as
      // the game's client does.
      Answer a = https.Post("/v1/scores", {{"playerId", c.id}, {"leaderboard", kBoard}, {"score", score + 1}}, c.token);
      if (a.status != 200) {
        ++c.failures;
        std::this_thread::sleep_for(20ms);
        continue;
      }
      c.acknowledged = ++score;
      ++acknowledged;
      if (wasKilled) ++c.afterKill;
    }
  };
  std::vector<std::thread> threads;
  for (Client& c : clients) threads.emplace_back(drive, std::ref(c));
  for (int wait = 0; wait < 3000 && acknowledged < kClients * 20; ++wait) std::this_thread::sleep_for(5ms);
  std::map<std::string, int> servedBefore[kInstances];
  for (int i = 0; i < kInstances; ++i) servedBefore[i] = Served(i);
  instances_[1]->Stop(SIGKILL);
  killed = true;
  for (std::thread& t : threads) t.join();

  HttpsClient https(port_, Certificate());
  int failures = 0;
  for (const Client& c : clients) {
    failures += c.failures;
    EXPECT_EQ(c.afterKill, kAcknowledgedAfterKill) << "a client stopped getting answers";
    Answer rank = https.Get(std::string("/v1/leaderboards/") + kBoard + "/rank?playerId=" + c.id);
    ASSERT_EQ(rank.status, 200);
    EXPECT_EQ(rank.body.value("score", int64_t{-1}), c.acknowledged) << "the board lost an acknowledged report";
  }
  for (int i : {0, 2})
    EXPECT_GT(Served(i)["/v1/scores"], servedBefore[i]["/v1/scores"]) << "instance " << i << " took the load";
  EXPECT_GT(servedBefore[1]["/v1/scores"], 0) << "the killed instance had served before";
  RecordProperty("clientRetries", failures);
}

}  // namespace
