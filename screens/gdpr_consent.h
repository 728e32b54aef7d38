// A consent popup for the game scene: it slides in asking aloud for a
// grown-up, its agree button stores
// the consent (on disk at once) and moves on to a view chosen in the template, and
// its privacy button opens the page of a publisher chosen in the template. With the
// consent already stored it moves on by itself.
#pragma once

#include "core/game_scene.h"
#include "platform/scene/type_builder.h"

namespace game {

enum class Publisher : int { MAPLEHOP = 0, TINDERFOX = 1, GLOSSNOOK = 2, BARKLET = 3, GEARYARD = 4 };
inline constexpr int kPublisherCount = 5;
const char* toString(Publisher publisher);  // "MAPLEHOP" ...; "" outside the enumeration

class GDPRConsent : public rt::Component {
  RT_COMPONENT(GDPRConsent)
 public:
  static constexpr const char* TAG_GRPD = "GDPR_Consent";

  Publisher publisher = Publisher::MAPLEHOP;
  GameScene nextScene = GameScene::MAINMENU;
  rt::Ref<rt::Object> popup;
  rt::Ref<rt::Object> popupEndPoint;

  void SetViewContents();
  void OnIAgreeButtonClicked();
  void OnPrivacyPolicyButtonClicked();
  void Destroy();

  void prepare() override;
};

}  // namespace game
