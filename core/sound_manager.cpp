/*
 * Turns each sound request into a call on an audio source and a journal entry. Short cues go
 * through cue() to the source on the manager's own object, continuous sounds through switchLoop()
 * to a source of their own, and speech through speak() to the shared voice source. The stored
 * switches act in two ways: effects and music are muted in the audio system by
 * applyAudioSwitches(), while the voice switch is looked up again for each line.
 */
#include "core/sound_manager.h"

#include "platform/scene/journal.h"
#include "platform/store/store.h"
#include "platform/system/system.h"

namespace game {

// Lists methods and fields by name for use from data, such as wired events. PlayPatientSound,
// Speak, IsVoiceOn and the line lengths are not in the list, so they cannot be reached that way.
RT_TYPE_BEGIN(SoundManager)
  RT_METHOD(PlayButtonClickSound)
  RT_METHOD(PlayCatSound)
  RT_METHOD(PlayCatCryingSound)
  RT_METHOD(PlayToolComesSound)
  RT_METHOD(PlayToolGoesSound)
  RT_METHOD(PlayPopupOpenGoesSound)
  RT_METHOD(PlayPopupCloseSound)
  RT_METHOD(PlayTrashSound)
  RT_METHOD(PlaySparkleSound)
  RT_METHOD(PlayScannerSound)
  RT_METHOD(PlayCollisionSound)
  RT_METHOD(PlayBiteSound)
  RT_METHOD(PlayGirlSound)
  RT_METHOD(PlayDogSound)
  RT_METHOD(PlayBunnySound)
  RT_METHOD(PlayTigerSound)
  RT_METHOD(PlayPandaSound)
  RT_METHOD(PlayBeepSound)
  RT_METHOD(playWarningSound)
  RT_METHOD(playInjectionSound)
  RT_METHOD(playmedicineSound)
  RT_METHOD(playstampSound)
  RT_METHOD(playcameraSound)
  RT_METHOD(playLevelCompletedSound)
  RT_METHOD(playDropSound)
  RT_METHOD(PlayInsectKillingSound)
  RT_METHOD(PlayShampooSound)
  // Reachable from wired events that pass the argument.
  RT_METHOD(SetBackgroundMusicVolume)
  RT_METHOD(SetBackgroundMusicPitch)
  RT_METHOD(PlayDryerLoop)
  RT_METHOD(PlayRubbingLoop)
  RT_METHOD(PlayscanningLoop)
  RT_METHOD(PlayBrushingLoop)
  RT_METHOD(PlayShowerLoop)
  RT_METHOD(PlaySoapLoop)
  RT_METHOD(SpeakCard)
  RT_METHOD(SpeakTreatmentDone)
  RT_METHOD(SpeakPhoto)
  RT_METHOD(SpeakQuitQuestion)
  RT_METHOD(SpeakAskGrownUp)
  RT_METHOD(StopVoice)
  RT_METHOD(SetVoiceOn)
  RT_FIELD(isTesting)
  RT_FIELD(backgroundLoop)
  RT_FIELD(dryer)
  RT_FIELD(rubbingLoop)
  RT_FIELD(scanningLoop)
  RT_FIELD(showerLoop)
  RT_FIELD(brushingLoop)
  RT_FIELD(soapLoop)
  RT_FIELD(buttonClick)
  RT_FIELD(catSound)
  RT_FIELD(catCryingSound)
  RT_FIELD(toolComesSound)
  RT_FIELD(toolGoesSound)
  RT_FIELD(popupOpenSound)
  RT_FIELD(popupCloseSound)
  RT_FIELD(trashSound)
  RT_FIELD(sparkleSound)
  RT_FIELD(scannerSound)
  RT_FIELD(collisionSound)
  RT_FIELD(biteSound)
  RT_FIELD(girlsSound)
  RT_FIELD(dogSound)
  RT_FIELD(dogCryingSound)
  RT_FIELD(bunnySound)
  RT_FIELD(tigerSound)
  RT_FIELD(pandaSound)
  RT_FIELD(beepSound)
  RT_FIELD(warningSound)
  RT_FIELD(injectionSound)
  RT_FIELD(medicineSound)
  RT_FIELD(stampSound)
  RT_FIELD(cameraSound)
  RT_FIELD(levelCompletedSound)
  RT_FIELD(dropSound)
  RT_FIELD(insectKillingSound)
  RT_FIELD(shampooSound)
  RT_FIELD(showDebugLogs)
  RT_FIELD(voice)
  RT_FIELD(cardVoices)
  RT_FIELD(treatmentDoneVoice)
  RT_FIELD(photoVoice)
  RT_FIELD(quitQuestionVoice)
  RT_FIELD(askGrownUpVoice)
RT_TYPE_END

bool voicesOn(rt::World& world) {
  // Compared as text: only the exact word "false" silences the voices here. A missing or different
  // value leaves the decision to the player's switch.
  if (world.system<rt::SystemServices>().config(kVoiceEnabledSetting, "true") == "false")
    return false;
  // Read from the store at each call, so a change made by SetVoiceOn() counts from the next line
  // on.
  return world.system<rt::Preferences>().getInt(kVoiceOnKey, 1) != 0;
}

// The early return comes before the stop, so an empty clip or a switched-off voice leaves a line
// already being spoken alone. The journal entry comes last and so stands for a line that was
// started.
void speak(rt::World& world, rt::AudioSource* source, const rt::ClipRef& clip) {
  if (clip.empty() || !source || !voicesOn(world)) return;
  // Stopped before the clip changes, so the stop names the line it cuts.
  if (source->isPlaying()) source->stop();
  source->clip = clip;
  // Reset each time, since the source may be set to loop and a line is said once.
  source->loop = false;
  source->play();
  world.system<rt::Journal>().add("cue", clip.name);
}

namespace {

// Plays `clip` once on the audio source of the manager's own object, looked
// up at each call. An empty clip is a silent cue, not an error.
void cue(SoundManager& sm, const char* method, const rt::ClipRef& clip, float volumeScale = 1) {
  if (clip.empty()) return;
  auto* source = sm.object().find<rt::AudioSource>();
  if (!source) {
    sm.world().log().error(std::string("SoundManager: no audio source on '") + sm.object().name() +
                           "' to play " + method);
    return;
  }
  source->playOneShot(clip, volumeScale);
  // Records the method, not the clip: whichever clip PlayGirlSound draws, the entry is the same.
  // speak() does the opposite and records the clip's name.
  sm.world().system<rt::Journal>().add("cue", method);
}

// A second "on" leaves a playing loop alone; "off" stops it whether or not
// it plays. An unassigned source is a configuration error.
void switchLoop(SoundManager& sm, const char* field, rt::AudioSource* source, bool enable) {
  // Checked for both directions, so switching off an unassigned loop is logged too, and no journal
  // state is written for it.
  if (!source) {
    sm.world().log().error(std::string("SoundManager: loop source '") + field +
                           "' is not assigned");
    return;
  }
  if (enable) {
    if (!source->isPlaying()) source->play();
  } else {
    source->stop();
  }
  // Written at each call, also when the loop was already in that state. Switching the dryer on
  // sets "loop.dryer" to "on".
  sm.world().system<rt::Journal>().setState(std::string("loop.") + field, enable ? "on" : "off");
}

}  // namespace

// Only a stored 0 mutes; an absent key reads as 1 and leaves the sound on. The values are read
// once, so call this again after storing a switch.
void applyAudioSwitches(rt::World& world) {
  auto& prefs = world.system<rt::Preferences>();
  auto& audio = world.system<rt::Audio>();
  audio.setEffectsMuted(prefs.getInt(kSoundOnKey, 1) == 0);
  audio.setMusicMuted(prefs.getInt(kMusicOnKey, 1) == 0);
}

// Claims the single instance, then applies the stored switches, so that earlier choices hold
// without a visit to the menu.
void SoundManager::prepare() {
  claimInstance(*this);
  applyAudioSwitches(world());
}

// Clears the shared pointer only if it points to this component, so freeing a duplicate does not
// take the surviving manager away.
void SoundManager::beforeFree() { releaseInstance(*this); }

// No range is checked here; the value goes to the source as given. The same holds for the pitch
// below.
void SoundManager::SetBackgroundMusicVolume(float value) {
  if (backgroundLoop) backgroundLoop->setVolume(value);
  else world().log().error("SoundManager: backgroundLoop is not assigned");
}

void SoundManager::SetBackgroundMusicPitch(float value) {
  if (backgroundLoop) backgroundLoop->setPitch(value);
  else world().log().error("SoundManager: backgroundLoop is not assigned");
}

// The cue methods pass their own name as the journal label, so renaming one means changing its
// text too. Trash and bite are played at scale 0.5 instead of the default 1.
void SoundManager::PlayButtonClickSound() { cue(*this, "PlayButtonClickSound", buttonClick); }
void SoundManager::PlayCatSound() { cue(*this, "PlayCatSound", catSound); }
void SoundManager::PlayCatCryingSound() { cue(*this, "PlayCatCryingSound", catCryingSound); }
void SoundManager::PlayToolComesSound() { cue(*this, "PlayToolComesSound", toolComesSound); }
void SoundManager::PlayToolGoesSound() { cue(*this, "PlayToolGoesSound", toolGoesSound); }
void SoundManager::PlayPopupOpenGoesSound() { cue(*this, "PlayPopupOpenGoesSound", popupOpenSound); }
void SoundManager::PlayPopupCloseSound() { cue(*this, "PlayPopupCloseSound", popupCloseSound); }
void SoundManager::PlayTrashSound() { cue(*this, "PlayTrashSound", trashSound, 0.5f); }
void SoundManager::PlaySparkleSound() { cue(*this, "PlaySparkleSound", sparkleSound); }
void SoundManager::PlayScannerSound() { cue(*this, "PlayScannerSound", scannerSound); }
void SoundManager::PlayCollisionSound() { cue(*this, "PlayCollisionSound", collisionSound); }
void SoundManager::PlayBiteSound() { cue(*this, "PlayBiteSound", biteSound, 0.5f); }
void SoundManager::PlayDogSound() { cue(*this, "PlayDogSound", dogSound); }
void SoundManager::PlayBunnySound() { cue(*this, "PlayBunnySound", bunnySound); }
void SoundManager::PlayTigerSound() { cue(*this, "PlayTigerSound", tigerSound); }
void SoundManager::PlayPandaSound() { cue(*this, "PlayPandaSound", pandaSound); }
// Goes through the named methods, so patient 1 leaves the journal entry "PlayDogSound". An index
// outside 0 to 4 is ignored without an error, unlike in SpeakCard().
void SoundManager::PlayPatientSound(int patient) {
  switch (patient) {
    case 0: PlayCatSound(); break;
    case 1: PlayDogSound(); break;
    case 2: PlayBunnySound(); break;
    case 3: PlayTigerSound(); break;
    case 4: PlayPandaSound(); break;
    default: break;
  }
}
void SoundManager::PlayBeepSound() { cue(*this, "PlayBeepSound", beepSound); }
void SoundManager::playWarningSound() { cue(*this, "playWarningSound", warningSound); }
void SoundManager::playInjectionSound() { cue(*this, "playInjectionSound", injectionSound); }
void SoundManager::playmedicineSound() { cue(*this, "playmedicineSound", medicineSound); }
void SoundManager::playstampSound() { cue(*this, "playstampSound", stampSound); }
void SoundManager::playcameraSound() { cue(*this, "playcameraSound", cameraSound); }
void SoundManager::playLevelCompletedSound() {
  cue(*this, "playLevelCompletedSound", levelCompletedSound);
}
void SoundManager::playDropSound() { cue(*this, "playDropSound", dropSound); }
void SoundManager::PlayInsectKillingSound() {
  cue(*this, "PlayInsectKillingSound", insectKillingSound);
}
void SoundManager::PlayShampooSound() { cue(*this, "PlayShampooSound", shampooSound); }

void SoundManager::PlayGirlSound() {
  // An empty list is an error, unlike an empty clip in a filled list, which cue() passes over
  // silently. The check must precede the draw, which would have no valid index to give.
  if (girlsSound.empty()) {
    world().log().error("SoundManager: girlsSound holds no clip to cheer with");
    return;
  }
  // With 3 clips the valid indexes are 0 to 2, so the draw below relies on range() leaving out its
  // upper bound.
  const int n = static_cast<int>(girlsSound.size());
  cue(*this, "PlayGirlSound", girlsSound[static_cast<std::size_t>(world().random().range(0, n))]);
}

// With five card voices, patient 5 or -1 is logged and nothing is said; a line already being
// spoken goes on.
void SoundManager::SpeakCard(int patient) {
  if (patient < 0 || static_cast<std::size_t>(patient) >= cardVoices.size()) {
    world().log().error("SoundManager: no card voice for patient " + std::to_string(patient));
    return;
  }
  speak(world(), voice, cardVoices[static_cast<std::size_t>(patient)]);
}
void SoundManager::SpeakTreatmentDone() { speak(world(), voice, treatmentDoneVoice); }
void SoundManager::SpeakPhoto() { speak(world(), voice, photoVoice); }
void SoundManager::SpeakQuitQuestion() { speak(world(), voice, quitQuestionVoice); }
void SoundManager::SpeakAskGrownUp() { speak(world(), voice, askGrownUpVoice); }

void SoundManager::Speak(const rt::ClipRef& line) { speak(world(), voice, line); }

// Tests the clip and the switches as speak() does, so a line kept silent by them is given no time.
// The length is looked up by the clip's name, so the line need not have been started.
double SoundManager::lineSeconds(const rt::ClipRef& line) {
  if (line.empty() || !voicesOn(world())) return 0;
  return world().system<rt::Audio>().clipSeconds(line.name);
}

// An index out of range gives 0 without a log entry; SpeakCard() is the one that reports it.
double SoundManager::cardLineSeconds(int patient) {
  if (patient < 0 || static_cast<std::size_t>(patient) >= cardVoices.size()) return 0;
  return lineSeconds(cardVoices[static_cast<std::size_t>(patient)]);
}

// Does nothing without a source or a playing line, and writes no journal entry.
void SoundManager::StopVoice() {
  if (voice && voice->isPlaying()) voice->stop();
}

// Switching on does not resume a line that was cut. The setting "voice.enabled" still comes first,
// so IsVoiceOn() can stay false after SetVoiceOn(true).
void SoundManager::SetVoiceOn(bool on) {
  world().system<rt::Preferences>().setInt(kVoiceOnKey, on ? 1 : 0);
  if (!on) StopVoice();
}

bool SoundManager::IsVoiceOn() { return voicesOn(world()); }

// The text given to switchLoop() names both the journal state and the field in the error message,
// so keep it equal to the member's name.
void SoundManager::PlayDryerLoop(bool enable) { switchLoop(*this, "dryer", dryer, enable); }
void SoundManager::PlayRubbingLoop(bool enable) {
  switchLoop(*this, "rubbingLoop", rubbingLoop, enable);
}
void SoundManager::PlayscanningLoop(bool enable) {
  switchLoop(*this, "scanningLoop", scanningLoop, enable);
}
void SoundManager::PlayBrushingLoop(bool enable) {
  switchLoop(*this, "brushingLoop", brushingLoop, enable);
}
void SoundManager::PlayShowerLoop(bool enable) {
  switchLoop(*this, "showerLoop", showerLoop, enable);
}
void SoundManager::PlaySoapLoop(bool enable) { switchLoop(*this, "soapLoop", soapLoop, enable); }

}  // namespace game
