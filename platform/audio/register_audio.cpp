#include "platform/scene/template.h"

namespace rt {

void registerAudioTypes(TypeRegistry& reg) { (void)reg; }

}  // namespace rt
