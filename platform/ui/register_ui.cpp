/*
 * Adds the five UI component types to the given registry.
 */
#include "platform/ui/ui.h"

namespace rt {

void registerUiTypes(TypeRegistry& reg) {
  reg.add<Image>();
  reg.add<Text>();
  reg.add<Button>();
  reg.add<ClipChildren>();
  reg.add<Bleed>();
}

}  // namespace rt
