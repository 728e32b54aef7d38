// The ad inspector: a panel over everything that shows, live, each
// network's state, the probe, the placement counters, the last network
// order and who served it, and the timed interstitial's countdown. F9 (or
// --ad-inspector) opens it; it is how a producer sees why an ad did or did
// not show.
#pragma once

#include <string>
#include <vector>

#include "platform/scene/ref.h"
#include "platform/scene/type_builder.h"

namespace game {

class AdInspector : public rt::Component {
  RT_COMPONENT(AdInspector)
 public:
  bool open = false;
  void Toggle();
  // The lines as shown (also when closed), for tests and state dumps.
  std::vector<std::string> lines() const;

  void beforeFirstFrame() override;
  void everyFrame() override;
  void afterTweens() override;

 private:
  void build();
  rt::Ref<rt::Object> panel_;
  std::vector<rt::Ref<rt::Object>> rows_;
};

}  // namespace game
