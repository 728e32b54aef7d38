// Template-wired events: an ordered list of receivers, each an object and the
// name of a method that one or more of its components answer to. Firing
// calls them in order; receivers whose object is gone are skipped.
#pragma once

#include <string>
#include <vector>

#include "platform/scene/scene.h"

namespace rt {

struct EventReceiver {
  ObjectId target = 0;
  std::string method;
  MethodArg arg;  // passed to a method that takes one
};

class Event {
 public:
  void add(const Object& target, std::string method, MethodArg arg = {}) {
    receivers_.push_back({target.id(), std::move(method), std::move(arg)});
  }
  void clear() { receivers_.clear(); }
  bool empty() const { return receivers_.empty(); }
  const std::vector<EventReceiver>& receivers() const { return receivers_; }
  // Calls every receiver in order, in the given world.
  void fire(World& world) const;

 private:
  std::vector<EventReceiver> receivers_;
};

}  // namespace rt
