/*
 * Counts every grant, even when no sticker is set, and otherwise shows the one sticker and plays a
 * sparkle sound.
 */
#include "screens/reward_sticker.h"

#include "core/sound_manager.h"
#include "platform/tween/tween.h"

namespace game {

RT_TYPE_BEGIN(RewardSticker)
  RT_METHOD(Grant)
  RT_FIELD(sticker)
  RT_FIELD(granted)
RT_TYPE_END

void RewardSticker::Grant() {
  ++granted;
  rt::Object* s = sticker;
  if (!s) return;
  s->setOn(true);
  if (SoundManager* sound = SoundManager::instance()) sound->PlaySparkleSound();
}

}  // namespace game
