// Registers the runtime's built-in components (images, texts, buttons,
// colliders, bodies, audio sources and the particle emitter).
#pragma once

#include "platform/scene/template.h"

namespace rt {
void registerPlatformTypes(TypeRegistry& reg);
}
