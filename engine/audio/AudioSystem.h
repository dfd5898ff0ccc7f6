#pragma once
// The audio module: plays clips through OpenAL Soft with a fixed pool of
// voices, keeps the listener on the running AudioListener and each voice on
// its source's object, and records every play. Without a device (none
// present, it failed to open, or disabled for headless runs) every call still
// works and records; nothing is heard.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Math.h"
#include "engine/core/World.h"

namespace eng {

class AudioSource;
class AudioListener;

/// One play request as it was made.
struct AudioPlay {
  std::string clip;  ///< the clip's name
  Vec3 position;     ///< world metres: the point, or the source's object position at play time
  float pitch;       ///< playback speed factor at play time (1 for point sounds)
  double gameTime;   ///< the world's game seconds at play time
  bool atPoint;      ///< true for PlayAtPoint, false for AudioSource::PlayOneShot
};

/// A voice sounding now, as the last frame left it (tests and debugging read it).
struct AudioVoice {
  std::string clip;           ///< the clip's name
  const AudioSource* source;  ///< null for a point sound
  float pitch;                ///< current playback speed factor
  float gain;                 ///< current linear gain before muting
  Vec3 position;              ///< world metres
  unsigned alSource;          ///< the OpenAL source it sounds on; 0 when silent (no device)
};

/// The audio module. Install it with Of; it lives as long as its world.
class AudioSystem : public FrameModule {
 public:
  /// Voices sounding at once; a play beyond this steals the oldest voice.
  static constexpr int kMaxVoices = 32;
  /// Plays kept in History.
  static constexpr size_t kHistoryLimit = 4096;

  /// Use Of instead: one system per world.
  explicit AudioSystem(World& world);
  /// Frees its OpenAL sources and buffers; the device closes with the last system.
  ~AudioSystem() override;
  AudioSystem(const AudioSystem&) = delete;
  AudioSystem& operator=(const AudioSystem&) = delete;

  /// The world's audio system, installed on first use. Any caller.
  static AudioSystem& Of(World& world);

  /// A one-shot sound at a world point (metres), attached to no object.
  /// `volume` is a linear gain (non-finite or negative: silent). Null clip: nothing.
  void PlayAtPoint(const ClipRef& clip, Vec3 point, float volume = 1.0f);
  /// Every play made in this world so far, oldest first; only the latest
  /// kHistoryLimit are kept.
  const std::vector<AudioPlay>& History() const { return history_; }
  /// Forgets every recorded play (tests, between cases).
  void ClearHistory() { history_.clear(); }
  /// Silences everything (e.g. the window lost focus); voices keep running.
  void SetMuted(bool muted);
  /// True while SetMuted(true) holds.
  bool Muted() const { return muted_; }
  /// The player's volume for everything heard (effects and music alike), a
  /// linear gain on the listener: clamped to [0, 1], non-finite ignored.
  /// Independent of SetMuted, which silences on top of it. Main thread.
  void SetMasterVolume(float volume);
  float MasterVolume() const { return masterVolume_; }
  /// The listener's gain as the device gets it: 0 while muted, else the master volume.
  float ListenerGain() const { return muted_ ? 0.0f : masterVolume_; }
  /// True when this system plays through an open OpenAL device.
  bool DeviceOpen() const { return device_; }
  /// Opens the device now (e.g. while loading) so the first sound does not
  /// wait for it. Returns DeviceOpen(). Called by the first play otherwise.
  bool OpenDevice();
  /// The voices sounding now, oldest first.
  std::vector<AudioVoice> Voices() const;
  /// Where sound is heard from (world metres), as the last frame placed it.
  Vec3 ListenerPosition() const { return listenerPosition_; }

  /// Headless runs: call before the first sound so no device is ever opened.
  /// Plays made after it are silent even if a device is already open.
  static void DisableDevice();
  /// Undoes DisableDevice (for tests that cover both paths in one process).
  static void EnableDevice();

  /// World hook, after the frame: updates listener, voice positions, pitches and gains; reaps finished voices.
  void EndFrame(World& world) override;

 private:
  friend class AudioSource;
  friend class AudioListener;

  struct Voice {
    bool active = false;
    const AudioSource* source = nullptr;  // null: a point sound
    ClipRef clip;                          // held while sounding so its buffer stays valid
    float volume = 1;                      // the play's volume (scale for sources)
    Vec3 point{0};
    float pitch = 1;
    float gain = 1;
    double elapsed = 0;  // clip seconds played; drives the end of device-less voices
    uint64_t serial = 0;
    unsigned alSource = 0;  // kept by the slot for reuse
    bool onDevice = false;  // started on alSource; the device says when it ends
  };
  struct CachedBuffer {
    std::weak_ptr<const AudioClip> clip;  // detects a new clip at a reused address
    unsigned buffer = 0;
  };

  void Start(const AudioSource* source, const ClipRef& clip, float volume, Vec3 position, float pitch, bool atPoint);
  void StopSource(const AudioSource* source);
  bool IsPlaying(const AudioSource* source) const;
  bool Sounding(const Voice& v) const;
  void Release(Voice& v);
  void Refresh(Voice& v);
  unsigned BufferFor(const ClipRef& clip);
  void PruneBuffers();
  void Register(AudioListener* listener);
  void Unregister(AudioListener* listener);
  void PlaceListener();
  void CheckErrors(const char* what);

  World* world_;
  std::vector<Voice> voices_;
  std::vector<AudioPlay> history_;
  std::vector<AudioListener*> listeners_;
  std::map<const AudioClip*, CachedBuffer> buffers_;
  uint64_t nextSerial_ = 1;
  Vec3 listenerPosition_{0};
  size_t pruneAt_ = 256;
  bool device_ = false;
  bool muted_ = false;
  float masterVolume_ = 1;
  int errorLines_ = 0;
};

}  // namespace eng
