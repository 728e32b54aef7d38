#include "ads/banner_handler.h"

#include "ads/ads_manager.h"

namespace game {

RT_TYPE_BEGIN(BannerHandler)
  RT_FIELD(BannerOnEnable)
  RT_FIELD(BannerOnDisable)
RT_TYPE_END

void BannerHandler::apply(BannerView v) {
  AdsManager* m = AdsManager::instance;
  if (v == BannerView::Show) {
    adLog("showing banner");
    if (m) m->ShowMyBanner();
  } else if (v == BannerView::Hide) {
    adLog("Hidding banner");
    if (m) m->HideBanner();
  }
}

void BannerHandler::becameActive() { apply(BannerOnEnable); }

// A screen on its way out no longer holds the banner down.
void BannerHandler::afterTweens() {
  if (object().isDestroyPending()) return;
  if (BannerOnEnable == BannerView::Hide && AdsManager::instance) AdsManager::instance->HideBanner();
}

void BannerHandler::becameInactive() { apply(BannerOnDisable); }

}  // namespace game
