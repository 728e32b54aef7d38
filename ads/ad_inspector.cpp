/*
 * Builds a text panel and, while it is open, rewrites its rows each frame from the live state of
 * the ad layer. beforeFirstFrame reads the setting and builds the panel; everyFrame turns the key
 * into a flip of open; afterTweens applies open to the panel and copies lines() into the rows.
 * lines() stores nothing: it reads the singletons and the world's systems afresh and shows a dash,
 * a no or a short note where a singleton is missing.
 */
#include "ads/ad_inspector.h"

#include <cstdio>

#include "ads/ad_pacing.h"
#include "ads/connectivity.h"
#include "ads/networks.h"
#include "ads/placements.h"
#include "platform/net/net.h"
#include "platform/sdk/ads_sdk.h"
#include "platform/system/system.h"
#include "platform/ui/ui.h"

namespace game {

RT_TYPE_BEGIN(AdInspector)
  RT_METHOD(Toggle)
  RT_FIELD(open)
RT_TYPE_END

namespace {

// Must cover the longest result of lines(): 22 lines, or 23 when a CallAdsAfterDelay is found.
// afterTweens fills only the rows that exist, so a line added there without raising this pushes
// the last one, Failures, off the panel.
constexpr int kRows = 23;
constexpr float kRowHeight = 32;

const char* yes(bool b) { return b ? "yes" : "no"; }

// A readiness question to an SDK that may itself be failing.
template <class F>
std::string ask(F&& f) {
  // Caught here, so a failing SDK costs one cell of the panel and not the rest of lines().
  try {
    return f() ? "yes" : "no";
  } catch (...) {
    return "fault";
  }
}

std::string seconds(double s) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", s);
  return buf;
}

}  // namespace

void AdInspector::beforeFirstFrame() {
  // The setting can only switch the panel on; any other value leaves open as it was. It is read
  // before build(), which takes the panel's first state from open.
  if (auto* sys = world().findSystem<rt::SystemServices>())
    if (sys->config("ads.inspector") == "true") open = true;
  build();
}

void AdInspector::build() {
  rt::Object* host = world().findObject("AdOverlay");
  if (!host) host = &object();
  rt::Object& panel = world().createObject("AdInspectorPanel", host);
  const float height = kRows * kRowHeight + 24;
  // The height is 23 * 32 + 24 = 760, so the centre lies at 470 - 380 = 90. Subtracting half the
  // height keeps the top edge at 470 when kRows changes; the panel grows downwards.
  panel.setLocalPosition({-540, 470 - height / 2, 0});
  panel.setSize({820, height});
  panel.setHasRect(true);
  auto& back = panel.attach<rt::Image>();
  back.sprite = rt::SpriteRef{"screen-white"};
  back.color = {0.05f, 0.08f, 0.12f, 0.88f};
  back.touchable = false;
  back.keepAspect = false;
  panel_ = &panel;
  for (int i = 0; i < kRows; ++i) {
    rt::Object& row = world().createObject("AdInspectorRow" + std::to_string(i), &panel);
    // Measured from the panel's centre: row 0 sits at 380 - 12 - 16 = 352 and row 22 at 352 - 704
    // = -352, which leaves a margin of 12 above and below.
    row.setLocalPosition({0, height / 2 - 12 - kRowHeight / 2 - i * kRowHeight, 0});
    row.setSize({790, 32});
    row.setHasRect(true);
    auto& t = row.attach<rt::Text>();
    t.fontSize = 23;
    t.bold = false;
    t.align = rt::TextAlign::Left;
    t.color = {0.85f, 0.95f, 1, 1};
    rows_.push_back(&row);
  }
  panel.setOn(open);
}

// Changes only the flag; the panel follows in the next afterTweens, so setting open directly works
// as well.
void AdInspector::Toggle() { open = !open; }

void AdInspector::everyFrame() {
  if (world().system<rt::Input>().keyDown("F9")) Toggle();
}

std::vector<std::string> AdInspector::lines() const {
  std::vector<std::string> out;
  rt::World& w = world();
  auto& sdks = w.system<rt::AdSdks>();
  auto status = [&](rt::AdNetwork n) {
    const auto& s = sdks.status(n);
    return "   last: " + (s.lastEvent.empty() ? std::string("-") : s.lastEvent) +
           " | error: " + (s.lastError.empty() ? std::string("-") : s.lastError);
  };
  out.push_back("AD INSPECTOR (F9)   t=" + seconds(w.clock().time()) + "s   remote showAds=" + yes(remoteShowAds()));

  auto* admob = AdmobStarter::_instance;
  std::string banner = "none";
  // A banner that is really on the screen overrides this state below. It may belong to another
  // network, such as the Facebook fallback, which is why its network is named on the AdMob line.
  if (AdmobStarter::bannerView) banner = AdmobStarter::bannerView->destroyed() ? "destroyed" : "made";
  if (const rt::BannerAd* b = w.system<rt::AdDisplay>().visibleBanner())
    banner = std::string("showing (") + rt::toString(b->network) + ")";
  // Uses isLoaded() and not HasAdmobInterstialAvaible(), which requests a new ad when none is
  // loaded; here that would mean a request per frame while the panel is open.
  out.push_back(std::string("AdMob     init ") + yes(sdks.status(rt::AdNetwork::AdMob).initialised) + " | banner " +
                banner + " | inter " +
                ask([] { return AdmobStarter::interstitial && AdmobStarter::interstitial->isLoaded(); }) +
                " | video " + ask([&] { return admob && admob->HasRewardedAvaiable(); }));
  out.push_back(status(rt::AdNetwork::AdMob));
  auto* fb = InitializeFacebookAds_CB::instance;
  out.push_back(std::string("Facebook  init ") + yes(sdks.status(rt::AdNetwork::Facebook).initialised) +
                " | fallback " + yes(fb && fb->BannerView) + " | inter " + yes(fb && fb->isLoaded) +
                " | video " + yes(fb && fb->isRewardedLoaded));
  out.push_back(status(rt::AdNetwork::Facebook));
  auto& lovin = sdks.applovin();
  // The key itself stays out of the text, since these lines also go to state dumps.
  out.push_back(std::string("AppLovin  init ") + yes(sdks.status(rt::AdNetwork::AppLovin).initialised) + " | inter " +
                ask([&] { return lovin.hasPreloadedInterstitial(); }) + " | video " +
                ask([&] { return lovin.isRewardedInterstitialReady(); }) + " | key " +
                (lovin.sdkKey.empty() ? "(none)" : "set"));
  out.push_back(status(rt::AdNetwork::AppLovin));
  auto* nim = IntitializeNimbusAds_CB::instance;
  out.push_back(std::string("Nimbus    init ") + yes(sdks.status(rt::AdNetwork::Nimbus).initialised) + " | video " +
                yes(nim && nim->IsVideoAdLoaded) + " | rewarded " + yes(nim && nim->IsRewardedLoaded));
  out.push_back(status(rt::AdNetwork::Nimbus));
  out.push_back("");

  auto& net = w.system<rt::Network>();
  auto* probe = CheckInternetConnectionSpeed::_instance;
  std::string answer = "-";
  if (probe && probe->lastAnswer >= 0) answer = probe->lastAnswer ? "fast" : "slow";
  out.push_back(std::string("Network   reachable ") + yes(net.reachable()) + " | ping " + net.backendName() +
                (net.realPing() ? "" : " (" + std::to_string(net.simulatedReplyMs()) + " ms)"));
  out.push_back(std::string("Probe     busy ") + yes(probe && probe->busy()) + " | last answer " + answer +
                " | reply " + (probe && probe->lastReplyMs >= 0 ? std::to_string(probe->lastReplyMs) + " ms" : "-") +
                " | " + (probe ? probe->probeAddress() : std::string("(no probe)")));
  out.push_back("");

  auto* m = AdsManager::instance;
  out.push_back("Counters  adsCounter " + std::to_string(AdsManager::adsCounter) + " | interAdsCounter " +
                (m ? std::to_string(m->interAdsCounter) : "-") + " | videoAdsCounter " +
                (m ? std::to_string(m->videoAdsCounter) : "-"));
  out.push_back(std::string("Settings  skip first ") + yes(m && m->wantToSkipFirstAd) + " | show_banner " +
                (m ? std::to_string(static_cast<int>(m->showBanner)) : "-"));
  const AdPacing pacing = AdPacing::read(w);
  // Judges an ad opening right now with the break rule included; a placement that passes breakToo
  // false can get another answer.
  const std::string why = pacing.whyNot(w);
  out.push_back(std::string("Pacing    breaks only ") + yes(pacing.breaksOnly) + " | gap " +
                std::to_string(static_cast<int>(pacing.minGapSeconds)) + " s | quiet " +
                std::to_string(static_cast<int>(pacing.quietStartSeconds)) + " s | at a break " +
                yes(AdBreak::anyIn(w)));
  out.push_back("   next ad: " + (why.empty() ? std::string("may open") : why));
  int tagged = 0, untagged = 0;
  for (const auto& r : sdks.admob().requests) (r.second.childDirected.value_or(false) ? tagged : untagged)++;
  out.push_back("Requests  admob " + std::to_string(tagged + untagged) + ": " + std::to_string(tagged) +
                " tagged child, " + std::to_string(untagged) + " not tagged");
  out.push_back("Last order  " + (LastOrder::order.empty() ? std::string("-") : LastOrder::order));
  out.push_back("   served by " + (LastOrder::served.empty() ? std::string("nobody") : LastOrder::served) +
                (LastOrder::order.empty() ? "" : " at t=" + seconds(LastOrder::time) + "s"));
  // The one optional line; without a timer the lines below it move up by one.
  auto* timed = w.findFirst<CallAdsAfterDelay>();
  if (timed)
    out.push_back("Timed ad  " + (timed->remaining < 0 ? std::string("starting a cycle") :
                                  std::to_string(static_cast<int>(timed->remaining)) + " s left") +
                  " | found " + std::to_string(timed->counter()) +
                  (timed->waiting().empty() ? "" : " | waits: " + timed->waiting()));
  const auto& full = w.system<rt::AdDisplay>().fullScreen();
  out.push_back(std::string("On screen ") + (full ? std::string(rt::toString(full->network)) + " " + rt::toString(full->format) : "-"));
  auto* sink = ExceptionHandler::_instance;
  out.push_back("Failures  " + (sink ? std::to_string(sink->reports) : std::string("-")) +
                (sink && !sink->lastReport.empty() ? " | last: " + sink->lastReport : ""));
  return out;
}

void AdInspector::afterTweens() {
  rt::Object* panel = panel_;
  if (!panel) return;
  // Applied every frame, so a change of open from any source takes effect here. A closed panel
  // returns before lines() and builds no text.
  panel->setOn(open);
  if (!open) return;
  const auto text = lines();
  // Rows past the end of the text are cleared, or the last one would keep its old words once the
  // Timed ad line goes away.
  for (std::size_t i = 0; i < rows_.size(); ++i)
    if (rt::Object* r = rows_[i]) r->find<rt::Text>()->text = i < text.size() ? text[i] : "";
}

}  // namespace game
