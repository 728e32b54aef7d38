// Registers every component class of the game with the template loader.
#pragma once

#include "platform/scene/template.h"

namespace game {

void registerCoreTypes(rt::TypeRegistry& reg);
void registerTreatmentTypes(rt::TypeRegistry& reg);
void registerScreensTypes(rt::TypeRegistry& reg);
void registerAdsTypes(rt::TypeRegistry& reg);
void registerServicesTypes(rt::TypeRegistry& reg);
void registerSandboxTypes(rt::TypeRegistry& reg);  // the designers' sandbox view

inline void registerAllTypes(rt::TypeRegistry& reg) {
  registerCoreTypes(reg);
  registerTreatmentTypes(reg);
  registerScreensTypes(reg);
  registerAdsTypes(reg);
  registerServicesTypes(reg);
  registerSandboxTypes(reg);
}

}  // namespace game
