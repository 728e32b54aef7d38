// The one place that plays sound: one method per cue, six loop switches,
// the background music and the spoken lines. Every cue and loop change is
// also written to the world's journal ("cue" entries, "loop.<field>"
// states) so headless runs can tell what would have been heard; a spoken
// line is a "cue" entry named after its clip ("voice-card-cat").
#pragma once

#include <vector>

#include "core/singleton.h"
#include "platform/audio/audio.h"
#include "platform/scene/type_builder.h"

namespace game {

// The player's switch for the spoken lines (1 on, 0 off; absent reads on).
inline constexpr const char* kVoiceOnKey = "voiceOn";
// The studio's switch in config/settings.json: "false" silences every
// spoken line whatever the player chose.
inline constexpr const char* kVoiceEnabledSetting = "voice.enabled";

// Whether spoken lines are heard in `world` now (both switches on).
bool voicesOn(rt::World& world);
// Speaks `clip` on `source`, first stopping the line that source still
// speaks, so lines never overlap. Silent (no record, no journal entry) when
// voices are off, the clip is empty or there is no source.
void speak(rt::World& world, rt::AudioSource* source, const rt::ClipRef& clip);

// The player's switches on the main menu, stored as 1 (on, also when
// absent) or 0 (off).
inline constexpr const char* kSoundOnKey = "SoundOn";
inline constexpr const char* kMusicOnKey = "MusicOn";
// Tells the audio what the stored switches say.
void applyAudioSwitches(rt::World& world);

class SoundManager : public rt::Component, public Singleton<SoundManager> {
  RT_COMPONENT(SoundManager)
 public:
  bool isTesting = false;
  rt::Ref<rt::AudioSource> backgroundLoop;
  rt::Ref<rt::AudioSource> dryer;
  rt::Ref<rt::AudioSource> rubbingLoop;
  rt::Ref<rt::AudioSource> scanningLoop;
  rt::Ref<rt::AudioSource> showerLoop;
  rt::Ref<rt::AudioSource> brushingLoop;
  rt::Ref<rt::AudioSource> soapLoop;
  rt::ClipRef buttonClick, catSound, catCryingSound, toolComesSound, toolGoesSound, popupOpenSound,
      popupCloseSound, trashSound, sparkleSound, scannerSound, collisionSound, biteSound;
  std::vector<rt::ClipRef> girlsSound;
  rt::ClipRef dogSound, dogCryingSound, bunnySound, tigerSound, pandaSound, beepSound, warningSound, injectionSound, medicineSound,
      stampSound, cameraSound, levelCompletedSound, dropSound, insectKillingSound, shampooSound;
  bool showDebugLogs = false;
  // The spoken lines: one source, so a new line cuts the one before.
  rt::Ref<rt::AudioSource> voice;
  std::vector<rt::ClipRef> cardVoices;  // the diagnosis card, by patient index
  rt::ClipRef treatmentDoneVoice, photoVoice, quitQuestionVoice, askGrownUpVoice;

  void SetBackgroundMusicVolume(float value);
  void SetBackgroundMusicPitch(float value);

  void PlayButtonClickSound();
  void PlayCatSound();
  void PlayCatCryingSound();
  void PlayToolComesSound();
  void PlayToolGoesSound();
  void PlayPopupOpenGoesSound();
  void PlayPopupCloseSound();
  void PlayTrashSound();
  void PlaySparkleSound();
  void PlayScannerSound();
  void PlayCollisionSound();
  void PlayBiteSound();
  void PlayGirlSound();
  void PlayDogSound();
  void PlayBunnySound();
  void PlayTigerSound();
  void PlayPandaSound();
  // The patient's own voice, by patient index (0 cat ... 4 panda).
  void PlayPatientSound(int patient);
  void PlayBeepSound();
  void playWarningSound();
  void playInjectionSound();
  void playmedicineSound();
  void playstampSound();
  void playcameraSound();
  void playLevelCompletedSound();
  void playDropSound();
  void PlayInsectKillingSound();
  void PlayShampooSound();

  void SpeakCard(int patient);
  void SpeakTreatmentDone();
  void SpeakPhoto();
  void SpeakQuitQuestion();
  void SpeakAskGrownUp();
  // Says a line on the voice source, as the methods above do (an empty
  // clip says nothing).
  void Speak(const rt::ClipRef& line);
  void StopVoice();
  // How long `line` lasts when spoken now: 0 when voices are off or its
  // length is unknown, so a screen that waits for it waits for nothing.
  double lineSeconds(const rt::ClipRef& line);
  double cardLineSeconds(int patient);
  // The player's switch, saved in the preferences; off also stops the line
  // being spoken.
  void SetVoiceOn(bool on);
  bool IsVoiceOn();

  void PlayDryerLoop(bool enable);
  void PlayRubbingLoop(bool enable);
  void PlayscanningLoop(bool enable);
  void PlayBrushingLoop(bool enable);
  void PlayShowerLoop(bool enable);
  void PlaySoapLoop(bool enable);

  void prepare() override;
  void beforeFree() override;
};

}  // namespace game
