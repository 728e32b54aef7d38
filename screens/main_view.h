// The main menu: a timed build-up (doctor, title, more-games, rate-us and
// play buttons), rocking animal heads, one of two cross-promotion buttons
// (alternating per visit), the page links, and a quit popup on the back key.
#pragma once

#include <vector>

#include "core/motion.h"
#include "platform/scene/type_builder.h"

namespace game {

inline constexpr const char* kButtonActiveKey = "ButtonActive";

class MainView : public MotionView {
  RT_COMPONENT(MainView)
 public:
  bool quitFlag = true;
  rt::Ref<rt::Object> title;
  rt::Ref<rt::Object> playButton;
  rt::Ref<rt::Object> moreGamesButton;
  rt::Ref<rt::Object> rateUsButton;
  rt::Ref<rt::Object> titleEndPoint;
  rt::Ref<rt::Object> playButtonEndPoint;
  rt::Ref<rt::Object> moreGamesButtonEndPoint;
  rt::Ref<rt::Object> rateUsButtonEndPoint;
  rt::Ref<rt::Object> doctor;
  rt::Ref<rt::Object> doctorEndPoint;
  rt::Ref<rt::Object> quitPopup;
  rt::Ref<rt::Object> catFace;
  rt::Ref<rt::Object> catTate;
  rt::Ref<rt::Object> pandaFace;
  rt::Ref<rt::Object> dogFace;
  rt::Ref<rt::Object> titleParticles;
  rt::Ref<rt::Object> burgerGameButton;
  rt::Ref<rt::Object> pizzaMakingButton;
  std::vector<rt::SpriteRef> gamesIcon;

  static inline int index = 0;

  // Build-up chain, scheduled by name.
  void SetViewContents();
  void buttonActive();
  void animalFaceMovement();
  void doctorComesInn();
  void titleComesInn();
  void ButtonsComesInn();
  void rateUsComesInn();
  void playButtonComesInn();
  void buttonScaleUp();

  // Button handlers.
  void OnPlayButtonClicked();
  void OnRateUsButtonClicked();
  void OnMoreFunButtonClicked();
  void OnPrivacyPolicyButtonClicked();
  void OnLanguageButtonClicked();  // behind the gate, the flags of every language
  void OnBurgerGameClicked();
  void OnPizzaMakingClicked();
  void OnQuitYesButtonClicked();
  void OnQuitNoButtonClicked();

  // Stops every tween everywhere.
  void Destroy();

  void prepare() override;
  void everyFrame() override;
};

// Opens the store's details page of `AndroidBundleID` when it is set.
class RateUs : public rt::Component {
  RT_COMPONENT(RateUs)
 public:
  std::string AndroidBundleID;
  std::string IOSBundleID;
  std::string WP8AppID;
  void OnClick();
};

}  // namespace game
