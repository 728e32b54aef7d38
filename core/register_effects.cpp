/*
 * Adds the sound, spoken line, particle, hint and turn-device components to the type registry when
 * registerCoreTypes() runs.
 */
#include "core/game_types.h"
#include "core/hint_guide.h"
#include "core/particle_manager.h"
#include "core/sound_manager.h"
#include "core/spoken_line.h"
#include "core/turn_device_notice.h"

namespace game {

void registerEffectsTypes(rt::TypeRegistry& reg) {
  reg.add<SoundManager>();
  reg.add<SpokenLine>();
  reg.add<ParticleManger>();
  reg.add<HintGuide>();
  reg.add<TurnDeviceNotice>();
}

}  // namespace game
