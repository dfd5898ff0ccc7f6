// The frame order and the behaviour lifecycle that every component relies on.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/World.h"
#include "support/WorldFixture.h"

using namespace eng;

namespace {

// Where recorders write their events. It is null outside the Lifecycle tests, and Note then does
// nothing.
std::vector<std::string>* g_events = nullptr;

// Writes "tag:hook" for each hook that runs, so a test can compare a whole sequence at once. The
// tag is a plain field, which a spawned copy takes over from its template.
struct Recorder : Component<Recorder> {
  std::string tag;
  bool routine = false;
  void Note(const std::string& what) {
    if (g_events) g_events->push_back(tag + ":" + what);
  }
  void OnCreate() override { Note("create"); }
  void OnEnabled() override { Note("enable"); }
  void OnBegin() override {
    Note("begin");
    if (routine) StartRoutine(Loop());
  }
  void OnPhysicsStep() override { Note("physics"); }
  void OnFrame() override { Note("frame"); }
  void OnAfterFrame() override { Note("after"); }
  void OnDrawPictures() override { Note("pictures"); }
  void OnDisabled() override { Note("disable"); }
  void OnDestroyed() override { Note("destroy"); }
  void Timed() { Note("timed"); }
  // Never ends by itself. It waits before its first note, so starting it in OnBegin adds nothing
  // until a frame reaches the routines.
  Routine Loop() {
    for (;;) {
      co_await NextFrame();
      Note("routine");
    }
  }
};

class Lifecycle : public testing_support::WorldFixture {
 protected:
  Lifecycle() { g_events = &events; }
  // Cleared before the base fixture takes the world down. Otherwise the hooks of objects that are
  // still alive could write into a vector that has already been destroyed.
  ~Lifecycle() override { g_events = nullptr; }
  std::vector<std::string> events;
};

// The tag is set after Add, yet "a:create" already carries it: while a scene is being built the
// hooks wait until the build function has returned.
TEST_F(Lifecycle, SceneBuildEnablesAllBeforeAnyBegins) {
  world.RegisterScene(0, [](World& w) {
    w.CreateObject("a")->Add<Recorder>()->tag = "a";
    w.CreateObject("b")->Add<Recorder>()->tag = "b";
  });
  world.LoadSceneNow(0);
  std::vector<std::string> want{"a:create", "a:enable", "b:create", "b:enable", "a:begin", "b:begin"};
  EXPECT_EQ(events, want);
}

TEST_F(Lifecycle, OneFrameRunsItsStepsInOrder) {
  // The physics step equals the frame time, so one frame holds exactly one physics step.
  world.GetClock().physicsStep = 1.0f / 60.0f;
  Recorder* r = nullptr;
  // Create, enable and begin have run when BuildNow returns, so the routine is already waiting.
  // Those events are cleared below to leave only the frame's own.
  world.BuildNow([&] {
    r = world.CreateObject("a")->Add<Recorder>();
    r->tag = "a";
    r->routine = true;
  });
  // A delay of 0 still waits for the next frame, where it comes due after OnFrame and before the
  // routines.
  r->CallAfter(&Recorder::Timed, 0.0f);
  events.clear();
  // Asked for before the frame but carried out at its end, so the object still goes through every
  // step and its disable and destroy come last.
  world.Destroy(&r->Owner());
  world.Frame(1.0f / 60.0f);
  std::vector<std::string> want{"a:physics", "a:frame",    "a:timed",   "a:routine",
                                "a:after",   "a:pictures", "a:disable", "a:destroy"};
  EXPECT_EQ(events, want);
}

TEST_F(Lifecycle, SpawnedCopyIsCreatedAtOnceAndBeginsBeforeItsFirstFrame) {
  Object* tmpl = world.CreateTemplate("t");
  tmpl->Add<Recorder>()->tag = "copy";
  EXPECT_TRUE(events.empty()) << "templates never run hooks";
  world.Spawn(*tmpl, Vec3(0), Identity());
  EXPECT_EQ(events, (std::vector<std::string>{"copy:create", "copy:enable"}));
  events.clear();
  Step();
  EXPECT_EQ(events, (std::vector<std::string>{"copy:begin", "copy:frame", "copy:after", "copy:pictures"}));
}

TEST_F(Lifecycle, DeactivatingAnAncestorDisablesAndReactivatingEnablesWithoutASecondBegin) {
  // Keeps physics events out of the expected list.
  world.GetClock().physicsStep = 0;
  Object* parent = world.CreateObject("p");
  Object* child = world.CreateObject("c", parent);
  child->Add<Recorder>()->tag = "c";
  Step();
  events.clear();
  parent->SetActive(false);
  // The object gets no frame events while its parent is inactive, so this Step adds none to the
  // list.
  Step();
  parent->SetActive(true);
  Step();
  EXPECT_EQ(events, (std::vector<std::string>{"c:disable", "c:enable", "c:frame", "c:after", "c:pictures"}));
}

TEST_F(Lifecycle, DestroyedObjectsReadEmptyAfterTheFrameAndNotBefore) {
  Object* a = world.CreateObject("a");
  Object* child = world.CreateObject("child", a);
  // A Ref turns empty when its target dies, where the plain pointers would dangle. Destroying the
  // parent must also empty the Refs to its child and to the child's behaviour.
  Ref<Object> ra = a, rchild = child;
  Recorder* rec = child->Add<Recorder>();
  Ref<Recorder> rrec = rec;
  world.Destroy(a);
  EXPECT_TRUE(ra) << "destruction takes effect at the end of the frame";
  Step();
  EXPECT_FALSE(ra);
  EXPECT_FALSE(rchild);
  EXPECT_FALSE(rrec);
  EXPECT_EQ(world.FindByName("a"), nullptr);
}

TEST_F(Lifecycle, TimedDestructionFollowsGameTime) {
  Object* a = world.CreateObject("a");
  Ref<Object> ra = a;
  world.Destroy(a, 1.0f);
  world.SetTimeScale(0);
  Step(120);
  EXPECT_TRUE(ra) << "a time scale of 0 holds timed destruction";
  world.SetTimeScale(1);
  // 59 frames of 1/60 s make 0.983 s, just short of the one second asked for. The frames run at
  // time scale 0 did not count towards it.
  Step(59, 1.0f / 60.0f);
  EXPECT_TRUE(ra);
  // Two frames, as sixty additions of 1/60 may round to slightly less than 1.
  Step(2);
  EXPECT_FALSE(ra);
}

TEST_F(Lifecycle, SceneLoadTakesEffectNextFrameAndKeepsSurvivors) {
  world.RegisterScene(0, [](World& w) { w.CreateObject("first"); });
  world.RegisterScene(1, [](World& w) { w.CreateObject("second"); });
  world.LoadSceneNow(0);
  Object* keeper = world.CreateObject("keeper");
  world.KeepAcrossLoads(keeper);
  // Only asks for the load: the old scene can still be found until the next frame swaps it.
  world.LoadScene(1);
  EXPECT_NE(world.FindByName("first"), nullptr);
  Step();
  EXPECT_EQ(world.FindByName("first"), nullptr);
  EXPECT_NE(world.FindByName("second"), nullptr);
  EXPECT_NE(world.FindByName("keeper"), nullptr);
  EXPECT_EQ(world.CurrentScene(), 1);
}

// A scene built ahead (PrepareScene) stays out of the running one, and joins
// at its load exactly as a scene built then would; another load drops it.
TEST_F(Lifecycle, APreparedSceneIsHeldBackUntilItsLoadThenStartsAsIfBuiltThen) {
  world.RegisterScene(0, [](World& w) { w.CreateObject("loading")->Add<Recorder>()->tag = "loading"; });
  bool sawLoading = true, sawKeeper = false;
  // The flags are captured by reference and start with the opposite of the expected values, so the
  // checks after PrepareScene also show that the builder has run.
  world.RegisterScene(1, [&](World& w) {
    Object* menu = w.CreateObject("menu");
    menu->Add<Recorder>()->tag = "menu";
    Object* copy = w.Spawn(*w.CreateTemplate("tmpl"), Vec3(0), Quat(1, 0, 0, 0), menu);
    copy->Add<Recorder>()->tag = "copy";
    // What a load would leave: kept objects and the new ones, not the old scene.
    sawLoading = w.FindByName("loading") != nullptr;
    sawKeeper = w.FindByName("keeper") != nullptr;
    EXPECT_EQ(w.FindByName("menu"), menu);
  });
  world.RegisterScene(2, [](World& w) { w.CreateObject("game"); });
  world.LoadSceneNow(0);
  Object* keeper = world.CreateObject("keeper");
  world.KeepAcrossLoads(keeper);
  events.clear();

  // Runs the builder right away but keeps its objects apart. Inside the builder look-ups see the
  // held scene, outside they still see the running one.
  world.PrepareScene(1);
  EXPECT_FALSE(sawLoading);
  EXPECT_TRUE(sawKeeper);
  EXPECT_EQ(world.PreparedScene(), 1);
  EXPECT_TRUE(events.empty()) << "no behaviour of the held scene is created";
  EXPECT_EQ(world.FindByName("menu"), nullptr);
  EXPECT_NE(world.FindByName("loading"), nullptr);
  // Only the running scene's recorder is found; the two held ones do not count.
  EXPECT_EQ(world.FindAll<Recorder>().size(), 1u);
  EXPECT_EQ(world.HeldObjects().size(), 3u);  // menu, the template, its copy
  Step();
  // rfind with position 0 matches only at the start, so this asks whether the event begins with
  // "loading:".
  for (const std::string& e : events) EXPECT_EQ(e.rfind("loading:", 0), 0u) << e << ": only the running scene runs";

  events.clear();
  world.LoadScene(1);
  Step();
  // The old scene ends completely before anything held is created, and all held objects are
  // enabled before the first one begins, just as in a direct load.
  std::vector<std::string> joined{"loading:disable", "loading:destroy", "menu:create", "menu:enable",
                                  "copy:create",     "copy:enable",     "menu:begin",  "copy:begin"};
  // The same Step may go on to add frame events, so only the opening part of the list is compared.
  ASSERT_GE(events.size(), joined.size());
  EXPECT_EQ(std::vector<std::string>(events.begin(), events.begin() + static_cast<long>(joined.size())), joined);
  EXPECT_EQ(world.CurrentScene(), 1);
  EXPECT_NE(world.FindByName("menu"), nullptr);
  EXPECT_NE(world.FindByName("keeper"), nullptr);
  EXPECT_EQ(world.FindByName("loading"), nullptr);
  EXPECT_EQ(world.PreparedScene(), -1);
  EXPECT_TRUE(world.HeldObjects().empty());

  // Held, then another scene loads: the held one goes without ever starting.
  world.PrepareScene(0);
  events.clear();
  world.LoadScene(2);
  Step();
  EXPECT_EQ(std::count(events.begin(), events.end(), "loading:create"), 0);
  EXPECT_NE(world.FindByName("game"), nullptr);
  EXPECT_EQ(world.FindByName("loading"), nullptr);
  EXPECT_TRUE(world.HeldObjects().empty());
  EXPECT_EQ(world.PreparedScene(), -1);
}

// ---- copies of templates ----------------------------------------------------

struct Linker : Component<Linker> {
  Ref<Object> target;
  Ref<Linker> peer;
  std::vector<Ref<Object>> list;
};

// References to parts of the template must lead to the matching parts of the copy, or every copy
// would act on the shared template. The links are set in both directions, root to head and head to
// root.
TEST_F(Lifecycle, SpawnedCopyPointsInsideReferencesIntoTheCopy) {
  Object* outside = world.CreateObject("outside");
  Object* tmpl = world.CreateTemplate("zombie");
  Object* head = world.CreateObject("Head", tmpl);
  Linker* rootLink = tmpl->Add<Linker>();
  Linker* headLink = head->Add<Linker>();
  rootLink->target = head;
  rootLink->peer = headLink;
  rootLink->list = {head, outside};
  headLink->target = tmpl;

  Object* copy = world.Spawn(*tmpl, Vec3(1, 2, 3), Identity());
  Linker* copyRoot = copy->Get<Linker>();
  Object* copyHead = copy->FindChild("Head");
  ASSERT_NE(copyHead, nullptr);
  EXPECT_EQ(copyRoot->target.Get(), copyHead);
  EXPECT_EQ(copyRoot->peer.Get(), copyHead->Get<Linker>());
  EXPECT_EQ(copyRoot->list[0].Get(), copyHead);
  EXPECT_EQ(copyRoot->list[1].Get(), outside) << "references outside the hierarchy stay";
  EXPECT_EQ(copyHead->Get<Linker>()->target.Get(), copy);
  // The head was never moved from its parent, so it sits exactly where the copy was spawned.
  EXPECT_EQ(copyHead->Position(), Vec3(1, 2, 3));
  EXPECT_EQ(world.FindByName("zombie"), copy) << "look-ups never find templates";
}

TEST_F(Lifecycle, SpawnUnderParentKeepsTheWorldPose) {
  Object* parent = world.CreateObject("parent");
  // The parent is both moved and turned, so a pose wrongly taken as relative to it would end up
  // somewhere else.
  parent->SetPose(Vec3(10, 0, 0), AngleAxis(90, kUp));
  Object* tmpl = world.CreateTemplate("t");
  Quat rot = AngleAxis(30, kUp);
  Object* copy = world.Spawn(*tmpl, Vec3(1, 2, 3), rot, parent);
  EXPECT_EQ(copy->Parent(), parent);
  EXPECT_NEAR(glm::distance(copy->Position(), Vec3(1, 2, 3)), 0, 1e-4);
  // A quaternion and its negative are the same rotation, so the dot product may be 1 or -1.
  EXPECT_NEAR(std::abs(glm::dot(copy->Rotation(), rot)), 1, 1e-5);
}

TEST_F(Lifecycle, LookUpsSkipInactiveObjects) {
  Object* a = world.CreateObject("a");
  a->SetTag("Player");
  a->Add<Linker>();
  EXPECT_EQ(world.FindByTag("Player"), a);
  EXPECT_EQ(world.FindFirst<Linker>(), a->Get<Linker>());
  a->SetActive(false);
  EXPECT_EQ(world.FindByTag("Player"), nullptr);
  EXPECT_EQ(world.FindFirst<Linker>(), nullptr);
  EXPECT_TRUE(world.FindAll<Linker>().empty());
}

TEST_F(Lifecycle, RememberedLookUpsFollowEveryChangeOfTheScene) {
  // FindAll and FindFirst answers are remembered between changes: each kind
  // of change must show in the next answer.
  Object* a = world.CreateObject("a");
  Object* b = world.CreateObject("b");
  Linker* la = a->Add<Linker>();
  // Asking here stores an answer, so the next query fails if adding a behaviour does not discard
  // it. The later queries do the same for the changes after them.
  EXPECT_EQ(world.FindAll<Linker>(), std::vector<Linker*>{la});
  Linker* lb = b->Add<Linker>();
  EXPECT_EQ(world.FindAll<Linker>(), (std::vector<Linker*>{la, lb})) << "a behaviour added";
  Object* hidden = world.CreateObject("hidden");
  hidden->SetActive(false);
  // b itself stays switched on; the inactive parent alone must take its behaviour out of the
  // answer.
  b->SetParent(hidden);
  EXPECT_EQ(world.FindAll<Linker>(), std::vector<Linker*>{la}) << "moved under an inactive parent";
  b->SetParent(nullptr);
  world.Destroy(a);
  // Destruction waits for the end of a frame, so one must run before the answer can change.
  world.Frame(0.01f);
  EXPECT_EQ(world.FindAll<Linker>(), std::vector<Linker*>{lb}) << "destroyed";
  EXPECT_EQ(world.FindFirst<Linker>(), lb);
}

}  // namespace
