#include "ads/banner_handler.h"

#include "ads/ads_manager.h"
#include "platform/system/system.h"

namespace game {

RT_TYPE_BEGIN(BannerHandler)
  RT_FIELD(BannerOnEnable)
  RT_FIELD(BannerOnDisable)
RT_TYPE_END

namespace {
// "ads.screenBanner" "ShowBanner": screens show the banner through the
// facade's ShowBanner, which obeys the stored "show_banner" (0 takes the
// banner away); otherwise through ShowMyBanner. "ads.hiddenBanner"
// "DestoryBanner": screens that hide the banner destroy it (the next screen
// that shows one asks for a new one); otherwise they hide it.
std::string setting(rt::World& w, const char* key) {
  auto* sys = w.findSystem<rt::SystemServices>();
  return sys ? sys->config(key) : std::string();
}

void hide(rt::World& w, AdsManager& m) {
  if (setting(w, "ads.hiddenBanner") == "DestoryBanner") {
    m.DestoryBanner();
    m.HideBanner();  // the fallback too
  } else {
    m.HideBanner();
  }
}
}  // namespace

void BannerHandler::apply(BannerView v) {
  AdsManager* m = AdsManager::instance;
  if (v == BannerView::Show) {
    adLog("showing banner");
    if (!m) return;
    if (setting(world(), "ads.screenBanner") == "ShowBanner") m->ShowBanner();
    else m->ShowMyBanner();
  } else if (v == BannerView::Hide) {
    adLog("Hidding banner");
    if (m) hide(world(), *m);
  }
}

void BannerHandler::becameActive() { apply(BannerOnEnable); }

// A screen on its way out no longer holds the banner down.
void BannerHandler::afterTweens() {
  if (object().isDestroyPending()) return;
  if (BannerOnEnable == BannerView::Hide && AdsManager::instance) hide(world(), *AdsManager::instance);
}

void BannerHandler::becameInactive() { apply(BannerOnDisable); }

}  // namespace game
