// Audio: what sources do with and without a device, the SDL_mixer backend
// on SDL's dummy driver, the clip list, and the synthesised clips.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "platform/audio/audio.h"
#include "platform/audio/synth.h"
#include "tests/failed_thread_starts.h"
#include "tests/temp_folder.h"

namespace {

const std::string kSounds = std::string(TEST_SOURCE_DIR) + "/assets/sounds";
// The theme sounds the build copies beside the pictures.
const std::string kThemeSounds = std::string(TEST_BUILD_DIR) + "/assets/sounds/freedesktop";
// The lines the build speaks with espeak-ng, the English ones.
const std::string kVoices = std::string(TEST_BUILD_DIR) + "/assets/sounds/voice/en";

// Sets SDL's audio driver for one test and puts the old value back.
class AudioDriver {
 public:
  // The old value is copied into a string because the pointer from getenv may no longer hold it
  // once setenv has run. An unset variable leaves old_ empty, which the destructor tells apart
  // from one set to an empty string.
  explicit AudioDriver(const char* name) {
    if (const char* old = std::getenv("SDL_AUDIODRIVER")) old_ = old;
    setenv("SDL_AUDIODRIVER", name, 1);
  }
  ~AudioDriver() {
    if (old_) setenv("SDL_AUDIODRIVER", old_->c_str(), 1);
    else unsetenv("SDL_AUDIODRIVER");
  }

 private:
  std::optional<std::string> old_;
};

// Adds each comparison as 0 or 1, so the result is the number of records of that kind from any
// source.
int countKind(const rt::Audio& a, rt::AudioRecord::Kind k) {
  int n = 0;
  for (auto& r : a.records()) n += r.kind == k;
  return n;
}

TEST(SilentAudio, LoopsPlayUntilStoppedOneShotsNeverAndEverythingIsRecorded) {
  rt::World w;
  auto& obj = w.createObject("Rubbing");
  auto& src = obj.attach<rt::AudioSource>();
  src.clip = {"rubbing-loop"};
  src.loop = true;
  src.volume = 0.6f;
  src.play();
  w.step(1, 1);
  EXPECT_TRUE(src.isPlaying()) << "a silent loop plays until stopped";
  src.stop();
  EXPECT_FALSE(src.isPlaying());
  src.stop();  // stopping twice is harmless

  src.playOneShot({"pop"}, 0.5f);
  src.playOneShot({}, 1);  // no clip: nothing at all
  EXPECT_FALSE(src.isPlaying()) << "a one-shot never makes its source 'playing'";

  src.loop = false;
  src.play();
  EXPECT_FALSE(src.isPlaying()) << "without a device a single play is over at once";

  const auto& rec = w.system<rt::Audio>().records();
  ASSERT_EQ(rec.size(), 5u);
  EXPECT_EQ(rec[0].kind, rt::AudioRecord::Play);
  EXPECT_EQ(rec[0].source, "Rubbing");
  EXPECT_TRUE(rec[0].loop);
  EXPECT_FLOAT_EQ(rec[0].volume, 0.6f);
  EXPECT_EQ(rec[1].kind, rt::AudioRecord::Stop);
  EXPECT_EQ(rec[2].kind, rt::AudioRecord::Stop);
  EXPECT_EQ(rec[3].kind, rt::AudioRecord::OneShot);
  EXPECT_EQ(rec[3].clip, "pop");
  EXPECT_FLOAT_EQ(rec[3].volume, 0.3f) << "the scale multiplies the source's volume";
  EXPECT_EQ(rec[4].kind, rt::AudioRecord::Play);

  // A destroyed source takes its loop with it.
  auto& music = w.createObject("Music");
  auto& m = music.attach<rt::AudioSource>();
  m.clip = {"music"};
  m.loop = true;
  m.play();
  ASSERT_TRUE(m.isPlaying());
  const int stops = countKind(w.system<rt::Audio>(), rt::AudioRecord::Stop);
  w.destroy(music);
  w.step(1, 1);
  EXPECT_EQ(countKind(w.system<rt::Audio>(), rt::AudioRecord::Stop), stops + 1);
}

TEST(AudioDevice, NoDeviceMeansExactlyOneWarningAndASilentGame) {
  // Declared before the device is opened, since the driver name is read from the environment at
  // that point.
  AudioDriver driver("no-such-driver");
  rt::Log log;
  EXPECT_EQ(rt::openAudioDevice(kSounds, log), nullptr);
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0].level, rt::LogLevel::Warning);
  EXPECT_TRUE(log.contains("runs silent"));
}

TEST(AudioDevice, DummyDeviceLoadsEveryClipAndKeepsHandlesApart) {
  AudioDriver driver("dummy");
  rt::World w;
  auto backend = rt::openAudioDevice(kSounds, w.log(), kThemeSounds, kVoices);
  if (!backend) GTEST_SKIP() << "SDL's dummy audio driver did not open here";
  EXPECT_TRUE(w.log().lines().empty()) << w.log().lines()[0].text;
  const std::set<std::string> names = rt::clipNames(kSounds);
  for (const std::string& n : names) EXPECT_TRUE(backend->hasClip(n)) << n;

  rt::AudioBackend& b = *backend;
  const int loop = b.play("rubbing-loop", 0.5f, 1, true);
  const int a = b.play("music", 1, 1, false);
  const int c = b.play("music", 1, 1, false);
  EXPECT_TRUE(b.isPlaying(loop));
  EXPECT_TRUE(b.isPlaying(a) && b.isPlaying(c)) << "one-shots of one clip overlap";
  b.stop(a);
  EXPECT_FALSE(b.isPlaying(a));
  EXPECT_TRUE(b.isPlaying(c));
  // The freed channel goes to the next sound; the old handle must not
  // reach it.
  const int d = b.play("music", 1, 1, false);
  b.stop(a);
  EXPECT_TRUE(b.isPlaying(d));
  EXPECT_LT(b.play("no-such-clip", 1, 1, false), 0);

  // Through the world: an unknown clip is warned about once, not per play.
  rt::Audio& audio = w.system<rt::Audio>();
  audio.setBackend(std::move(backend));
  auto& obj = w.createObject("Source");
  auto& src = obj.attach<rt::AudioSource>();
  src.playOneShot({"no-such-clip"});
  src.playOneShot({"no-such-clip"});
  std::size_t warnings = 0;
  for (auto& l : w.log().lines()) warnings += l.text.find("no-such-clip") != std::string::npos;
  EXPECT_EQ(warnings, 1u);
  src.clip = {"scanning-loop"};
  src.loop = true;
  src.play();
  EXPECT_TRUE(src.isPlaying());
  src.setVolume(0.2f);
  src.stop();
  EXPECT_FALSE(src.isPlaying());
}

TEST(AudioDevice, BadClipListEntriesStaySilentWithOneWarningEach) {
  const auto dir = std::filesystem::temp_directory_path() / "pawclinic_audio_test";
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "sounds.json") << R"({
      "good":    {"synth": "pop"},
      "unknown": {"synth": "no-such-recipe"},
      "outside": {"file": "../../etc/passwd"},
      "missing": {"file": "missing.wav"},
      "system":  {"theme": "bell"},
      "unspoken": {"voice": "no-such-line"},
      "walkout": {"voice": "../sounds"},
      "twice":   {"synth": "pop", "theme": "bell"}
  })";
  EXPECT_EQ(rt::clipNames(dir.string()),
            (std::set<std::string>{"good", "unknown", "outside", "missing", "system", "unspoken",
                                   "walkout"}))
      << "a malformed entry is no clip";

  AudioDriver driver("dummy");
  rt::Log log;
  auto backend = rt::openAudioDevice(dir.string(), log, "", (dir / "voice").string());
  std::filesystem::remove_all(dir);
  if (!backend) GTEST_SKIP() << "SDL's dummy audio driver did not open here";
  EXPECT_TRUE(backend->hasClip("good"));
  // "system": a theme sound comes only from the game's own theme folder
  // (here <dir>/freedesktop, which has none), never from the system's.
  // "unspoken", "walkout": a spoken line comes only from the voice folder
  // (here <dir>/voice), by its plain name.
  for (const char* bad : {"unknown", "outside", "missing", "system", "unspoken", "walkout"}) {
    EXPECT_FALSE(backend->hasClip(bad));
    EXPECT_TRUE(log.contains(std::string("'") + bad + "'")) << bad;
  }
  EXPECT_TRUE(log.contains("twice"));
}

// The clips are made on a thread of their own; without one, each is made
// when first asked for, and one that fails is still named once.
TEST(AudioDevice, WithoutAThreadForTheClipsEachIsMadeWhenFirstPlayed) {
  const auto dir = std::filesystem::temp_directory_path() / ("pawclinic_audio_lazy_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "sounds.json") << R"({"good": {"synth": "pop"}, "unknown": {"synth": "no-such-recipe"}})";
  AudioDriver driver("dummy");
  test_support::FailedThreadStarts noThreads;
  rt::Log log;
  auto backend = rt::openAudioDevice(dir.string(), log);
  std::filesystem::remove_all(dir);
  if (!backend) GTEST_SKIP() << "SDL's dummy audio driver did not open here";
  EXPECT_FALSE(log.contains("unknown")) << "nothing is made before it is asked for";
  const int handle = backend->play("good", 1, 1, false);
  EXPECT_TRUE(backend->isPlaying(handle));
  EXPECT_LT(backend->play("unknown", 1, 1, false), 0);
  EXPECT_LT(backend->play("unknown", 1, 1, false), 0);
  int warnings = 0;
  for (const auto& l : log.lines()) warnings += l.text.find("sound clip 'unknown' stays silent") != std::string::npos;
  EXPECT_EQ(warnings, 1);
}

TEST(Synth, EveryRecipeIsAudibleBoundedDeterministicAndLoopsJoinSmoothly) {
  for (const std::string& name : rt::synth::recipes()) {
    SCOPED_TRACE(name);
    std::vector<float> s, again;
    ASSERT_TRUE(rt::synth::render(name, s));
    rt::synth::render(name, again);
    // Two renders of one recipe must match sample for sample, so a recipe may not depend on
    // unseeded randomness or on state left by an earlier call.
    EXPECT_EQ(s, again);
    const double seconds = static_cast<double>(s.size()) / rt::synth::kSampleRate;
    float peak = 0;
    double step = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
      ASSERT_TRUE(std::isfinite(s[i]));
      peak = std::max(peak, std::fabs(s[i]));
      // Sums the jumps between neighbouring samples; the first sample has no predecessor and is
      // passed over.
      if (i) step += std::fabs(s[i] - s[i - 1]);
    }
    // There is one jump fewer than there are samples, hence the divisor. The mean is the yardstick
    // for the loop seam below.
    step /= static_cast<double>(s.size() - 1);
    EXPECT_GT(peak, 0.4f);
    EXPECT_LE(peak, 1.f);
    if (rt::synth::isLoopRecipe(name)) {
      EXPECT_GE(seconds, 1.0);
      EXPECT_LE(seconds, 20.0);
      // A loop goes from its last sample straight to its first, so that jump may be only a little
      // larger than usual. With a mean step of 0.02 the limit is 0.09.
      EXPECT_LE(std::fabs(s.front() - s.back()), 4 * step + 0.01) << "the seam clicks";
    } else {
      EXPECT_LE(seconds, 2.0) << "cues are short";
      EXPECT_LT(std::fabs(s.back()), 0.01f) << "a cue ends at rest, not on a click";
    }
  }
  std::vector<float> music;
  rt::synth::render("music", music);
  const double musicSeconds = static_cast<double>(music.size()) / rt::synth::kSampleRate;
  EXPECT_GE(musicSeconds, 10.0);
  EXPECT_LE(musicSeconds, 20.0);
  std::vector<float> none;
  EXPECT_FALSE(rt::synth::render("no-such-recipe", none));
  // An unknown recipe must leave the output untouched as well as return false.
  EXPECT_TRUE(none.empty());
}

TEST(Synth, WavEncodingKeepsLengthRateAndSamples) {
  const std::vector<float> s{0.f, 1.f, -1.f, 0.5f, 2.f};
  const auto wav = rt::synth::encodeWav(s, 22050);
  // A 44-byte header and two bytes per sample: five samples give 54 bytes.
  ASSERT_EQ(wav.size(), 44u + 2 * s.size());
  // Reads a little-endian number. The top byte is widened to unsigned before the shift, because a
  // value of 0x80 or more would otherwise reach the sign bit of an int.
  auto u32 = [&](std::size_t at) {
    return wav[at] | wav[at + 1] << 8 | wav[at + 2] << 16 | static_cast<std::uint32_t>(wav[at + 3]) << 24;
  };
  // The cast to 16 bits restores the sign: bytes 0x01 and 0x80 make 0x8001, which is -32767.
  auto i16 = [&](std::size_t at) { return static_cast<std::int16_t>(wav[at] | wav[at + 1] << 8); };
  EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
  EXPECT_EQ(u32(24), 22050u);
  EXPECT_EQ(u32(40), 2 * s.size());
  // Sample n starts at byte 44 + 2n, so 46, 48 and 52 are samples 1, 2 and 4. Full scale is 32767
  // both ways, and the input 2.0 ends at the same value as 1.0.
  EXPECT_EQ(i16(46), 32767);
  EXPECT_EQ(i16(48), -32767);
  EXPECT_EQ(i16(52), 32767) << "out-of-range samples are clamped";
}

// The lengths of the spoken lines, read from their WAV files without a
// device: a whole file, one whose data size was never filled in (more than
// it holds), and files that are missing or not WAV at all.
class SpokenLengths : public test_support::TempFolderTest {
 protected:
  SpokenLengths() : TempFolderTest("pawclinic-spoken") {}
};

TEST_F(SpokenLengths, ComeFromTheFilesAndLeaveOutWhatCannotBeRead) {
  put(dir + "/sounds.json",
      R"({"voice-whole": {"voice": "whole"}, "voice-unfinished": {"voice": "unfinished"},
          "voice-missing": {"voice": "missing"}, "voice-junk": {"voice": "junk"},
          "voice-ogg-junk": {"voice": "sounds-like-ogg"},
          "click": {"synth": "click"}})");
  const auto second = rt::synth::encodeWav(std::vector<float>(22050, 0.25f), 22050);
  put(dir + "/whole.wav", std::string(second.begin(), second.end()));
  // The data chunk claims far more than the half second the file holds.
  auto cut = std::string(second.begin(), second.begin() + 44 + 22050);
  cut[40] = cut[41] = cut[42] = '\xff';
  cut[43] = '\x7f';
  put(dir + "/unfinished.wav", cut);
  put(dir + "/junk.wav", "RIFF....not a wave at all");
  put(dir + "/sounds-like-ogg.ogg", "OggS but nothing of Vorbis after it");

  const auto seconds = rt::spokenClipSeconds(dir, dir);
  ASSERT_EQ(seconds.size(), 2u);
  EXPECT_NEAR(seconds.at("voice-whole"), 1.0, 1e-6);
  EXPECT_NEAR(seconds.at("voice-unfinished"), 0.5, 1e-6);

  rt::World w;
  auto& audio = w.system<rt::Audio>();
  audio.setClipSeconds(seconds);
  EXPECT_NEAR(audio.clipSeconds("voice-whole"), 1.0, 1e-6);
  EXPECT_EQ(audio.clipSeconds("voice-missing"), 0) << "an unknown length reads 0";
}

// The build's Ogg Vorbis clips: each line of each language is there, and
// its length, read from the file, is that of a spoken line.
TEST(SpokenLines, EveryLanguageSpeaksEveryLine) {
  const std::filesystem::path voices = std::string(TEST_BUILD_DIR) + "/assets/sounds/voice";
  std::size_t languages = 0;
  for (const auto& folder : std::filesystem::directory_iterator(voices)) {
    SCOPED_TRACE(folder.path().filename().string());
    ++languages;
    const auto seconds = rt::spokenClipSeconds(kSounds, folder.path().string());
    EXPECT_EQ(seconds.size(), rt::voiceLines(kSounds).size());
    for (const auto& [clip, s] : seconds) {
      EXPECT_GT(s, 0.5) << clip;
      EXPECT_LT(s, 8) << clip;
    }
  }
  EXPECT_GE(languages, 1u);
}

// The diagnosis card shows for 3.5 s; its English line, with a breath
// after it, must be over by then, or the room would open later than the
// card's time (a longer line in another language keeps the card up).
TEST(SpokenLines, EveryCardLineIsOverBeforeTheCardGoes) {
  const auto seconds = rt::spokenClipSeconds(kSounds, kVoices);
  for (const char* clip :
       {"voice-card-cat", "voice-card-dog", "voice-card-bunny", "voice-card-tiger", "voice-card-panda"}) {
    SCOPED_TRACE(clip);
    ASSERT_TRUE(seconds.count(clip)) << "the build speaks every card line";
    EXPECT_GT(seconds.at(clip), 0.5);
    EXPECT_LE(seconds.at(clip) + 0.5, 3.5);
  }
}


// A backend that remembers what it was told, channel by channel.
class FakeBackend : public rt::AudioBackend {
 public:
  struct Channel {
    std::string clip;
    float volume;
    bool loop;
    bool playing = true;
  };
  std::vector<Channel> channels;
  bool allPaused = false;
  int pauseCalls = 0;
  std::vector<std::string> voiceFolders;  // loadVoices, in order

  int play(const std::string& clip, float volume, float, bool loop) override {
    channels.push_back({clip, volume, loop});
    return static_cast<int>(channels.size()) - 1;
  }
  void stop(int h) override { channels[static_cast<std::size_t>(h)].playing = false; }
  bool isPlaying(int h) const override { return channels[static_cast<std::size_t>(h)].playing; }
  void setVolume(int h, float v) override { channels[static_cast<std::size_t>(h)].volume = v; }
  bool hasClip(const std::string&) const override { return true; }
  void pauseAll(bool p) override {
    allPaused = p;
    ++pauseCalls;
  }
  void loadVoices(const std::string& folder) override { voiceFolders.push_back(folder); }
};

// The spoken lines are one language's: a device set later loads that
// language's folder, a change of language loads the new one at once, the
// lengths are the new language's, and each spoken clip played is logged
// with the language and line it speaks (other clips are not).
TEST(AudioVoices, TheSpokenClipsAreTheCurrentLanguagesAndSwitchAtOnce) {
  rt::World w;
  rt::Audio& audio = w.system<rt::Audio>();
  const std::map<std::string, std::string> lines{{"voice-card-cat", "card-cat"}};
  audio.setVoices("en", "voice/en", lines, {{"voice-card-cat", 1.8}});
  auto owned = std::make_unique<FakeBackend>();
  FakeBackend& fake = *owned;
  audio.setBackend(std::move(owned));
  EXPECT_EQ(fake.voiceFolders, (std::vector<std::string>{"voice/en"}));

  audio.setVoices("de", "voice/de", lines, {{"voice-card-cat", 2.6}});
  EXPECT_EQ(fake.voiceFolders, (std::vector<std::string>{"voice/en", "voice/de"}));
  EXPECT_EQ(audio.voiceLanguage(), "de");
  EXPECT_DOUBLE_EQ(audio.clipSeconds("voice-card-cat"), 2.6);

  audio.play("voice-card-cat", "SoundManager", 1, 1, false);
  audio.playOneShot("click", "SoundManager", 1, 1);
  EXPECT_TRUE(w.log().contains("voice: voice-card-cat speaks de/card-cat"));
  EXPECT_FALSE(w.log().contains("voice: click"));
}

TEST(AudioSwitches, MusicAndSoundsMuteApartAndComeBackAtTheirOwnVolume) {
  rt::World w;
  auto owned = std::make_unique<FakeBackend>();
  // Taken before ownership moves to the audio system; the reference stays good because the object
  // itself does not move.
  FakeBackend& fake = *owned;
  rt::Audio& audio = w.system<rt::Audio>();
  audio.setBackend(std::move(owned));
  // The last argument puts this loop under the music switch. The next call omits it and so follows
  // the effects switch. The returned handles also serve as indices into the fake's channels.
  const int music = audio.play("music", "backgroundLoop", 0.45f, 1, true, true);
  const int rub = audio.play("rub", "rubbingLoop", 0.8f, 1, true);

  audio.setMusicMuted(true);
  EXPECT_EQ(fake.channels[music].volume, 0.f);
  EXPECT_EQ(fake.channels[rub].volume, 0.8f);
  // A volume change while muted is kept for later, not heard.
  audio.setVolume(music, 0.3f);
  EXPECT_EQ(fake.channels[music].volume, 0.f);
  audio.setMusicMuted(false);
  EXPECT_EQ(fake.channels[music].volume, 0.3f);

  audio.setEffectsMuted(true);
  EXPECT_EQ(fake.channels[rub].volume, 0.f);
  EXPECT_EQ(fake.channels[music].volume, 0.3f);
  audio.playOneShot("click", "SoundManager", 1, 1);
  EXPECT_EQ(fake.channels.size(), 2u) << "a muted one-shot reaches no channel";
  EXPECT_EQ(countKind(audio, rt::AudioRecord::OneShot), 1) << "but it is still recorded";
  // The loop gets a channel even while muted, unlike the one-shot before it, because it must
  // become audible at 0.6 when the switch is released.
  const int later = audio.play("scan", "scanningLoop", 0.6f, 1, true);
  EXPECT_EQ(fake.channels[later].volume, 0.f) << "a loop started while muted starts silent";
  audio.setEffectsMuted(false);
  EXPECT_EQ(fake.channels[later].volume, 0.6f);
  EXPECT_EQ(fake.channels[rub].volume, 0.8f);
}

TEST(AudioSwitches, SuspendingHoldsEverythingOnceAndNothingNewIsHeard) {
  rt::World w;
  auto owned = std::make_unique<FakeBackend>();
  FakeBackend& fake = *owned;
  rt::Audio& audio = w.system<rt::Audio>();
  audio.setBackend(std::move(owned));
  audio.play("music", "backgroundLoop", 0.45f, 1, true, true);
  audio.setSuspended(true);
  audio.setSuspended(true);
  EXPECT_TRUE(fake.allPaused);
  // The repeated suspend changes nothing and must not reach the backend a second time.
  EXPECT_EQ(fake.pauseCalls, 1);
  audio.playOneShot("click", "SoundManager", 1, 1);
  EXPECT_EQ(fake.channels.size(), 1u);
  // A loop that starts while the game is away is held with the rest.
  fake.pauseCalls = 0;
  // The earlier pause came before this channel existed, so the backend has to be paused again
  // after the loop starts. The counter was reset to show that exactly one such call is made.
  audio.play("rub", "rubbingLoop", 1, 1, true);
  EXPECT_EQ(fake.pauseCalls, 1);
  audio.setSuspended(false);
  EXPECT_FALSE(fake.allPaused);
}

// Each holder releases only its own hold: the focus coming back while an
// ad still covers the game leaves every sound held.
TEST(AudioSwitches, NamedHoldsReleaseOnlyTheirOwn) {
  rt::World w;
  auto owned = std::make_unique<FakeBackend>();
  FakeBackend& fake = *owned;
  rt::Audio& audio = w.system<rt::Audio>();
  audio.setBackend(std::move(owned));
  audio.play("music", "backgroundLoop", 0.45f, 1, true, true);
  audio.hold("ad");
  audio.setSuspended(true);
  audio.setSuspended(false);
  EXPECT_TRUE(audio.suspended());
  EXPECT_TRUE(fake.allPaused);
  audio.release("ad");
  EXPECT_FALSE(audio.suspended());
  EXPECT_FALSE(fake.allPaused);
}

}  // namespace
