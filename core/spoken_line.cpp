/*
 * Hands its line to the sound manager whenever the object becomes active.
 */
#include "core/spoken_line.h"

#include "core/sound_manager.h"

namespace game {

RT_TYPE_BEGIN(SpokenLine)
  RT_FIELD(line)
RT_TYPE_END

void SpokenLine::becameActive() {
  if (SoundManager* sound = SoundManager::instance()) sound->Speak(line);
}

}  // namespace game
