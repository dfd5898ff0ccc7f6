// The real OpenAL path on OpenAL Soft's null backend, which mixes without
// sound hardware. The backend is chosen when the library first starts, so
// the variable is set before any test runs; skipped where no device opens.
#include <AL/al.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "audio/AudioTestClips.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "support/WorldFixture.h"

using namespace eng;
using audio_test::Tone;

namespace {

// A namespace-scope initialiser runs before main, and so before any test can start OpenAL. The
// last argument replaces a value already set in the environment.
const bool kNullBackend = [] { return setenv("ALSOFT_DRIVERS", "null", 1) == 0; }();

class Device : public testing_support::WorldFixture {
 protected:
  // The device switch is shared by all worlds and may have been left off by an earlier test, so it
  // is turned on before opening. A skip here leaves out the test body, but TearDown still runs and
  // turns the switch off again.
  void SetUp() override {
    ASSERT_TRUE(kNullBackend);
    AudioSystem::EnableDevice();
    if (!AudioSystem::Of(world).OpenDevice()) GTEST_SKIP() << "OpenAL's null backend did not open here";
  }
  void TearDown() override { AudioSystem::DisableDevice(); }
  AudioSystem& Sys() { return AudioSystem::Of(world); }
  static ALint State(unsigned source) {
    // Starts at 0, which is none of OpenAL's source states, so a failed query cannot pass for a
    // playing or stopped source.
    ALint state = 0;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    return state;
  }
  static float Pitch(unsigned source) {
    float pitch = 0;
    alGetSourcef(source, AL_PITCH, &pitch);
    return pitch;
  }
  // The mixer runs in real time, so the clip must outlast the checks made while it plays.
  ClipRef clip = Tone("tone", 2.0f);
};

TEST_F(Device, PlaysFollowsPitchAndStopsWithoutErrors) {
  LogCapture log;
  Object* ears = world.CreateObject("ears");
  ears->Add<AudioListener>();
  Object* o = world.CreateObject("emitter");
  o->SetPosition({3, 0, 10});
  auto* s = o->Add<AudioSource>();
  s->PlayOneShot(clip);
  Sys().PlayAtPoint(clip, {0, 0, 50});
  ASSERT_EQ(Sys().Voices().size(), 2u);
  // The emitter's play came first, so its voice is at index 0.
  unsigned al = Sys().Voices()[0].alSource;
  ASSERT_NE(al, 0u);
  EXPECT_EQ(State(al), AL_PLAYING);
  EXPECT_TRUE(s->IsPlaying());

  s->pitch = 0.5f;
  Sys().SetMuted(true);
  // The new pitch and the muting are handed to OpenAL during the frame.
  Step();
  EXPECT_FLOAT_EQ(Pitch(al), 0.5f);
  // Starts at 1 so that a query that wrote nothing would fail the check for silence.
  float gain = 1;
  alGetListenerf(AL_GAIN, &gain);
  EXPECT_FLOAT_EQ(gain, 0.0f);

  s->Stop();
  // No frame runs after Stop: it has to reach the device at once.
  EXPECT_EQ(State(al), AL_STOPPED);
  EXPECT_FALSE(s->IsPlaying());
  EXPECT_EQ(Sys().Voices().size(), 1u);
  EXPECT_EQ(alGetError(), AL_NO_ERROR);
  EXPECT_FALSE(log.Contains("", LogLevel::Error));
  EXPECT_FALSE(log.Contains("", LogLevel::Warning));
}

TEST_F(Device, DestroyingTheObjectStopsItsDeviceVoices) {
  Object* o = world.CreateObject("emitter");
  auto* s = o->Add<AudioSource>();
  s->PlayOneShot(clip);
  // The source name is kept aside because the voice that holds it is gone after the Step, while
  // OpenAL can still be asked about the source itself.
  unsigned al = Sys().Voices().at(0).alSource;
  world.Destroy(o);
  Step();
  EXPECT_EQ(State(al), AL_STOPPED);
  EXPECT_TRUE(Sys().Voices().empty());
}

TEST_F(Device, AShortClipEndsOnItsOwnAndWorldsComeAndGo) {
  LogCapture log;
  ClipRef blip = Tone("blip", 0.01f);
  // Each round sets up and tears down a whole audio system while the fixture's own stays open.
  for (int round = 0; round < 3; ++round) {
    World other;
    AudioSystem& sys = AudioSystem::Of(other);
    sys.PlayAtPoint(blip, {0, 0, 0});
    EXPECT_TRUE(sys.DeviceOpen());
    // The mixer runs on its own thread; wait (bounded) for it to finish the clip.
    for (int i = 0; i < 2000 && !sys.Voices().empty(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      other.Frame(0.001f);
    }
    EXPECT_TRUE(sys.Voices().empty());
  }
  // Makes the fixture's world the current one again after the local worlds have gone.
  world.MakeCurrent();
  EXPECT_FALSE(log.Contains("", LogLevel::Error));
}

TEST_F(Device, DisablingSilencesLaterPlays) {
  AudioSystem::DisableDevice();
  Sys().PlayAtPoint(clip, {0, 0, 0});
  ASSERT_EQ(Sys().Voices().size(), 1u);
  EXPECT_EQ(Sys().History().size(), 1u);
  // The play still gets a voice and a history entry, but no OpenAL source stands behind it.
  EXPECT_EQ(Sys().Voices()[0].alSource, 0u);
}

}  // namespace
