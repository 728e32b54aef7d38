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
  rt::Object* title = nullptr;
  rt::Object* playButton = nullptr;
  rt::Object* moreGamesButton = nullptr;
  rt::Object* rateUsButton = nullptr;
  rt::Object* titleEndPoint = nullptr;
  rt::Object* playButtonEndPoint = nullptr;
  rt::Object* moreGamesButtonEndPoint = nullptr;
  rt::Object* rateUsButtonEndPoint = nullptr;
  rt::Object* doctor = nullptr;
  rt::Object* doctorEndPoint = nullptr;
  rt::Object* quitPopup = nullptr;
  rt::Object* catFace = nullptr;
  rt::Object* catTate = nullptr;
  rt::Object* pandaFace = nullptr;
  rt::Object* dogFace = nullptr;
  rt::Object* titleParticles = nullptr;
  rt::Object* burgerGameButton = nullptr;
  rt::Object* pizzaMakingButton = nullptr;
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
  void OnBurgerGameClicked();
  void OnPizzaMakingClicked();
  void OnQuitYesButtonClicked();
  void OnQuitNoButtonClicked();

  // Stops every tween everywhere.
  void Destroy();

  void awake() override;
  void update() override;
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
