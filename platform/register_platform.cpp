#include "platform/register_platform.h"

namespace rt {

void registerPlatformTypes(TypeRegistry& reg) { (void)reg; }

}  // namespace rt
