#include "platform/register_platform.h"

namespace rt {

// Each module registers its built-in components from its own file.
void registerUiTypes(TypeRegistry& reg);
void registerPhysicsTypes(TypeRegistry& reg);
void registerAudioTypes(TypeRegistry& reg);
void registerParticleTypes(TypeRegistry& reg);

void registerPlatformTypes(TypeRegistry& reg) {
  registerUiTypes(reg);
  registerPhysicsTypes(reg);
  registerAudioTypes(reg);
  registerParticleTypes(reg);
}

}  // namespace rt
