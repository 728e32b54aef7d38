/*
 * Adds the particle emitter component to the given type registry.
 */
#include "platform/particles/particles.h"

namespace rt {

void registerParticleTypes(TypeRegistry& reg) { reg.add<ParticleEmitter>(); }

}  // namespace rt
