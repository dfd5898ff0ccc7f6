#include "engine/audio/AudioSystem.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"

namespace eng {
namespace {

bool g_disabled = false;

// Attenuation tuned for a sniper's distances: full level within 10 m, about
// -16 dB at 100 m, so far-off targets stay audible.
constexpr float kReferenceDistance = 10.0f;
constexpr float kRolloff = 0.6f;

// One device and context for the process, shared by every world's system;
// closed when the last system holding it goes. A failure is remembered so the
// warning is written once and no later play waits on another attempt.
struct SharedDevice {
  ALCdevice* device = nullptr;
  ALCcontext* context = nullptr;
  int users = 0;
  bool failed = false;

  bool Acquire() {
    if (failed) return false;
    if (!device) {
      // OpenAL Soft's own error lines would repeat our one warning; a user's setting wins.
      setenv("ALSOFT_LOGLEVEL", "0", 0);
      device = alcOpenDevice(nullptr);
      context = device ? alcCreateContext(device, nullptr) : nullptr;
      if (!context || !alcMakeContextCurrent(context)) {
        if (context) alcDestroyContext(context);
        if (device) alcCloseDevice(device);
        device = nullptr;
        context = nullptr;
        failed = true;
        Log::Warning("no audio device: playing silently");
        return false;
      }
      alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    }
    ++users;
    return true;
  }
  // The context is detached before it is destroyed, and destroyed before its device closes.
  // Because device is reset to null, a later Acquire opens a new one.
  void Release() {
    if (--users > 0 || !device) return;
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    alcCloseDevice(device);
    device = nullptr;
    context = nullptr;
  }
};

SharedDevice& Shared() {
  static SharedDevice d;
  return d;
}

// The engine's axes are left-handed (z forward); OpenAL's are right-handed
// (-z forward). Mirroring z keeps +x on the listener's right.
void SetAl(ALuint source, ALenum param, Vec3 v) { alSource3f(source, param, v.x, v.y, -v.z); }

// OpenAL rejects negative gains, so those and non-finite values become silence.
float SafeGain(float g) { return std::isfinite(g) && g > 0 ? g : 0.0f; }

}  // namespace

AudioSystem::AudioSystem(World& world) : world_(&world), voices_(kMaxVoices) {}

// Order matters: each voice lets go of its buffer, then sources are deleted, then buffers, since
// OpenAL will not delete a buffer still attached to a source. The shared device goes last because
// all of these calls need its context. Listeners that outlive the system have their pointer
// cleared so that they do not call back into it.
AudioSystem::~AudioSystem() {
  for (Voice& v : voices_) {
    Release(v);
    if (device_ && v.alSource) alDeleteSources(1, &v.alSource);
  }
  if (device_) {
    for (auto& [clip, cached] : buffers_) alDeleteBuffers(1, &cached.buffer);
    CheckErrors("shutdown");
    Shared().Release();
  }
  for (AudioListener* l : listeners_) l->system_ = nullptr;
}

AudioSystem& AudioSystem::Of(World& world) {
  if (auto* m = world.GetModule<AudioSystem>()) return *m;
  return world.AddModule(std::make_unique<AudioSystem>(world));
}

void AudioSystem::DisableDevice() { g_disabled = true; }
void AudioSystem::EnableDevice() { g_disabled = false; }

// Opened on the first audible play rather than at construction. Once held, the device stays held
// after DisableDevice; Start tests g_disabled itself, so new sounds go silent while those already
// on the device play on.
bool AudioSystem::OpenDevice() {
  if (!device_ && !g_disabled) device_ = Shared().Acquire();
  return device_;
}

void AudioSystem::PlayAtPoint(const ClipRef& clip, Vec3 point, float volume) {
  Start(nullptr, clip, volume, point, 1.0f, true);
}

void AudioSystem::Start(const AudioSource* source, const ClipRef& clip, float volume, Vec3 position, float pitch,
                        bool atPoint) {
  if (!clip) return;
  if (!IsFinite(position)) {
    static bool warned = false;
    if (!warned) Log::Warning("sound '" + clip->name + "' played at a non-finite position; using the origin");
    warned = true;
    position = Vec3(0);
  }
  // Drops the oldest eighth in one go, so the costly shift of the whole history is not repeated
  // for each new sound.
  if (history_.size() >= kHistoryLimit) history_.erase(history_.begin(), history_.begin() + kHistoryLimit / 8);
  history_.push_back({clip->name, position, pitch, world_->GetClock().time, atPoint});
  if (clip->samples.empty() || clip->sampleRate <= 0) return;  // recorded, but nothing to hear

  // A free slot, else the oldest voice gives way.
  Voice* slot = nullptr;
  for (Voice& v : voices_)
    if (!v.active) {
      slot = &v;
      break;
    }
  // Serials only grow, so the lowest one belongs to the voice started longest ago. It is cut off
  // even if it is still sounding.
  if (!slot)
    slot = &*std::min_element(voices_.begin(), voices_.end(),
                              [](const Voice& a, const Voice& b) { return a.serial < b.serial; });
  Voice& v = *slot;
  Release(v);
  v.active = true;
  v.source = source;
  v.clip = clip;
  v.volume = SafeGain(volume);
  v.point = position;
  v.pitch = pitch;
  v.elapsed = 0;
  v.serial = nextSerial_++;

  if (!g_disabled && OpenDevice()) {
    ALuint buffer = BufferFor(clip);
    // OpenAL sources are made the first time a slot needs one and then kept for reuse. If none can
    // be made, the id stays 0 and the voice runs silently on its own clock.
    if (buffer && !v.alSource) {
      alGenSources(1, &v.alSource);
      if (alGetError() != AL_NO_ERROR) v.alSource = 0;
      if (v.alSource) {
        alSourcef(v.alSource, AL_REFERENCE_DISTANCE, kReferenceDistance);
        alSourcef(v.alSource, AL_ROLLOFF_FACTOR, kRolloff);
      }
    }
    if (buffer && v.alSource) {
      alSourcei(v.alSource, AL_BUFFER, static_cast<ALint>(buffer));
      v.onDevice = true;
      // Pitch, gain and position are set before playback starts, so the first samples do not use
      // values left from the slot's previous sound.
      Refresh(v);
      alSourcePlay(v.alSource);
    }
    CheckErrors("play");
  }
  // A silent voice still needs its gain, pitch and position worked out, because Voices reports
  // them.
  if (!v.onDevice) Refresh(v);
}

// A voice with a source follows it: a source volume of 0.5 and a play scale of 0.8 give a gain of
// 0.4, recomputed on each call. A voice without one keeps the gain, pitch and point it started
// with. A non-finite source position leaves the last good point in place.
void AudioSystem::Refresh(Voice& v) {
  bool spatial = true;
  if (v.source) {
    v.pitch = v.source->EffectivePitch();
    v.gain = SafeGain(v.source->volume) * v.volume;
    spatial = v.source->spatial;
    Vec3 p = v.source->Owner().Position();
    if (IsFinite(p)) v.point = p;
  } else {
    v.gain = v.volume;
  }
  if (!v.onDevice) return;
  alSourcef(v.alSource, AL_PITCH, v.pitch);
  alSourcef(v.alSource, AL_GAIN, v.gain);
  // A non-spatial voice sits on the listener, so it is neither panned nor attenuated.
  alSourcei(v.alSource, AL_SOURCE_RELATIVE, spatial ? AL_FALSE : AL_TRUE);
  SetAl(v.alSource, AL_POSITION, spatial ? v.point : Vec3(0));
}

bool AudioSystem::Sounding(const Voice& v) const {
  if (!v.active) return false;
  // Elapsed time is already scaled by pitch, so a 1 s clip at pitch 2 ends after 0.5 s of wall
  // time.
  if (!v.onDevice) return v.elapsed < v.clip->Length();
  ALint state = AL_STOPPED;
  alGetSourcei(v.alSource, AL_SOURCE_STATE, &state);
  return state == AL_PLAYING || state == AL_INITIAL;
}

void AudioSystem::Release(Voice& v) {
  if (v.onDevice) {
    alSourceStop(v.alSource);
    // Detaching the buffer lets it be deleted later; the OpenAL source itself stays with the slot.
    alSourcei(v.alSource, AL_BUFFER, 0);
  }
  v.onDevice = false;
  v.active = false;
  v.source = nullptr;
  v.clip.reset();
}

void AudioSystem::StopSource(const AudioSource* source) {
  for (Voice& v : voices_)
    if (v.active && v.source == source) Release(v);
}

bool AudioSystem::IsPlaying(const AudioSource* source) const {
  for (const Voice& v : voices_)
    if (v.source == source && Sounding(v)) return true;
  return false;
}

// The cache is keyed by clip address and holds the clip weakly, so it does not keep clips alive.
// An address alone cannot prove it is the same clip, hence the expiry test. A return of 0 means
// the clip could not be uploaded, and the caller plays it silently.
ALuint AudioSystem::BufferFor(const ClipRef& clip) {
  auto it = buffers_.find(clip.get());
  if (it != buffers_.end()) {
    if (!it->second.clip.expired()) return it->second.buffer;
    // The clip this buffer held is gone (no voice holds it), and a new clip took its address.
    alDeleteBuffers(1, &it->second.buffer);
    buffers_.erase(it);
  }
  ALuint buffer = 0;
  alGenBuffers(1, &buffer);
  alBufferData(buffer, AL_FORMAT_MONO16, clip->samples.data(),
               static_cast<ALsizei>(clip->samples.size() * sizeof(int16_t)), clip->sampleRate);
  if (ALenum e = alGetError(); e != AL_NO_ERROR) {
    if (errorLines_++ < 5) Log::Error("OpenAL could not take clip '" + clip->name + "'; playing it silently");
    alDeleteBuffers(1, &buffer);
    // Clears any error the delete raised, so that it is not blamed on a later call.
    alGetError();
    return 0;
  }
  buffers_[clip.get()] = {clip, buffer};
  if (buffers_.size() >= pruneAt_) PruneBuffers();
  return buffer;
}

void AudioSystem::PruneBuffers() {
  // Clips made at run time come and go; drop the buffers of those freed.
  for (auto it = buffers_.begin(); it != buffers_.end();)
    if (it->second.clip.expired()) {
      alDeleteBuffers(1, &it->second.buffer);
      it = buffers_.erase(it);
    } else {
      ++it;
    }
  // Doubling keeps scans rare as the cache grows: 300 survivors set the next scan at 600, while 50
  // set it at 256.
  pruneAt_ = std::max<size_t>(256, buffers_.size() * 2);
}

void AudioSystem::Register(AudioListener* listener) {
  // Kept in the order of enabling, without duplicates; PlaceListener uses the front entry.
  if (std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end()) listeners_.push_back(listener);
}

void AudioSystem::Unregister(AudioListener* listener) { std::erase(listeners_, listener); }

void AudioSystem::PlaceListener() {
  Vec3 forward = kForward, up = kUp;
  if (!listeners_.empty()) {
    const Object& o = listeners_.front()->Owner();
    Vec3 p = o.Position();
    if (IsFinite(p)) listenerPosition_ = p;
    forward = o.Forward();
    up = o.Up();
    if (!IsFinite(forward) || !IsFinite(up)) forward = kForward, up = kUp;
  }
  if (!device_) return;
  alListener3f(AL_POSITION, listenerPosition_.x, listenerPosition_.y, -listenerPosition_.z);
  ALfloat orientation[6] = {forward.x, forward.y, -forward.z, up.x, up.y, -up.z};
  if (!listeners_.empty()) alListenerfv(AL_ORIENTATION, orientation);
  alListenerf(AL_GAIN, ListenerGain());
}

void AudioSystem::SetMuted(bool muted) {
  muted_ = muted;
  if (device_) alListenerf(AL_GAIN, ListenerGain());
}

void AudioSystem::SetMasterVolume(float volume) {
  if (!std::isfinite(volume)) return;
  masterVolume_ = std::clamp(volume, 0.0f, 1.0f);
  if (device_) alListenerf(AL_GAIN, ListenerGain());
}

void AudioSystem::EndFrame(World& world) {
  // Sound runs on wall time: the time scale reaches it only through pitch.
  float dt = world.GetClock().unscaledDeltaTime;
  PlaceListener();
  for (Voice& v : voices_) {
    if (!v.active) continue;
    // Only silent voices are timed here; OpenAL tracks the progress of the others.
    if (!v.onDevice) v.elapsed += static_cast<double>(dt) * v.pitch;
    if (Sounding(v))
      Refresh(v);
    else
      Release(v);
  }
  CheckErrors("frame update");
}

std::vector<AudioVoice> AudioSystem::Voices() const {
  std::vector<const Voice*> live;
  for (const Voice& v : voices_)
    if (Sounding(v)) live.push_back(&v);
  // Slots are reused in no particular order, so sorting by serial lists the voices from oldest to
  // newest.
  std::sort(live.begin(), live.end(), [](const Voice* a, const Voice* b) { return a->serial < b->serial; });
  std::vector<AudioVoice> out;
  for (const Voice* v : live) out.push_back({v->clip->name, v->source, v->pitch, v->gain, v->point, v->onDevice ? v->alSource : 0u});
  return out;
}

void AudioSystem::CheckErrors(const char* what) {
  if (!device_) return;
  // Reading the error also clears it, so this happens even once the log limit is reached.
  ALenum e = alGetError();
  if (e == AL_NO_ERROR || errorLines_ >= 5) return;  // a broken device should not flood the log
  ++errorLines_;
  char code[16];
  std::snprintf(code, sizeof code, "0x%x", static_cast<unsigned>(e));
  Log::Error(std::string("OpenAL error ") + code + " during " + what);
}

// ---- listener ---------------------------------------------------------------

AudioListener::~AudioListener() {
  if (system_) system_->Unregister(this);
}

void AudioListener::OnEnabled() {
  system_ = &AudioSystem::Of(GetWorld());
  system_->Register(this);
}

// Clearing the pointer leaves the destructor nothing to do; enabling again looks the system up
// afresh and joins at the back of the list.
void AudioListener::OnDisabled() {
  if (system_) system_->Unregister(this);
  system_ = nullptr;
}

}  // namespace eng
