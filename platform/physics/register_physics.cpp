#include "platform/scene/template.h"

namespace rt {

void registerPhysicsTypes(TypeRegistry& reg) { (void)reg; }

}  // namespace rt
