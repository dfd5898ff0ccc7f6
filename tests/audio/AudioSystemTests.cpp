// Plays, voices, pitch, listeners and lifetimes, without a device: every
// behaviour here must hold on a machine with no sound at all.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "audio/AudioTestClips.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "support/WorldFixture.h"

using namespace eng;
using audio_test::Tone;

namespace {

// Fixture for the device-free path. Sys() looks the system up through the world on each call, and
// the tests read its History() for what was played and its Voices() for what is sounding now.
class Audio : public testing_support::WorldFixture {
 protected:
  // Runs before a test body can first ask for the audio system, so no test here tries the sound
  // hardware.
  Audio() { AudioSystem::DisableDevice(); }
  AudioSystem& Sys() { return AudioSystem::Of(world); }
  // Makes an object with one source on it; the caller reaches the object again through Owner() to
  // move, disable or destroy it.
  AudioSource* Emitter(Vec3 at, float pitch = 1) {
    Object* o = world.CreateObject("emitter");
    o->SetPosition(at);
    auto* s = o->Add<AudioSource>();
    s->pitch = pitch;
    return s;
  }
  // One second long, so a test that runs only a frame or two still finds it playing.
  ClipRef clip = Tone("tone", 1.0f);
};

// Usable pitches are recorded as given. Zero, negative and NaN pitches are recorded as 1 with a
// warning, so -3 gives a play at normal pitch instead of no play.
TEST_F(Audio, PlayOneShotRecordsPositionPitchAndTime) {
  struct Case {
    float pitch, recorded;
    bool warns;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (Case c : {Case{1.0f, 1.0f, false}, Case{0.5f, 0.5f, false}, Case{2.0f, 2.0f, false}, Case{0.0f, 1.0f, true},
                 Case{-3.0f, 1.0f, true}, Case{nan, 1.0f, true}}) {
    SCOPED_TRACE(c.pitch);
    // Made anew for each case, so the count below covers the warnings of this pitch alone.
    LogCapture log;
    Sys().ClearHistory();
    AudioSource* s = Emitter({1, 2, 3}, c.pitch);
    s->PlayOneShot(clip);
    s->PlayOneShot(clip);
    ASSERT_EQ(Sys().History().size(), 2u);
    const AudioPlay& p = Sys().History()[0];
    EXPECT_EQ(p.clip, "tone");
    EXPECT_EQ(p.position, Vec3(1, 2, 3));
    EXPECT_FLOAT_EQ(p.pitch, c.recorded);
    EXPECT_DOUBLE_EQ(p.gameTime, world.GetClock().time);
    EXPECT_FALSE(p.atPoint);
    EXPECT_EQ(log.Count("pitch"), c.warns ? 1 : 0);  // once per source, not per play
  }
}

TEST_F(Audio, PitchChangedAfterPlayReachesThePlayingVoice) {
  AudioSource* s = Emitter({0, 0, 0}, 1.0f);
  s->PlayOneShot(clip);
  s->pitch = 0.5f;
  // Setting pitch only changes a field on the source; the playing voice takes it over when a frame
  // runs.
  Step();
  ASSERT_TRUE(s->IsPlaying());
  ASSERT_EQ(Sys().Voices().size(), 1u);
  EXPECT_FLOAT_EQ(Sys().Voices()[0].pitch, 0.5f);
  EXPECT_EQ(Sys().Voices()[0].source, s);
  EXPECT_FLOAT_EQ(Sys().History()[0].pitch, 1.0f);  // history keeps the pitch at play time
}

// A voice's gain is the play's own volume times the source's current volume: 0.5 * 0.8 = 0.4. Both
// the move and the new volume come after the play and must still reach it.
TEST_F(Audio, VoicesFollowTheirObjectAndVolume) {
  AudioSource* s = Emitter({0, 0, 0});
  s->PlayOneShot(clip, 0.5f);
  s->Owner().SetPosition({4, 0, -2});
  s->volume = 0.8f;
  Step();
  ASSERT_EQ(Sys().Voices().size(), 1u);
  EXPECT_EQ(Sys().Voices()[0].position, Vec3(4, 0, -2));
  EXPECT_FLOAT_EQ(Sys().Voices()[0].gain, 0.4f);
}

TEST_F(Audio, PlayAtPointRecordsAPointSound) {
  Sys().PlayAtPoint(clip, {5, 0, 9}, 0.7f);
  ASSERT_EQ(Sys().History().size(), 1u);
  EXPECT_TRUE(Sys().History()[0].atPoint);
  EXPECT_EQ(Sys().History()[0].position, Vec3(5, 0, 9));
  EXPECT_FLOAT_EQ(Sys().History()[0].pitch, 1.0f);
  ASSERT_EQ(Sys().Voices().size(), 1u);
  // A point sound belongs to no source, so nothing can move it or stop it through one.
  EXPECT_EQ(Sys().Voices()[0].source, nullptr);
  EXPECT_FLOAT_EQ(Sys().Voices()[0].gain, 0.7f);
}

TEST_F(Audio, BadInputIsRecordedSafelyOrIgnored) {
  const float inf = std::numeric_limits<float>::infinity();
  AudioSource* s = Emitter({0, 0, 0});
  s->PlayOneShot(nullptr);
  Sys().PlayAtPoint(nullptr, {1, 1, 1});
  // A null clip leaves no trace at all, unlike the empty clip further down, which is recorded.
  EXPECT_TRUE(Sys().History().empty());
  EXPECT_FALSE(s->IsPlaying());

  // Non-finite positions and volumes never reach the mixer.
  Sys().PlayAtPoint(clip, {inf, 0, 0}, std::nanf(""));
  ASSERT_EQ(Sys().History().size(), 1u);
  // One infinite coordinate resets the whole position to the origin, and the NaN volume becomes
  // silence.
  EXPECT_EQ(Sys().History()[0].position, Vec3(0));
  EXPECT_FLOAT_EQ(Sys().Voices()[0].gain, 0.0f);

  // An empty clip is a play, but there is nothing to hear.
  auto empty = std::make_shared<AudioClip>();
  empty->name = "empty";
  s->PlayOneShot(empty);
  // Two entries: the point sound and the empty clip. The null plays added none.
  EXPECT_EQ(Sys().History().size(), 2u);
  EXPECT_FALSE(s->IsPlaying());
}

// At pitch 1 the half-second clip lasts 0.5 s, at pitch 0.5 it lasts 0.5 / 0.5 = 1 s. After 40
// frames (0.67 s) only the first has ended, after 70 (1.17 s) both have. On game time, a tenth of
// that, neither would have ended.
TEST_F(Audio, WithoutADeviceVoicesRunOnWallTimeScaledByPitch) {
  EXPECT_FALSE(Sys().DeviceOpen());
  world.SetTimeScale(0.1f);  // game time barely moves; the sound does not care
  AudioSource* normal = Emitter({0, 0, 0}, 1.0f);
  AudioSource* slow = Emitter({0, 0, 0}, 0.5f);
  ClipRef half = Tone("half", 0.5f);
  normal->PlayOneShot(half);
  slow->PlayOneShot(half);
  Step(40, 1.0f / 60.0f);  // 0.67 s of wall time
  EXPECT_FALSE(normal->IsPlaying());
  EXPECT_TRUE(slow->IsPlaying());
  Step(30, 1.0f / 60.0f);
  EXPECT_FALSE(slow->IsPlaying());
  EXPECT_TRUE(Sys().Voices().empty());
  EXPECT_EQ(Sys().History().size(), 2u);
}

// Each way of ending a source must take both of its voices and leave the other source's single
// voice alone.
TEST_F(Audio, StopDisableAndDestroyEndTheSourcesVoicesOnly) {
  enum class How { Stop, Disable, Deactivate, Destroy };
  for (How how : {How::Stop, How::Disable, How::Deactivate, How::Destroy}) {
    SCOPED_TRACE(static_cast<int>(how));
    AudioSource* ended = Emitter({0, 0, 0});
    AudioSource* other = Emitter({0, 0, 0});
    ended->PlayOneShot(clip);
    ended->PlayOneShot(clip);
    other->PlayOneShot(clip);
    switch (how) {
      case How::Stop: ended->Stop(); break;
      case How::Disable: ended->SetEnabled(false); break;
      case How::Deactivate: ended->Owner().SetActive(false); break;
      case How::Destroy: world.Destroy(&ended->Owner()); break;
    }
    Step();
    // After the Step a destroyed source no longer exists, so its pointer must not be read; the
    // clean-up below skips it for the same reason.
    if (how != How::Destroy) {
      EXPECT_FALSE(ended->IsPlaying());
    }
    ASSERT_EQ(Sys().Voices().size(), 1u);
    EXPECT_EQ(Sys().Voices()[0].source, other);
    world.Destroy(&other->Owner());
    if (how != How::Destroy) world.Destroy(&ended->Owner());
    Step();
    EXPECT_TRUE(Sys().Voices().empty());
  }
}

TEST_F(Audio, ANotRunningSourcePlaysNothingAndWarnsOnce) {
  LogCapture log;
  AudioSource* s = Emitter({0, 0, 0});
  s->SetEnabled(false);
  s->PlayOneShot(clip);
  s->PlayOneShot(clip);
  Object* tmpl = world.CreateTemplate("prefab");
  tmpl->Add<AudioSource>()->PlayOneShot(clip);
  EXPECT_TRUE(Sys().History().empty());
  // One warning for the disabled source, although it was asked twice, and one for the source on
  // the template, which never runs.
  EXPECT_EQ(log.Count("not running"), 2);
}

TEST_F(Audio, SpawnedCopiesHaveVoicesOfTheirOwn) {
  Object* tmpl = world.CreateTemplate("hit");
  tmpl->Add<AudioSource>()->pitch = 0.75f;
  Object* a = world.Spawn(*tmpl, {1, 0, 0}, Identity());
  Object* b = world.Spawn(*tmpl, {2, 0, 0}, Identity());
  a->Get<AudioSource>()->PlayOneShot(clip);
  EXPECT_TRUE(a->Get<AudioSource>()->IsPlaying());
  EXPECT_FALSE(b->Get<AudioSource>()->IsPlaying());
  // A copy of a playing source starts silent.
  Object* c = world.Spawn(*a, {3, 0, 0}, Identity());
  EXPECT_FALSE(c->Get<AudioSource>()->IsPlaying());
  EXPECT_FLOAT_EQ(c->Get<AudioSource>()->pitch, 0.75f);
  b->Get<AudioSource>()->PlayOneShot(clip);
  // Ends a's voice only; b's must live on although both sources came from the same template.
  world.Destroy(a);
  Step();
  ASSERT_EQ(Sys().Voices().size(), 1u);
  EXPECT_EQ(Sys().Voices()[0].source, b->Get<AudioSource>());
  // Entry 0 is a's play and entry 1 is b's, as c never played.
  EXPECT_EQ(Sys().History()[1].position, Vec3(2, 0, 0));
}

TEST_F(Audio, AFullPoolStealsTheOldestVoice) {
  std::vector<AudioSource*> sources;
  // The <= makes one play more than there are voices. No frame runs in between, so no voice can
  // end by itself and the last play has to take the first one's place.
  for (int i = 0; i <= AudioSystem::kMaxVoices; ++i) {
    sources.push_back(Emitter({float(i), 0, 0}));
    sources.back()->PlayOneShot(clip);
  }
  EXPECT_EQ(Sys().Voices().size(), size_t(AudioSystem::kMaxVoices));
  EXPECT_FALSE(sources.front()->IsPlaying());
  EXPECT_TRUE(sources[1]->IsPlaying());
  EXPECT_TRUE(sources.back()->IsPlaying());
  EXPECT_EQ(Sys().History().size(), size_t(AudioSystem::kMaxVoices + 1));
}

// 200 frames with two sounds each give 400 plays. The objects go after 0.05 s, well before their
// one-second clip ends, so it is the destruction that must free the voices.
TEST_F(Audio, ManyShortLivedSoundObjectsLeaveNothingBehind) {
  for (int frame = 0; frame < 200; ++frame) {
    for (int k = 0; k < 2; ++k) {
      AudioSource* s = Emitter({float(frame), 0, 0});
      s->PlayOneShot(clip);
      world.Destroy(&s->Owner(), 0.05f);
    }
    Step();
  }
  // Lets the last destructions, still pending when the loop ends, come due.
  Step(10);
  EXPECT_TRUE(Sys().Voices().empty());
  EXPECT_EQ(Sys().History().size(), 400u);
  EXPECT_EQ(world.LiveObjects().size(), 0u);
}

TEST_F(Audio, HistoryIsBounded) {
  for (size_t i = 0; i < AudioSystem::kHistoryLimit + 100; ++i) Sys().PlayAtPoint(clip, {float(i), 0, 0});
  EXPECT_LE(Sys().History().size(), AudioSystem::kHistoryLimit);
  // i runs up to kHistoryLimit + 99, so finding that x at the back shows that the oldest entries
  // were dropped and the newest kept.
  EXPECT_FLOAT_EQ(Sys().History().back().position.x, float(AudioSystem::kHistoryLimit + 99));
  Sys().ClearHistory();
  EXPECT_TRUE(Sys().History().empty());
}

// Two listeners run at once and the one created first counts. When it is switched off the second
// takes over, and when it returns it is used again.
TEST_F(Audio, TheListenerIsTheEarliestRunningOneOrStaysPut) {
  Object* first = world.CreateObject("first");
  first->SetPosition({1, 0, 0});
  first->Add<AudioListener>();
  Object* second = world.CreateObject("second");
  second->SetPosition({2, 0, 0});
  second->Add<AudioListener>();
  Step();
  EXPECT_EQ(Sys().ListenerPosition(), Vec3(1, 0, 0));
  first->SetActive(false);
  Step();
  EXPECT_EQ(Sys().ListenerPosition(), Vec3(2, 0, 0));
  // This move must not show: the listener is disabled before a frame could pick up the new
  // position.
  second->SetPosition({5, 0, 0});
  second->Get<AudioListener>()->SetEnabled(false);
  Step();
  EXPECT_EQ(Sys().ListenerPosition(), Vec3(2, 0, 0));  // none running: the last pose stays
  world.Destroy(second);
  first->SetActive(true);
  Step();
  EXPECT_EQ(Sys().ListenerPosition(), Vec3(1, 0, 0));
}

TEST_F(Audio, MutingIsRememberedAndSilentRunsStayQuiet) {
  LogCapture log;
  Sys().SetMuted(true);
  EXPECT_TRUE(Sys().Muted());
  Emitter({0, 0, 0})->PlayOneShot(clip);
  Step();
  Sys().SetMuted(false);
  EXPECT_FALSE(Sys().Muted());
  // The fixture switched the device off, so opening it is refused, and without a log line, since a
  // silent run is not a fault.
  EXPECT_FALSE(Sys().OpenDevice());  // disabled: never opened
  EXPECT_FALSE(log.Contains("audio device"));
}

}  // namespace
