/*
 * Flips one stored on/off preference, picked by `music`, and keeps the two icons in step with it.
 * The preference is the only copy of the state: isOn() reads it afresh, and show() redraws both
 * icons from it after a toggle.
 */
#include "screens/audio_switch.h"

#include "core/sound_manager.h"
#include "platform/store/store.h"
#include "platform/system/system.h"

namespace game {

RT_TYPE_BEGIN(AudioSwitch)
  RT_METHOD(Toggle)
  RT_FIELD(music)
  RT_FIELD(onIcon)
  RT_FIELD(offIcon)
RT_TYPE_END

namespace {
const char* key(bool music) { return music ? kMusicOnKey : kSoundOnKey; }
void click() {
  if (SoundManager* s = SoundManager::instance()) s->PlayButtonClickSound();
}
}  // namespace

// A preference not stored yet reads as 1, so a switch starts out on.
bool AudioSwitch::isOn() const { return world().system<rt::Preferences>().getInt(key(music), 1) != 0; }

void AudioSwitch::prepare() {
  if (auto* sys = world().findSystem<rt::SystemServices>(); sys && sys->config("menu.audioSwitches") == "false") {
    object().setOn(false);
    return;
  }
  show();
}

void AudioSwitch::Toggle() {
  const bool on = !isOn();
  // The click is heard either way: before the sounds go off, after they
  // come back.
  if (!on) click();
  // Stored first: applyAudioSwitches() gets only the world, not the new value.
  world().system<rt::Preferences>().setInt(key(music), on ? 1 : 0);
  applyAudioSwitches(world());
  if (on) click();
  world().log().info(std::string(music ? "music " : "sounds ") + (on ? "on" : "off"));
  show();
}

void AudioSwitch::show() {
  const bool on = isOn();
  if (onIcon) onIcon->setOn(on);
  if (offIcon) offIcon->setOn(!on);
}

}  // namespace game
