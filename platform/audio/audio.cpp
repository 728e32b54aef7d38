/*
 * Plays sounds through an exchangeable backend and keeps a record of each request, so the game
 * behaves alike with or without sound output. Audio owns the backend, the mutes and the holds;
 * AudioSource is the component that asks it to play and remembers the handle of its latest sound.
 * Handles from 0 up belong to the backend, -1 means nothing to follow, and those from -2 down
 * stand for loops started without a backend. Volumes are kept as asked, so a mute can be undone
 * while a sound plays.
 */
#include "platform/audio/audio.h"

#include <algorithm>

namespace rt {

namespace {
float clamp01(float v) { return v < 0 ? 0.f : (v > 1 ? 1.f : v); }
}  // namespace

// ------------------------------------------------------------------ Audio

Audio::Audio(World& world) : world_(world) {}
Audio::~Audio() = default;

void Audio::setBackend(std::unique_ptr<AudioBackend> backend) {
  backend_ = std::move(backend);
  live_.clear();
  // Voices set before there was a backend are loaded now; setVoices loads them itself when one is
  // present, so the two calls may come in either order.
  if (backend_ && !voiceFolder_.empty()) backend_->loadVoices(voiceFolder_);
  if (backend_ && suspended_) backend_->pauseAll(true);
  // Handles of the old backend (or of silent loops) mean nothing now.
  silentLoops_.clear();
  warnedClips_.clear();
}

void Audio::setVoices(const std::string& language, const std::string& folder,
                      std::map<std::string, std::string> lines, std::map<std::string, double> seconds) {
  voiceLanguage_ = language;
  voiceFolder_ = folder;
  voiceLines_ = std::move(lines);
  clipSeconds_ = std::move(seconds);
  if (backend_) {
    backend_->loadVoices(folder);
    warnedClips_.clear();
  }
}

void Audio::logVoice(const std::string& clip) {
  auto it = voiceLines_.find(clip);
  if (it == voiceLines_.end()) return;
  world_.log().info("voice: " + clip + " speaks " + voiceLanguage_ + "/" + it->second);
}

// insert() reports true only for a new name, so each missing clip is warned about once until the
// backend or the voices change.
void Audio::checkClip(const std::string& clip) {
  if (!backend_ || backend_->hasClip(clip)) return;
  if (warnedClips_.insert(clip).second)
    world_.log().warning("sound clip '" + clip + "' is not loaded: it stays silent");
}

int Audio::play(const std::string& clip, const std::string& source, float volume, float pitch,
                bool loop, bool music) {
  volume = clamp01(volume);
  // Recorded before the backend is consulted, with the clamped volume and regardless of mutes: a
  // request at 1.5 is noted as 1.
  records_.push({world_.clock().time(), clip, source, volume, loop, AudioRecord::Play});
  logVoice(clip);
  const Live live{volume, music};
  if (backend_) {
    checkClip(clip);
    const int handle = backend_->play(clip, heard(live), pitch, loop);
    if (handle >= 0) {
      // Sounds that ended on their own are forgotten now and then.
      if (live_.size() >= 64)
        std::erase_if(live_, [this](const auto& e) { return !backend_->isPlaying(e.first); });
      live_[handle] = live;
      // Pausing again covers the sound just started, which must not be heard during a hold.
      if (suspended_) backend_->pauseAll(true);
    }
    return handle;
  }
  if (!loop) return -1;  // silent and over at once
  // A silent loop counts as playing until it is stopped, as a real one would.
  const int handle = nextSilent_--;
  silentLoops_.push_back(handle);
  return handle;
}

// Returns no handle, so the sound cannot be stopped or changed later. While effects are muted or a
// hold is active it is therefore skipped entirely, though still recorded, whereas play() starts
// its sound anyway.
void Audio::playOneShot(const std::string& clip, const std::string& source, float volume,
                        float pitch) {
  volume = clamp01(volume);
  records_.push({world_.clock().time(), clip, source, volume, false, AudioRecord::OneShot});
  logVoice(clip);
  if (!backend_ || effectsMuted_ || suspended_) return;
  checkClip(clip);
  backend_->play(clip, volume, pitch, false);
}

void Audio::stop(int handle, const std::string& clip, const std::string& source) {
  records_.push({world_.clock().time(), clip, source, 0.f, false, AudioRecord::Stop});
  if (handle >= 0) {
    forget(handle);
    if (backend_) backend_->stop(handle);
  } else if (handle <= -2) {
    silentLoops_.erase(std::remove(silentLoops_.begin(), silentLoops_.end(), handle),
                       silentLoops_.end());
  }
}

bool Audio::isPlaying(int handle) const {
  if (handle >= 0) return backend_ && backend_->isPlaying(handle);
  if (handle <= -2)
    return std::find(silentLoops_.begin(), silentLoops_.end(), handle) != silentLoops_.end();
  return false;
}

// Silent loops and -1 are ignored. A handle no longer in live_ gets the plain clamped volume,
// since whether it was music is not known.
void Audio::setVolume(int handle, float volume) {
  if (handle < 0 || !backend_) return;
  auto it = live_.find(handle);
  if (it == live_.end()) {
    backend_->setVolume(handle, clamp01(volume));
    return;
  }
  it->second.volume = clamp01(volume);
  backend_->setVolume(handle, heard(it->second));
}

// Ended sounds are dropped first, so only those still playing are given a new volume.
void Audio::setMusicMuted(bool muted) {
  musicMuted_ = muted;
  if (!backend_) return;
  std::erase_if(live_, [this](const auto& e) { return !backend_->isPlaying(e.first); });
  for (const auto& [handle, live] : live_)
    if (live.music) backend_->setVolume(handle, heard(live));
}

// One-shots are not in live_, so one already sounding keeps its volume.
void Audio::setEffectsMuted(bool muted) {
  effectsMuted_ = muted;
  if (!backend_) return;
  std::erase_if(live_, [this](const auto& e) { return !backend_->isPlaying(e.first); });
  for (const auto& [handle, live] : live_)
    if (!live.music) backend_->setVolume(handle, heard(live));
}

// Holds are counted by reason, not by call. After hold("a"), hold("a") and hold("b"), sound
// resumes once "a" and "b" have each been released once.
void Audio::hold(const std::string& reason) {
  if (!heldBy(reason)) holds_.push_back(reason);
  if (suspended_) return;
  suspended_ = true;
  if (backend_) backend_->pauseAll(true);
}

void Audio::release(const std::string& reason) {
  std::erase(holds_, reason);
  // Releasing an unknown reason, or one of several, changes nothing audible.
  if (!suspended_ || !holds_.empty()) return;
  suspended_ = false;
  if (backend_) backend_->pauseAll(false);
}

bool Audio::heldBy(const std::string& reason) const {
  return std::find(holds_.begin(), holds_.end(), reason) != holds_.end();
}

// ------------------------------------------------------------ AudioSource

RT_TYPE_BEGIN(AudioSource)
  RT_METHOD(play)
  RT_METHOD(stop)
  RT_FIELD(clip)
  RT_FIELD(loop)
  RT_FIELD(autoplay)
  RT_FIELD(volume)
  RT_FIELD(pitch)
  RT_FIELD(music)
RT_TYPE_END

void AudioSource::play() {
  // An object on its way out (a duplicate manager's music) stays silent.
  if (clip.empty() || object().isDestroyPending()) return;
  Audio& audio = world().system<Audio>();
  // Playing again restarts the clip from its beginning.
  if (handle_ != -1 && audio.isPlaying(handle_)) audio.stop(handle_, clip.name, object().name());
  // Without a backend a sound that does not loop gives -1, so isPlaying() is false straight away.
  handle_ = audio.play(clip.name, object().name(), volume, pitch, loop, music);
}

void AudioSource::stop() {
  world().system<Audio>().stop(handle_, clip.name, object().name());
  handle_ = -1;
}

bool AudioSource::isPlaying() const {
  return handle_ != -1 && world().system<Audio>().isPlaying(handle_);
}

// The value is stored as given, for the next play() and for one-shots; Audio clamps it when it is
// used.
void AudioSource::setVolume(float v) {
  volume = v;
  if (handle_ != -1) world().system<Audio>().setVolume(handle_, v);
}

void AudioSource::playOneShot(const ClipRef& c, float volumeScale) {
  if (c.empty()) return;
  // The scale multiplies the source's own volume before Audio clamps: 0.5 and 0.5 give 0.25, while
  // 0.8 and 2 give 1.
  world().system<Audio>().playOneShot(c.name, object().name(), volume * volumeScale, pitch);
}

void AudioSource::prepare() {
  if (autoplay) play();
}

void AudioSource::beforeFree() {
  // A destroyed source falls silent (its loop would otherwise play on).
  Audio* audio = world().findSystem<Audio>();
  // Only a sound still playing is stopped, so one that ended by itself leaves no Stop record.
  // Audio is looked up with a null check here, unlike in the other methods.
  if (audio && handle_ != -1 && audio->isPlaying(handle_)) stop();
  handle_ = -1;
}

}  // namespace rt
