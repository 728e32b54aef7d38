// Audio sources and clips. A backend plays them through SDL_mixer; with no
// audio device (or headless) the same calls are recorded instead, so the
// game runs silent and scenario scripts can check what would be heard.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/log/history.h"
#include "platform/scene/scene.h"
#include "platform/scene/type_builder.h"
#include "platform/scene/world.h"

namespace rt {

// What a source or one-shot did, for headless checks.
struct AudioRecord {
  double time;
  std::string clip;
  std::string source;  // the source object's name
  float volume;
  bool loop;
  enum Kind { Play, OneShot, Stop } kind;
};

class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  // Plays a clip on a channel; returns a handle (negative: not playing).
  virtual int play(const std::string& clip, float volume, float pitch, bool loop) = 0;
  virtual void stop(int handle) = 0;
  virtual bool isPlaying(int handle) const = 0;
  virtual void setVolume(int handle, float volume) = 0;
  virtual bool hasClip(const std::string& clip) const = 0;
  // Loads the spoken clips again from another folder (the lines of
  // another language): each clip of the list that speaks a line takes the
  // line's file there. A line missing there stays silent (one warning).
  virtual void loadVoices(const std::string& folder) { (void)folder; }
  // Holds every sound where it is (true) or lets them all go on (false).
  virtual void pauseAll(bool paused) { (void)paused; }
};

// Opens the default audio device (SDL_mixer) and loads or synthesises the
// clips of `soundsDir`/sounds.json (format in docs/sounds.md), the theme
// sounds from `themeDir` (empty: <soundsDir>/freedesktop) and the spoken
// lines from `voiceDir`, one language's folder (empty: none until
// loadVoices names one, as Audio::setVoices does); a clip that
// cannot be loaded stays silent with one warning. Returns null, after
// exactly one warning in the log, when no device can be opened: the game
// then runs silent.
std::unique_ptr<AudioBackend> openAudioDevice(const std::string& soundsDir, Log& log,
                                              const std::string& themeDir = "",
                                              const std::string& voiceDir = "");
// Starts loading SDL_mixer and the codec libraries it brings on a thread,
// so that openAudioDevice, later, finds them loaded; nothing where no sound
// device is likely (no driver asked for, no sound server, no card).
void openSoundLibraryAhead();
// How long each spoken clip of `soundsDir`'s list lasts, in seconds, read
// from the Ogg Vorbis (or WAV) files the build made in `voiceDir` (one
// language's folder); a clip whose file is missing or unreadable is left
// out. Needs no device, so a headless run knows the same lengths.
std::map<std::string, double> spokenClipSeconds(const std::string& soundsDir,
                                                const std::string& voiceDir);
// The clip names that `soundsDir` provides (for template checks).
std::set<std::string> clipNames(const std::string& soundsDir);
// The spoken clips of `soundsDir`'s list: clip name -> the line it speaks.
std::map<std::string, std::string> voiceLines(const std::string& soundsDir);

// The world's audio: the backend, the clip list and the record of plays.
class Audio : public WorldSystem {
 public:
  explicit Audio(World& world);
  ~Audio() override;
  void setBackend(std::unique_ptr<AudioBackend> backend);  // null: record only
  AudioBackend* backend() const { return backend_.get(); }
  // Starts a clip for a source; returns a handle for stop and isPlaying
  // (-1: nothing is playing). Recorded as Play.
  // `music` marks the background music, which has its own switch.
  int play(const std::string& clip, const std::string& source, float volume, float pitch, bool loop,
           bool music = false);
  // Plays a clip once on a free channel, mixed over everything else; nobody
  // can stop it. Recorded as OneShot.
  void playOneShot(const std::string& clip, const std::string& source, float volume, float pitch);
  // Recorded as Stop whether or not the handle still plays.
  void stop(int handle, const std::string& clip, const std::string& source);
  bool isPlaying(int handle) const;
  void setVolume(int handle, float volume);
  // How long clips last, as far as they are known (spokenClipSeconds), so
  // that a screen can wait for a line whether or not a device plays it.
  void setClipSeconds(std::map<std::string, double> seconds) { clipSeconds_ = std::move(seconds); }
  // The spoken lines come from one language's clips: `lines` names the
  // line each spoken clip speaks, `seconds` how long each lasts in that
  // language, `folder` where its files are (for the device). Each play of
  // a spoken clip is logged with the language and line it speaks.
  void setVoices(const std::string& language, const std::string& folder, std::map<std::string, std::string> lines,
                 std::map<std::string, double> seconds);
  const std::string& voiceLanguage() const { return voiceLanguage_; }
  // 0 for a clip of unknown length.
  double clipSeconds(const std::string& clip) const {
    auto it = clipSeconds_.find(clip);
    return it == clipSeconds_.end() ? 0 : it->second;
  }
  // The newest kRecordsKept plays, one-shots and stops.
  static constexpr std::size_t kRecordsKept = 2000;
  const History<AudioRecord>& records() const { return records_; }
  // The listener's pause flag (ad SDKs clear it when they hand back).
  void setPaused(bool p) { paused_ = p; }
  bool paused() const { return paused_; }

  // The player's switches: muted music plays on silently (so it comes
  // back where it is when switched on); muted sounds are not played.
  void setMusicMuted(bool muted);
  void setEffectsMuted(bool muted);
  bool musicMuted() const { return musicMuted_; }
  bool effectsMuted() const { return effectsMuted_; }
  // Every sound stands still while any reason holds it (the window lost
  // the focus, a full-screen ad covers the game) and goes on where it was
  // once the last hold is released. Each reason is named, like the clock's
  // holds, so that whoever holds the sounds releases only its own hold.
  // Nothing new is heard while suspended.
  void hold(const std::string& reason);
  void release(const std::string& reason);
  bool heldBy(const std::string& reason) const;
  // The hold of being away (the window lost the focus).
  void setSuspended(bool suspended) { suspended ? hold(kAway) : release(kAway); }
  bool suspended() const { return suspended_; }
  static constexpr const char* kAway = "away";

 private:
  struct Live {
    float volume;
    bool music;
  };
  float heard(const Live& l) const { return (l.music ? musicMuted_ : effectsMuted_) ? 0.f : l.volume; }
  void forget(int handle) { live_.erase(handle); }

  World& world_;
  bool paused_ = false;
  bool musicMuted_ = false, effectsMuted_ = false, suspended_ = false;
  std::vector<std::string> holds_;
  // Sources started by play() (not one-shots), with the volume asked for.
  std::map<int, Live> live_;
  std::unique_ptr<AudioBackend> backend_;
  std::map<std::string, double> clipSeconds_;
  std::string voiceLanguage_, voiceFolder_;
  std::map<std::string, std::string> voiceLines_;
  void logVoice(const std::string& clip);
  History<AudioRecord> records_{kRecordsKept};
  // Clips the backend lacks, warned about once each.
  std::set<std::string> warnedClips_;
  void checkClip(const std::string& clip);
  // Without a backend a looping play counts as playing until stopped.
  std::vector<int> silentLoops_;
  int nextSilent_ = -2;
};

class AudioSource : public Component {
  RT_COMPONENT(AudioSource)
 public:
  ClipRef clip;
  bool loop = false;
  bool autoplay = false;
  float volume = 1;
  float pitch = 1;  // kept for dumps; the SDL_mixer backend does not apply it
  bool music = false;  // the background music: the music switch, not the sound switch, mutes it

  void play();
  void stop();
  bool isPlaying() const;
  void setVolume(float v);
  void setPitch(float p) { pitch = p; }
  // Plays a clip once, mixed over whatever plays, at volume x volumeScale.
  void playOneShot(const ClipRef& c, float volumeScale = 1);

  void prepare() override;
  void beforeFree() override;

 private:
  int handle_ = -1;
};

}  // namespace rt
