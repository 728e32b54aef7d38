// The one place that plays sound: one method per cue, six loop switches,
// and the background music. Every cue and loop change is also written to
// the world's journal ("cue" entries, "loop.<field>" states) so headless
// runs can tell what would have been heard.
#pragma once

#include <vector>

#include "core/singleton.h"
#include "platform/audio/audio.h"
#include "platform/scene/type_builder.h"

namespace game {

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
  rt::ClipRef dogSound, dogCryingSound, beepSound, warningSound, injectionSound, medicineSound,
      stampSound, cameraSound, levelCompletedSound, dropSound, insectKillingSound, shampooSound;
  bool showDebugLogs = false;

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

  void PlayDryerLoop(bool enable);
  void PlayRubbingLoop(bool enable);
  void PlayscanningLoop(bool enable);
  void PlayBrushingLoop(bool enable);
  void PlayShowerLoop(bool enable);
  void PlaySoapLoop(bool enable);

  void awake() override;
  void onDestroy() override;
};

}  // namespace game
