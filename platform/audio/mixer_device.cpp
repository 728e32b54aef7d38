// The SDL_mixer backend: opens the default audio device, loads (or
// synthesises) the clips of the sounds folder on a thread of its own, and
// plays clips on mixer channels. Pitch is not applied: SDL_mixer has no
// per-channel rate change, so a source's pitch is kept for state dumps only.
#include <SDL.h>
#include <SDL_mixer.h>
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/audio/sound_list.h"
#include "platform/audio/synth.h"
#include "platform/threads/threads.h"

namespace rt {

namespace {

// SDL_mixer's calls. On the desktop the library is opened when a sound
// device is (never in a headless run): with it come the codec libraries it
// is built with (FluidSynth and what that needs, FLAC, Opus, MP3...), which
// take milliseconds to load at every start of the program.
struct Mixer {
  decltype(&::Mix_Init) Init;
  decltype(&::Mix_Quit) Quit;
  decltype(&::Mix_OpenAudioDevice) OpenAudioDevice;
  decltype(&::Mix_CloseAudio) CloseAudio;
  decltype(&::Mix_AllocateChannels) AllocateChannels;
  decltype(&::Mix_LoadWAV_RW) LoadWAV_RW;
  decltype(&::Mix_LoadWAV) LoadWAV;
  decltype(&::Mix_FreeChunk) FreeChunk;
  decltype(&::Mix_VolumeChunk) VolumeChunk;
  decltype(&::Mix_PlayChannel) PlayChannel;
  decltype(&::Mix_HaltChannel) HaltChannel;
  decltype(&::Mix_Pause) Pause;
  decltype(&::Mix_Resume) Resume;
  decltype(&::Mix_Playing) Playing;
  decltype(&::Mix_Volume) Volume;
};

// The calls, or nullptr with the reason when the library cannot be opened.
const Mixer* mixer(std::string& why) {
#ifdef __EMSCRIPTEN__
  (void)why;
  static const Mixer linked{&Mix_Init, &Mix_Quit, &Mix_OpenAudioDevice, &Mix_CloseAudio, &Mix_AllocateChannels,
                            &Mix_LoadWAV_RW, &Mix_LoadWAV, &Mix_FreeChunk, &Mix_VolumeChunk, &Mix_PlayChannel,
                            &Mix_HaltChannel, &Mix_Pause, &Mix_Resume, &Mix_Playing, &Mix_Volume};
  return &linked;
#else
  static std::string problem;
  static const Mixer* loaded = []() -> const Mixer* {
    static const char* const kLibrary = "libSDL2_mixer-2.0.so.0";
    void* lib = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
      const char* e = dlerror();
      problem = e ? e : std::string("cannot open ") + kLibrary;
      return nullptr;
    }
    static Mixer m;
    bool ok = true;
    auto get = [&](auto& fn, const char* name) {
      fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(lib, name));
      if (!fn && ok) problem = std::string(kLibrary) + " has no " + name;
      ok = ok && fn;
    };
    get(m.Init, "Mix_Init");
    get(m.Quit, "Mix_Quit");
    get(m.OpenAudioDevice, "Mix_OpenAudioDevice");
    get(m.CloseAudio, "Mix_CloseAudio");
    get(m.AllocateChannels, "Mix_AllocateChannels");
    get(m.LoadWAV_RW, "Mix_LoadWAV_RW");
    get(m.LoadWAV, "Mix_LoadWAV");
    get(m.FreeChunk, "Mix_FreeChunk");
    get(m.VolumeChunk, "Mix_VolumeChunk");
    get(m.PlayChannel, "Mix_PlayChannel");
    get(m.HaltChannel, "Mix_HaltChannel");
    get(m.Pause, "Mix_Pause");
    get(m.Resume, "Mix_Resume");
    get(m.Playing, "Mix_Playing");
    get(m.Volume, "Mix_Volume");
    // Kept loaded to the end of the program, as a linked library would be.
    return ok ? &m : nullptr;
  }();
  if (!loaded) why = problem;
  return loaded;
#endif
}

constexpr int kStartChannels = 32;
constexpr int kMaxChannels = 128;

// The clips are made (decoded or synthesised, some tens of milliseconds
// each for the longest) on a thread of their own, in the list's order,
// while the game starts and plays; a clip asked for before that thread
// reached it is made at once, one it is making is waited for. A clip that
// cannot be made is warned about once, on the game's thread. Spoken lines
// (each read in a few milliseconds, and heard once in a while) are made
// when played and let go once they have not been heard for a while.
class MixerBackend : public AudioBackend {
 public:
  // Makes a clip; spoken lines from `voiceFolder`.
  using Maker =
      std::function<Mix_Chunk*(const audio_detail::ClipSource&, const std::string& voiceFolder, std::string& why)>;

  MixerBackend(const Mixer& mix, Log& log) : mix_(mix), log_(log) {}
  ~MixerBackend() override {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    if (maker_.joinable()) maker_.join();
    mix_.HaltChannel(-1);
    for (Slot& s : slots_)
      if (s.chunk) mix_.FreeChunk(s.chunk);
    mix_.CloseAudio();
    mix_.Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  void allocate(int channels) {
    channels_ = mix_.AllocateChannels(channels);
    owners_.resize(static_cast<std::size_t>(channels_), -1);
    channelSlots_.resize(static_cast<std::size_t>(channels_), kNoSlot);
  }

  // Starts making the clips of `list` with `make`, on the clips' thread;
  // spoken lines come from `voiceFolder` (empty: none until loadVoices).
  void makeClips(std::vector<audio_detail::ClipSource> list, Maker make, std::string voiceFolder) {
    make_ = std::move(make);
    voiceFolder_ = std::move(voiceFolder);
    slots_.reserve(list.size());
    for (auto& c : list) {
      const auto [it, fresh] = index_.emplace(c.name, slots_.size());
      if (!fresh) continue;
      slots_.emplace_back();
      slots_.back().whenPlayed = c.kind == audio_detail::ClipSource::Voice;
      slots_.back().source = std::move(c);
    }
#ifdef __EMSCRIPTEN__
    // No threads in the browser: made now, while the page loads, as a
    // clip made when first played would stall that frame.
    makeInOrder();
#else
    // Without a thread of their own, each clip is made when first asked for.
    // SDL keeps an error text per thread that sets one (a clip that fails
    // does); this thread is not SDL's own, so it lets go of it itself.
    maker_ = startThread([this] {
      makeInOrder();
      SDL_TLSCleanup();
    });
#endif
  }

  int play(const std::string& clip, float volume, float pitch, bool loop) override {
    letGoOfUnheardLines();
    Mix_Chunk* chunk = chunkFor(clip);
    if (!chunk) return -1;
    int ch = freeChannel();
    if (ch < 0 && channels_ < kMaxChannels) {
      allocate(std::min(kMaxChannels, channels_ * 2));
      ch = freeChannel();
    }
    if (ch < 0) return -1;  // every channel busy: this sound is dropped
    mix_.Volume(ch, toMixer(volume));
    if (mix_.PlayChannel(ch, chunk, loop ? -1 : 0) < 0) return -1;
    // A handle names the channel and this use of it, so a stale handle
    // never stops or reports the next sound on the same channel.
    serial_ = (serial_ + 1) & 0x3FFFFF;
    const int handle = (serial_ << 8) | ch;
    owners_[static_cast<std::size_t>(ch)] = handle;
    if (const auto it = index_.find(clip); it != index_.end()) {
      slots_[it->second].lastPlayed = std::chrono::steady_clock::now();
      channelSlots_[static_cast<std::size_t>(ch)] = it->second;
    }
    return handle;
  }

  void stop(int handle) override {
    if (int ch = owned(handle); ch >= 0) {
      mix_.HaltChannel(ch);
      owners_[static_cast<std::size_t>(ch)] = -1;
    }
  }

  void pauseAll(bool paused) override {
    if (paused) mix_.Pause(-1);
    else mix_.Resume(-1);
  }

  bool isPlaying(int handle) const override {
    const int ch = owned(handle);
    return ch >= 0 && mix_.Playing(ch) != 0;
  }

  void setVolume(int handle, float volume) override {
    if (int ch = owned(handle); ch >= 0) mix_.Volume(ch, toMixer(volume));
  }

  bool hasClip(const std::string& clip) const override { return chunkFor(clip) != nullptr; }

  // Another language: its spoken lines from now on, each read when next
  // played (freeing a clip halts the channels that play it).
  void loadVoices(const std::string& folder) override {
    // A language's whole folder missing is said once, not once per line.
    // In the browser that is the usual start: the page fetches each
    // language's lines when it is first spoken, and loads them again then.
    std::error_code ec;
    const bool there = std::filesystem::is_directory(folder, ec);
    bool anyLine = false;
    {
      std::lock_guard lock(mutex_);
      voiceFolder_ = folder;
      voicesMissing_ = !there;
      for (std::size_t i = 0; i < slots_.size(); ++i) {
        Slot& s = slots_[i];
        if (!s.whenPlayed) continue;
        anyLine = true;
        if (s.state != Slot::Made) continue;
        if (s.chunk) mix_.FreeChunk(s.chunk);
        s.chunk = nullptr;
        s.why.clear();
        s.state = Slot::Waiting;
        for (std::size_t& owner : channelSlots_)
          if (owner == i) owner = kNoSlot;
      }
    }
    if (there || !anyLine) return;
#ifdef __EMSCRIPTEN__
    log_.info("the spoken lines wait for their pack: " + folder + " is not there yet");
#else
    log_.warning("the spoken lines stay silent: " + folder + " is missing");
#endif
  }

 private:
  struct Slot {
    audio_detail::ClipSource source;
    enum State { Waiting, Making, Made } state = Waiting;
    Mix_Chunk* chunk = nullptr;  // null once made: it failed
    std::string why;
    bool whenPlayed = false;  // a spoken line: made when played, not ahead
    std::chrono::steady_clock::time_point lastPlayed;
  };
  static constexpr std::size_t kNoSlot = static_cast<std::size_t>(-1);
  // A spoken line not heard for this long (and not playing) is let go.
  static constexpr std::chrono::seconds kLineKept{10};

  // Spoken lines made, not playing and not heard for kLineKept go; the
  // next play makes them again.
  void letGoOfUnheardLines() {
    const auto now = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < slots_.size(); ++i) {
      Slot& s = slots_[i];
      if (!s.whenPlayed || !s.chunk || now - s.lastPlayed < kLineKept) continue;
      bool playing = false;
      for (int ch = 0; ch < channels_ && !playing; ++ch)
        playing = channelSlots_[static_cast<std::size_t>(ch)] == i && mix_.Playing(ch);
      if (playing) continue;
      std::lock_guard lock(mutex_);
      mix_.FreeChunk(s.chunk);
      s.chunk = nullptr;
      s.state = Slot::Waiting;
      for (std::size_t& owner : channelSlots_)
        if (owner == i) owner = kNoSlot;
    }
  }

  // The clip, made now or waited for when it is not made yet; null when it
  // is not in the list or cannot be made. Warns of the clips that failed.
  Mix_Chunk* chunkFor(const std::string& name) const {
    const auto it = index_.find(name);
    Mix_Chunk* chunk = nullptr;
    // Spoken lines wait for their language's folder.
    if (it != index_.end() && !(slots_[it->second].whenPlayed && voiceFolder_.empty())) {
      Slot& s = slots_[it->second];
      std::unique_lock lock(mutex_);
      if (s.state == Slot::Waiting) makeLocked(s, lock);
      made_.wait(lock, [&] { return s.state == Slot::Made; });
      chunk = s.chunk;
    }
    reportFailures();
    return chunk;
  }

  // Makes one waiting clip, without the lock while it works.
  void makeLocked(Slot& s, std::unique_lock<std::mutex>& lock) const {
    s.state = Slot::Making;
    lock.unlock();
    std::string why;
    Mix_Chunk* chunk = make_(s.source, s.whenPlayed ? voiceFolder_ : std::string(), why);
    lock.lock();
    s.chunk = chunk;
    s.why = chunk ? std::string() : why;
    s.state = Slot::Made;
    // Lines of a missing folder were named once, by loadVoices.
    if (!chunk && !(s.whenPlayed && voicesMissing_)) failed_.push_back(&s);
    made_.notify_all();
  }

  void makeInOrder() {
    std::unique_lock lock(mutex_);
    for (Slot& s : slots_) {
      if (stop_) return;
      if (s.state == Slot::Waiting && !s.whenPlayed) makeLocked(s, lock);
    }
  }

  void reportFailures() const {
    std::vector<const Slot*> failed;
    {
      std::lock_guard lock(mutex_);
      failed.swap(failed_);
    }
    for (const Slot* s : failed) log_.warning("sound clip '" + s->source.name + "' stays silent: " + s->why);
  }

  static int toMixer(float v) {
    return static_cast<int>(std::clamp(v, 0.f, 1.f) * MIX_MAX_VOLUME + 0.5f);
  }
  int owned(int handle) const {
    if (handle < 0) return -1;
    const int ch = handle & 0xFF;
    if (ch >= channels_ || owners_[static_cast<std::size_t>(ch)] != handle) return -1;
    return ch;
  }
  int freeChannel() {
    for (int ch = 0; ch < channels_; ++ch)
      if (!mix_.Playing(ch)) return ch;
    return -1;
  }

  const Mixer& mix_;
  Log& log_;
  Maker make_;
  std::string voiceFolder_;  // the spoken lines' folder (the game's thread alone)
  bool voicesMissing_ = false;  // voiceFolder_ is not there (yet): its lines fail quietly
  // The clips in the list's order, found by name; the slots' fields are
  // read and written under mutex_ (the clips' thread makes them).
  mutable std::vector<Slot> slots_;
  std::map<std::string, std::size_t> index_;
  mutable std::mutex mutex_;
  mutable std::condition_variable made_;
  mutable std::vector<const Slot*> failed_;  // made and failed, not warned about yet
  bool stop_ = false;
  std::thread maker_;
  std::vector<int> owners_;
  std::vector<std::size_t> channelSlots_;  // the slot each channel last played
  int channels_ = 0;
  int serial_ = 0;
};

// A clip file named in sounds.json must stay inside the sounds folder.
bool safeRelative(const std::string& file) {
  const std::filesystem::path p(file);
  if (p.empty() || p.is_absolute() || p.has_root_name()) return false;
  for (auto& part : p)
    if (part == "..") return false;
  return true;
}

Mix_Chunk* loadClip(const Mixer& mix, const audio_detail::ClipSource& c, const std::string& soundsDir,
                    const std::string& themeDir, const std::string& voiceDir, std::string& why) {
  using audio_detail::ClipSource;
  Mix_Chunk* chunk = nullptr;
  switch (c.kind) {
    case ClipSource::Synth: {
      std::vector<float> samples;
      if (!synth::render(c.value, samples)) {
        why = "no synthesis recipe '" + c.value + "'";
        return nullptr;
      }
      const std::vector<std::uint8_t> wav = synth::encodeWav(samples);
      chunk = mix.LoadWAV_RW(SDL_RWFromConstMem(wav.data(), static_cast<int>(wav.size())), 1);
      break;
    }
    case ClipSource::Theme: {
      const std::string path = audio_detail::findThemeSound(c.value, themeDir);
      if (path.empty()) {
        why = "theme sound '" + c.value + "' is not in " + themeDir +
              " (the build copies it from sound-theme-freedesktop)";
        return nullptr;
      }
      chunk = mix.LoadWAV(path.c_str());
      break;
    }
    case ClipSource::Voice: {
      const std::string path = audio_detail::findThemeSound(c.value, voiceDir);
      if (path.empty()) {
        why = "spoken line '" + c.value + "' is not in " + voiceDir +
              " (the build speaks it from the language tables, assets/lang)";
        return nullptr;
      }
      chunk = mix.LoadWAV(path.c_str());
      break;
    }
    case ClipSource::File: {
      if (!safeRelative(c.value)) {
        why = "file '" + c.value + "' must be a path inside the sounds folder";
        return nullptr;
      }
      const std::string path = (std::filesystem::path(soundsDir) / c.value).string();
      chunk = mix.LoadWAV(path.c_str());
      break;
    }
  }
  if (!chunk) {
    why = SDL_GetError();
    return nullptr;
  }
  // SDL's conversion (a spoken line's 22050 Hz to the mixer's rate) leaves
  // the samples in a buffer made for its widest step, several times their
  // size; the clip keeps only what it plays.
  if (chunk->allocated && chunk->alen > 0)
    if (void* fitted = SDL_realloc(chunk->abuf, chunk->alen)) chunk->abuf = static_cast<Uint8*>(fitted);
  if (c.gain != 1) mix.VolumeChunk(chunk, static_cast<int>(std::clamp(c.gain, 0.f, 1.f) * MIX_MAX_VOLUME));
  return chunk;
}

// ALSA prints its own complaints (a missing card, an unknown PCM) straight
// to the error output while SDL probes for a device; without a sound card
// that is a screenful of noise before the one warning below, which already
// says why the game runs silent. SDL loads libasound itself, so its error
// handler is reached through the same shared library, if there is one.
extern "C" void quietAlsa(const char*, int, const char*, int, const char*, ...) {}

void silenceAlsaErrors() {
#ifdef __EMSCRIPTEN__
  return;  // the browser's audio: no ALSA, and no shared libraries to load
#endif
  void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
  if (!alsa) return;
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  using SetHandler = int (*)(Handler);
  if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) set(quietAlsa);
  // Kept loaded: the handler must stay installed while SDL uses the library.
}

}  // namespace

#ifndef __EMSCRIPTEN__
namespace {

// Whether a sound device is likely to open: a driver asked for, a sound
// server's socket, or a sound card. A guess, only for loading ahead.
bool soundDeviceLikely() {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (const char* driver = std::getenv("SDL_AUDIODRIVER"); driver && *driver) return true;
  if (std::getenv("PULSE_SERVER")) return true;
  if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run && *run)
    for (const char* socket : {"pulse/native", "pipewire-0"})
      if (fs::exists(fs::path(run) / socket, ec)) return true;
  for (fs::directory_iterator it("/dev/snd", ec), end; !ec && it != end; it.increment(ec))
    if (it->path().filename().string().starts_with("pcmC")) return true;
  return false;
}

}  // namespace
#endif

void openSoundLibraryAhead() {
#ifndef __EMSCRIPTEN__
  if (!soundDeviceLikely()) return;
  // Kept to the end of the program: the library stays loaded anyway.
  static std::future<void> ahead = runAhead([] {
    std::string why;
    mixer(why);
  });
#endif
}

std::unique_ptr<AudioBackend> openAudioDevice(const std::string& soundsDir, Log& log,
                                              const std::string& themeDir,
                                              const std::string& voiceDir) {
  silenceAlsaErrors();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    log.warning(std::string("no audio device (") + SDL_GetError() + "): the game runs silent");
    return nullptr;
  }
  // A sound driver that lists no output device at all (ALSA without a
  // card): silent, without loading the mixer and the codec libraries.
  if (SDL_GetNumAudioDevices(0) == 0) {
    log.warning(std::string("no audio device (") + SDL_GetCurrentAudioDriver() +
                " lists no output device): the game runs silent");
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  std::string why;
  const Mixer* mix = mixer(why);
  if (!mix) {
    log.warning("no sound mixer (" + why + "): the game runs silent");
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  mix->Init(MIX_INIT_OGG);
  // Mixed in mono: every clip is mono but the four theme sounds, and a
  // clip is held in the mixer's format, so stereo would hold each one
  // twice over. The device may take another rate; SDL makes the mono
  // stream the device's channels.
  if (mix->OpenAudioDevice(44100, AUDIO_S16SYS, 1, 1024, nullptr, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE) != 0) {
    log.warning(std::string("no audio device (") + SDL_GetError() + "): the game runs silent");
    mix->Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  auto backend = std::make_unique<MixerBackend>(*mix, log);
  backend->allocate(kStartChannels);

  const std::string themes =
      themeDir.empty() ? (std::filesystem::path(soundsDir) / "freedesktop").string() : themeDir;
  std::vector<audio_detail::ClipSource> list;
  std::string error;
  if (!audio_detail::readSoundList(soundsDir, list, error)) log.error("sound clips: " + error);
  backend->makeClips(
      std::move(list),
      [mix, soundsDir, themes](const audio_detail::ClipSource& c, const std::string& voiceFolder, std::string& why) {
        return loadClip(*mix, c, soundsDir, themes, voiceFolder, why);
      },
      voiceDir);
  return backend;
}

}  // namespace rt
