#include "platform/register_platform.h"

#include "platform/ui/ui.h"

namespace rt {

void registerPlatformTypes(TypeRegistry& reg) {
  reg.add<Image>();
  reg.add<Text>();
  reg.add<Button>();
}

}  // namespace rt
