// The sound manager and the particle manager, built from the shipped
// templates: which clip each cue plays and how loud, loop switches, the
// singleton rule, and particle copies that belong to nobody.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "core/game_types.h"
#include "core/particle_manager.h"
#include "core/sound_manager.h"
#include "platform/audio/audio.h"
#include "platform/particles/particles.h"
#include "platform/register_platform.h"
#include "platform/scene/journal.h"
#include "platform/store/store.h"
#include "platform/system/system.h"
#include "platform/ui/ui.h"

namespace {

using game::ParticleManger;
using game::SoundManager;

// The worlds here are stepped at a fixed 60 frames a second, so the lifetimes below can be counted
// in frames.
constexpr double kDt = 1.0 / 60;

// A file that cannot be opened gives an empty string instead of an error.
std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class Effects : public ::testing::Test {
 protected:
  // Members are destroyed in reverse order, so the world goes first, then the library, then the
  // registry the library was built from. Keep this order when adding members.
  rt::TypeRegistry types;
  std::shared_ptr<rt::TemplateLibrary> lib;
  rt::World w;

  void SetUp() override {
    // Both sets of types and the clip names must be in place before the library is built and the
    // templates are added, since the templates are read against them.
    rt::registerPlatformTypes(types);
    game::registerCoreTypes(types);
    rt::AssetNames assets;
    assets.clips = rt::clipNames(std::string(TEST_SOURCE_DIR) + "/assets/sounds");
    // An empty list would mean the sounds folder was not found; stopping here gives a clearer
    // failure than every later clip check would.
    ASSERT_FALSE(assets.clips.empty());
    lib = std::make_shared<rt::TemplateLibrary>(types, assets);
    const std::string dir = std::string(TEST_SOURCE_DIR) + "/assets/templates/";
    for (const char* name :
         {"StarParticle", "PointingParticle", "TrashParticle", "ParticleManger", "SoundManager"})
      lib->addText(name, readFile(dir + name + ".json"), std::string(name) + ".json");
    w.setTemplates(lib);
  }

  void run(double seconds) {
    // Adding 0.5 rounds to the nearest frame instead of cutting off, so 0.72 s (43.2 frames) gives
    // 43, and a product that lands just under a whole number does not lose a frame.
    const int frames = static_cast<int>(seconds / kDt + 0.5);
    for (int i = 0; i < frames; ++i) w.step(kDt, kDt);
  }
  // Each call makes a new copy from the template, so a test calls this once and keeps the
  // reference. Only the duplicate test calls it twice on purpose.
  SoundManager& sound() { return *w.instantiate("SoundManager").find<SoundManager>(); }
  ParticleManger& particles() {
    return *w.instantiate("ParticleManger").find<ParticleManger>();
  }
  const rt::History<rt::AudioRecord>& records() { return w.system<rt::Audio>().records(); }
  rt::Journal& journal() { return w.system<rt::Journal>(); }
  // Both channel and value must match exactly; each comparison adds 0 or 1.
  std::size_t count(const std::string& channel, const std::string& value) {
    std::size_t n = 0;
    for (auto& e : journal().entries()) n += e.channel == channel && e.value == value;
    return n;
  }
  // A destroyed object stays among the world's roots until a step removes it, so pending ones are
  // left out here.
  std::vector<rt::Object*> roots(const std::string& name) {
    std::vector<rt::Object*> out;
    for (rt::Object* r : w.roots())
      if (r->name() == name && !r->isDestroyPending()) out.push_back(r);
    return out;
  }
};

TEST_F(Effects, ShippedSoundManagerHasEveryClipAndStartsTheMusic) {
  SoundManager& sm = sound();
  // The fields are walked through the type's own description, so a clip field registered later is
  // checked without touching this test.
  for (auto& f : SoundManager::staticType().fields) {
    if (f.kind != rt::FieldKind::Clip) continue;
    EXPECT_FALSE(f.describe(sm).empty()) << f.name;
  }
  // The cheers are a list and need their own check. At least two are required, or picking one at
  // random would be no choice.
  EXPECT_GE(sm.girlsSound.size(), 2u);
  for (auto& c : sm.girlsSound) EXPECT_FALSE(c.empty());

  for (rt::AudioSource* src : {sm.backgroundLoop, sm.dryer, sm.rubbingLoop, sm.scanningLoop,
                               sm.showerLoop, sm.brushingLoop, sm.soapLoop}) {
    ASSERT_NE(src, nullptr);
    EXPECT_TRUE(src->loop) << src->object().name();
    EXPECT_FALSE(src->clip.empty()) << src->object().name();
    EXPECT_NE(&src->object(), &sm.object()) << "loops have their own sources";
  }
  EXPECT_TRUE(sm.backgroundLoop->isPlaying());
  EXPECT_FALSE(sm.rubbingLoop->isPlaying());
  // This also shows that none of the six other loops started with the manager.
  ASSERT_EQ(records().size(), 1u) << "only the music starts by itself";
  EXPECT_EQ(records()[0].source, "backgroundLoop");
  EXPECT_TRUE(records()[0].loop);
}

TEST_F(Effects, EachCuePlaysItsOwnClipOnceAtItsVolumeAndFallsSilentWithoutOne) {
  struct Cue {
    const char* method;
    rt::ClipRef SoundManager::*clip;
    float scale;
  };
  // Each row ties a method's name to the clip field it must play and to its loudness. The trash
  // and bite sounds play at half volume.
  const Cue cues[] = {
      {"PlayButtonClickSound", &SoundManager::buttonClick, 1},
      {"PlayCatSound", &SoundManager::catSound, 1},
      {"PlayCatCryingSound", &SoundManager::catCryingSound, 1},
      {"PlayToolComesSound", &SoundManager::toolComesSound, 1},
      {"PlayToolGoesSound", &SoundManager::toolGoesSound, 1},
      {"PlayPopupOpenGoesSound", &SoundManager::popupOpenSound, 1},
      {"PlayPopupCloseSound", &SoundManager::popupCloseSound, 1},
      {"PlayTrashSound", &SoundManager::trashSound, 0.5f},
      {"PlaySparkleSound", &SoundManager::sparkleSound, 1},
      {"PlayScannerSound", &SoundManager::scannerSound, 1},
      {"PlayCollisionSound", &SoundManager::collisionSound, 1},
      {"PlayBiteSound", &SoundManager::biteSound, 0.5f},
      {"PlayDogSound", &SoundManager::dogSound, 1},
      {"PlayBeepSound", &SoundManager::beepSound, 1},
      {"playWarningSound", &SoundManager::warningSound, 1},
      {"playInjectionSound", &SoundManager::injectionSound, 1},
      {"playmedicineSound", &SoundManager::medicineSound, 1},
      {"playstampSound", &SoundManager::stampSound, 1},
      {"playcameraSound", &SoundManager::cameraSound, 1},
      {"playLevelCompletedSound", &SoundManager::levelCompletedSound, 1},
      {"playDropSound", &SoundManager::dropSound, 1},
      {"PlayInsectKillingSound", &SoundManager::insectKillingSound, 1},
      {"PlayShampooSound", &SoundManager::shampooSound, 1},
  };
  SoundManager& sm = sound();
  // The one-shots go through the source on the manager's own object, not through those of the
  // loops.
  auto* oneShots = sm.object().find<rt::AudioSource>();
  ASSERT_NE(oneShots, nullptr);
  // A volume other than 1 tells multiplying from overwriting: the trash sound must come out at 0.8
  // x 0.5 = 0.4.
  oneShots->volume = 0.8f;  // the scale multiplies the source's volume
  for (const Cue& c : cues) {
    SCOPED_TRACE(c.method);
    const std::size_t before = records().size();
    ASSERT_TRUE(sm.callMethod(c.method)) << "reachable by name";
    ASSERT_EQ(records().size(), before + 1);
    const rt::AudioRecord& r = records().back();
    EXPECT_EQ(r.kind, rt::AudioRecord::OneShot);
    EXPECT_EQ(r.clip, (sm.*c.clip).name);
    EXPECT_EQ(r.source, "SoundManager");
    EXPECT_FLOAT_EQ(r.volume, 0.8f * c.scale);
    // The journal files a cue under its method name, and each method has been called once in this
    // world, so the count is exactly 1.
    EXPECT_EQ(count("cue", c.method), 1u);

    (sm.*c.clip) = {};
    // The clip was emptied only after the first call was checked. This call must leave both the
    // records and the journal as they were, so a silent cue is not journalled as played.
    sm.callMethod(c.method);
    EXPECT_EQ(records().size(), before + 1) << "an empty clip is silent";
    EXPECT_EQ(count("cue", c.method), 1u);
  }
  // A missing single clip is silent in the log too, unlike the empty cheer list in the next test.
  EXPECT_FALSE(w.log().contains("SoundManager"));
  EXPECT_FALSE(oneShots->isPlaying()) << "one-shots never make the source 'playing'";
}

TEST_F(Effects, CheerPicksEveryClipOfTheListAndSurvivesAnEmptyList) {
  SoundManager& sm = sound();
  std::set<std::string> heard;
  // Sixty picks make a missed clip very unlikely: with two evenly picked clips the chance is 2 x
  // (1/2)^60.
  for (int i = 0; i < 60; ++i) sm.PlayGirlSound();
  for (auto& r : records())
    if (r.kind == rt::AudioRecord::OneShot) {
      // The filter on one-shots keeps the music's own start out of the set.
      heard.insert(r.clip);
      EXPECT_FLOAT_EQ(r.volume, 1.f);
    }
  // Equal sizes mean every clip was heard, and also that the list holds no clip twice.
  EXPECT_EQ(heard.size(), sm.girlsSound.size());
  EXPECT_EQ(count("cue", "PlayGirlSound"), 60u);

  sm.girlsSound.clear();
  const std::size_t before = records().size();
  sm.PlayGirlSound();
  EXPECT_EQ(records().size(), before);
  // The empty list is reported by its field name, so the log says what to fill in.
  EXPECT_TRUE(w.log().contains("girlsSound"));
}

TEST_F(Effects, LoopSwitchesKeepOneUninterruptedLoopAndStopHarmlessly) {
  struct Loop {
    void (SoundManager::*switchOn)(bool);
    rt::Ref<rt::AudioSource> SoundManager::*source;
    const char* field;
  };
  // Each field name serves three times: as the name of the source in the records, as the end of
  // the journal key and as the word looked for in the log.
  const Loop loops[] = {
      {&SoundManager::PlayDryerLoop, &SoundManager::dryer, "dryer"},
      {&SoundManager::PlayRubbingLoop, &SoundManager::rubbingLoop, "rubbingLoop"},
      {&SoundManager::PlayscanningLoop, &SoundManager::scanningLoop, "scanningLoop"},
      {&SoundManager::PlayBrushingLoop, &SoundManager::brushingLoop, "brushingLoop"},
      {&SoundManager::PlayShowerLoop, &SoundManager::showerLoop, "showerLoop"},
      {&SoundManager::PlaySoapLoop, &SoundManager::soapLoop, "soapLoop"},
  };
  SoundManager& sm = sound();
  for (const Loop& l : loops) {
    SCOPED_TRACE(l.field);
    rt::AudioSource* src = sm.*l.source;
    // Only starts are counted, so a loop restarted by a second "on" would show as 2.
    auto plays = [&] {
      int n = 0;
      for (auto& r : records()) n += r.source == l.field && r.kind == rt::AudioRecord::Play;
      return n;
    };
    const std::string key = std::string("loop.") + l.field;
    (sm.*l.switchOn)(false);  // off while silent: nothing happens
    EXPECT_FALSE(src->isPlaying());
    // Switching off a loop that never ran must still leave its state as "off" and must not fail.
    EXPECT_EQ(journal().state(key), "off");

    (sm.*l.switchOn)(true);
    // Twelve frames pass between the two switches, so the second one meets a loop that is already
    // running and not one started in the same frame.
    run(0.2);
    (sm.*l.switchOn)(true);
    run(0.2);
    EXPECT_TRUE(src->isPlaying());
    EXPECT_EQ(plays(), 1) << "a second 'on' does not restart the loop";
    EXPECT_EQ(journal().state(key), "on");

    (sm.*l.switchOn)(false);
    EXPECT_FALSE(src->isPlaying());
    EXPECT_EQ(journal().state(key), "off");
  }
  EXPECT_TRUE(sm.backgroundLoop->isPlaying()) << "switching loops leaves the music alone";
  EXPECT_FALSE(w.log().contains("SoundManager"));

  sm.rubbingLoop = nullptr;
  sm.PlayRubbingLoop(true);
  // With no source the switch logs the field's name and leaves the state "off". An "on" here would
  // claim a sound that nobody hears.
  EXPECT_TRUE(w.log().contains("rubbingLoop"));
  EXPECT_EQ(journal().state("loop.rubbingLoop"), "off");
}

TEST_F(Effects, MusicVolumeReachesTheBackgroundSource) {
  SoundManager& sm = sound();
  sm.SetBackgroundMusicVolume(0.2f);
  sm.SetBackgroundMusicPitch(1.5f);
  EXPECT_FLOAT_EQ(sm.backgroundLoop->volume, 0.2f);
  EXPECT_FLOAT_EQ(sm.backgroundLoop->pitch, 1.5f);
  // Both values are changed while the music plays, and neither change may stop it.
  EXPECT_TRUE(sm.backgroundLoop->isPlaying());
}

TEST_F(Effects, ADuplicateManagerDestroysItsOwnObject) {
  SoundManager& first = sound();
  ParticleManger& firstPm = particles();
  EXPECT_EQ(SoundManager::instance(), &first);
  EXPECT_EQ(ParticleManger::instance(), &firstPm);
  EXPECT_TRUE(first.object().persistent());

  // The second copies are already marked for destruction when they are returned. Their references
  // may be used only until the next step, which frees them.
  SoundManager& second = sound();
  ParticleManger& secondPm = particles();
  EXPECT_TRUE(second.object().isDestroyPending());
  EXPECT_TRUE(secondPm.object().isDestroyPending());
  w.step(kDt, kDt);
  // The step has removed the duplicates, and the instances must still be the first pair: a
  // duplicate going away must not clear or replace them.
  EXPECT_EQ(roots("SoundManager").size(), 1u);
  EXPECT_EQ(roots("ParticleManger").size(), 1u);
  EXPECT_EQ(SoundManager::instance(), &first);
  EXPECT_EQ(ParticleManger::instance(), &firstPm);
  EXPECT_TRUE(first.backgroundLoop->isPlaying()) << "the duplicate's music stopped, not ours";
  int musicStarts = 0;
  // The records cover the whole world, so a start by either sound manager would be counted.
  for (auto& r : records()) musicStarts += r.kind == rt::AudioRecord::Play;
  EXPECT_EQ(musicStarts, 1) << "a doomed duplicate never starts its music";

  w.destroy(first.object());
  w.destroy(firstPm.object());
  w.step(kDt, kDt);
  // Once the real managers are gone the instance must read null; a pointer left behind would lead
  // to freed memory.
  EXPECT_EQ(SoundManager::instance(), nullptr) << "no freed manager is handed out";
  EXPECT_EQ(ParticleManger::instance(), nullptr);
}

TEST_F(Effects, TwoStarsInOneFrameAreTwoCopiesEachWithItsOwnLifetime) {
  // The sound manager has to exist first, because a star plays its sparkle through it.
  sound();
  ParticleManger& pm = particles();
  auto& target = w.createObject("Patient");
  target.setLocalPosition({-300, 120, 0});
  pm.showStarParticle(&target);
  run(0.1);
  pm.showStarParticle(&target);
  // Two calls in one frame must not be merged: with the earlier one they make three copies, three
  // cues and three journal entries.
  pm.showStarParticle(&target);

  auto copies = roots("StarParticle");
  ASSERT_EQ(copies.size(), 3u);
  for (rt::Object* c : copies) {
    // The copy has no parent, so the patient's later moves or removal cannot affect it.
    EXPECT_EQ(c->parent(), nullptr);
    EXPECT_EQ(c->worldPosition(), (rt::Vec3{-300, 120, 0}));
    ASSERT_GT(c->childCount(), 0u) << "stars are out at once";
    auto* img = c->child(0)->find<rt::Image>();
    ASSERT_NE(img, nullptr);
    EXPECT_FALSE(img->touchable) << "particles never catch the child's touch";
  }
  EXPECT_EQ(count("cue", "PlaySparkleSound"), 3u);
  EXPECT_EQ(count("particle", "star"), 3u);

  // The frames are 6 and then 43, so the first copy is 49 frames old and gone while the other two,
  // 43 frames old, remain. Six frames later those reach 49 as well and go too.
  run(0.72);  // 0.82 s after the first call
  EXPECT_EQ(roots("StarParticle").size(), 2u);
  run(0.1);
  EXPECT_EQ(roots("StarParticle").size(), 0u);
}

TEST_F(Effects, PointingSparkleOutlivesTheViewAndStaysWhereItWasPut) {
  sound();
  ParticleManger& pm = particles();
  auto& view = w.createObject("CatView");
  view.setLocalPosition({300, 200, 0});
  view.setLocalEuler({0, 0, 30});
  auto& spot = w.createObject("Leaf1", &view);
  spot.setLocalPosition({50, 0, 0});
  // The spot's world position is taken before the view moves, as the sparkle must stay at this
  // point.
  const rt::Vec3 at = spot.worldPosition();

  pm.showPointingParticle(&spot);
  ASSERT_EQ(roots("PointingParticle").size(), 1u);
  rt::Object* copy = roots("PointingParticle")[0];
  // The view is turned by 30 degrees, so a copy that took over the spot's rotation would show it
  // here.
  EXPECT_EQ(copy->worldEuler().z, 0.f) << "spawned unrotated";
  run(0.5);
  // Moving the view before destroying it catches a copy that follows it, and destroying it catches
  // one that hangs below it.
  view.setLocalPosition({0, 0, 0});  // the view moves on, then goes
  w.destroy(view);
  run(1.4);  // 1.9 s
  // The assertion also guards the copy pointer used next, which is valid only while that copy
  // lives.
  ASSERT_EQ(roots("PointingParticle").size(), 1u);
  EXPECT_FLOAT_EQ(copy->worldPosition().x, at.x);
  EXPECT_FLOAT_EQ(copy->worldPosition().y, at.y);
  // The copy was still there after 114 frames (1.9 s) and must be gone after 123 (2.05 s), which
  // brackets its lifetime.
  run(0.15);
  EXPECT_TRUE(roots("PointingParticle").empty());
  EXPECT_EQ(count("cue", "PlaySparkleSound"), 1u);
}

TEST_F(Effects, BinPuffIsSilent) {
  sound();
  ParticleManger& pm = particles();
  auto& bin = w.createObject("Bin");
  // The count is taken after the sound manager is made, so the start of the music does not disturb
  // the comparison.
  const std::size_t before = records().size();
  pm.showTrashParticle(&bin);
  EXPECT_EQ(records().size(), before);
  EXPECT_EQ(count("particle", "trash"), 1u);
  EXPECT_EQ(count("cue", "PlaySparkleSound"), 0u);
  // 87 frames leave the puff in place and 6 more remove it, so its lifetime lies between 1.45 s
  // and 1.55 s.
  run(1.45);
  EXPECT_EQ(roots("TrashParticle").size(), 1u);
  run(0.1);
  EXPECT_TRUE(roots("TrashParticle").empty());
}

TEST_F(Effects, NoObjectOrNoTemplateIsAnErrorThatSpawnsNothing) {
  sound();
  ParticleManger& pm = particles();
  auto& spot = w.createObject("Spot");
  pm.showStarParticle(nullptr);
  EXPECT_TRUE(w.log().contains("no object"));
  // Emptying the reference stands for a manager whose template was never set; the log must name
  // the field.
  pm.pointinParticle = {};
  pm.showPointingParticle(&spot);
  EXPECT_TRUE(w.log().contains("pointinParticle"));
  EXPECT_TRUE(roots("StarParticle").empty());
  EXPECT_TRUE(roots("PointingParticle").empty());
  // The sound manager is present, so an empty journal means that both checks come before the
  // sparkle is played and before anything is spawned.
  EXPECT_TRUE(journal().entries().empty()) << "no sound, no particle";
}

TEST_F(Effects, MoveActionGoesToTheMarkersWorldPointOnce) {
  ParticleManger& pm = particles();
  auto& parent = w.createObject("Table");
  parent.setLocalPosition({200, 100, 0});
  auto& marker = w.createObject("EndPoint", &parent);
  // The marker's world point is (200 + 50, 100 - 40) = (250, 60). A move to its local position
  // would end at (50, -40) instead.
  marker.setLocalPosition({50, -40, 0});
  auto& tool = w.createObject("Tool");
  tool.setLocalPosition({0, 0, 7});
  pm.MoveAction(&tool, &marker, 0.5f, rt::Ease::linear);
  run(0.25);
  // Half of the 0.5 s at a linear pace is half of 250, so 125. The tolerance of 3 is less than the
  // 8.3 units covered in one frame.
  EXPECT_NEAR(tool.worldPosition().x, 125, 3);
  // This runs 0.25 s past the end, so the exact values below also show that the tool neither
  // overshoots nor starts again.
  run(0.5);
  EXPECT_FLOAT_EQ(tool.worldPosition().x, 250);
  EXPECT_FLOAT_EQ(tool.worldPosition().y, 60);
  EXPECT_FLOAT_EQ(tool.worldPosition().z, 7) << "only x and y move";
  pm.MoveAction(nullptr, &marker, 0.5f, rt::Ease::linear);  // harmless
}


// A device that plays every clip until it is stopped, so that a line still
// being spoken can be seen.
class HeldBackend : public rt::AudioBackend {
 public:
  int play(const std::string&, float, float, bool) override {
    // Handles count up from 0 and are not reused, so the size of the set is the number of sounds
    // still playing.
    playing.insert(next);
    return next++;
  }
  void stop(int handle) override { playing.erase(handle); }
  bool isPlaying(int handle) const override { return playing.count(handle) != 0; }
  void setVolume(int, float) override {}
  // Claiming to have every clip lets the spoken lines play whatever files are there.
  bool hasClip(const std::string&) const override { return true; }
  std::set<int> playing;
  int next = 0;
};

TEST_F(Effects, ANewLineCutsTheOneStillSpokenAndTheSwitchesSilenceThem) {
  auto owned = std::make_unique<HeldBackend>();
  // The reference is taken before ownership moves to the audio system, and it stays good for as
  // long as that system keeps this backend.
  HeldBackend& device = *owned;
  // The device is put in before the manager is made, so that the music gets a handle on it and is
  // counted in before.
  w.system<rt::Audio>().setBackend(std::move(owned));
  SoundManager& sm = sound();
  const std::size_t before = device.playing.size();  // the music

  sm.SpeakCard(2);
  sm.SpeakTreatmentDone();
  EXPECT_EQ(device.playing.size(), before + 1) << "two lines at once";
  // The music, the first line, its stop and the second line should all be recorded; the check
  // protects the index two from the end. The stop must come directly before the new line's start.
  ASSERT_GE(records().size(), 3u);
  const auto& stop = records()[records().size() - 2];
  EXPECT_EQ(stop.kind, rt::AudioRecord::Stop);
  EXPECT_EQ(stop.clip, "voice-card-bunny") << "the stop names the line it cut";
  EXPECT_EQ(records().back().clip, "voice-treatment-done");
  EXPECT_EQ(count("cue", "voice-card-bunny"), 1u);
  EXPECT_EQ(count("cue", "voice-treatment-done"), 1u);

  // The player's switch stops the line being said and is saved.
  sm.SetVoiceOn(false);
  EXPECT_EQ(device.playing.size(), before);
  // The fallback passed in is 1, so reading 0 proves that the switch was really written.
  EXPECT_EQ(w.system<rt::Preferences>().getInt(game::kVoiceOnKey, 1), 0);
  // Counted after the switch, so the record of the stopped line is already in it and any further
  // record would be a new sound.
  const std::size_t silentFrom = records().size();
  sm.SpeakPhoto();
  sm.SpeakQuitQuestion();
  EXPECT_EQ(records().size(), silentFrom);
  EXPECT_EQ(count("cue", "voice-photo"), 0u);

  // The studio's setting wins over the player's switch.
  sm.SetVoiceOn(true);
  w.system<rt::SystemServices>().setConfig(game::kVoiceEnabledSetting, "false");
  // The player's switch is on again here, so only the setting can be what keeps this line silent.
  sm.SpeakAskGrownUp();
  EXPECT_EQ(count("cue", "voice-ask-grown-up"), 0u);
  w.system<rt::SystemServices>().setConfig(game::kVoiceEnabledSetting, "true");
  // The same call now speaks with no restart, so the setting is looked up for each line.
  sm.SpeakAskGrownUp();
  EXPECT_EQ(count("cue", "voice-ask-grown-up"), 1u);

  // A card for a patient there is none of says so and stays silent.
  sm.SpeakCard(5);
  // Speech is fully on at this point, so the silence comes from the number itself. Both ends are
  // tried: one too high and one negative.
  sm.SpeakCard(-1);
  EXPECT_TRUE(w.log().contains("no card voice for patient 5"));
  EXPECT_TRUE(w.log().contains("no card voice for patient -1"));
}

}  // namespace
