#include "platform/scene/event.h"

#include "platform/scene/world.h"

namespace rt {

void Event::fire(World& world) const {
  // Receivers may change the event (or destroy its owner) while it fires.
  const auto receivers = receivers_;
  for (const auto& r : receivers)
    if (Object* target = world.findObjectById(r.target)) target->callByName(r.method, r.arg);
}

}  // namespace rt
