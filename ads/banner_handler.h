// Per-screen banner control: shows or hides the AdMob banner when its
// object is enabled and disabled; with Hide on enable it also keeps the
// banner hidden every frame while its screen is up.
#pragma once

#include "platform/scene/type_builder.h"

namespace game {

class BannerHandler : public rt::Component {
  RT_COMPONENT(BannerHandler)
 public:
  enum class BannerView : int { Show = 0, Hide = 1 };
  BannerView BannerOnEnable = BannerView::Show;
  BannerView BannerOnDisable = BannerView::Hide;

  void becameActive() override;
  void afterTweens() override;
  void becameInactive() override;

 private:
  void apply(BannerView v);
};

}  // namespace game
