#include "platform/scene/template.h"

namespace rt {

void registerParticleTypes(TypeRegistry& reg) { (void)reg; }

}  // namespace rt
