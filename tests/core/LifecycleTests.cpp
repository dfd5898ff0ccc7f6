#include <gtest/gtest.h>

#include "engine/core/World.h"

using namespace eng;

namespace {
std::vector<std::string>* g_events;

struct Recorder : Component<Recorder> {
  std::string tag;
  void Note(const char* what) { g_events->push_back(tag + ":" + what); }
  void OnCreate() override { Note("create"); }
  void OnEnabled() override { Note("enable"); }
  void OnBegin() override { Note("begin"); }
  void OnFrame() override { Note("frame"); }
  void OnDisabled() override { Note("disable"); }
  void OnDestroyed() override { Note("destroy"); }
};
}  // namespace

TEST(Lifecycle, SceneBuildEnablesAllBeforeAnyBegins) {
  std::vector<std::string> events;
  g_events = &events;
  World w;
  w.RegisterScene(0, [](World& world) {
    world.CreateObject("a")->Add<Recorder>()->tag = "a";
    world.CreateObject("b")->Add<Recorder>()->tag = "b";
  });
  w.LoadSceneNow(0);
  std::vector<std::string> want{"a:create", "a:enable", "b:create", "b:enable", "a:begin", "b:begin"};
  EXPECT_EQ(events, want);
}
