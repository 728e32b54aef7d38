/*
 * Registers AudioSource with the type registry that the caller passes in.
 */
#include "platform/audio/audio.h"

namespace rt {

void registerAudioTypes(TypeRegistry& reg) { reg.add<AudioSource>(); }

}  // namespace rt
