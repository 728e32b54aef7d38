/*
 * Runs a menu: its entrance, its buttons and its back key. The entrance is a chain in which a step
 * starts its own movement and schedules the next through callLater by method name, so a renamed
 * method must be renamed in those strings too. The back key opens the quit popup, whose yes
 * handler asks ParentalGate before quitting and whose no handler closes it again. RateUs is a
 * separate small component that opens a market page for an id of its own.
 */
#include "screens/main_view.h"

#include <climits>

#include "core/action_manager.h"
#include "core/navigation_manager.h"
#include "core/parental_gate.h"
#include "core/privacy_choice.h"
#include "core/turn_device_notice.h"
#include "core/sound_manager.h"
#include "platform/store/store.h"
#include "platform/system/system.h"
#include "platform/ui/ui.h"
#include "screens/language_panel.h"
#include "screens/privacy_panel.h"
#include "screens/screen_support.h"

namespace game {

using rt::Ease;
using rt::LoopType;

RT_TYPE_BEGIN(MainView)
  RT_METHOD(SetViewContents)
  RT_METHOD(buttonActive)
  RT_METHOD(animalFaceMovement)
  RT_METHOD(doctorComesInn)
  RT_METHOD(titleComesInn)
  RT_METHOD(ButtonsComesInn)
  RT_METHOD(rateUsComesInn)
  RT_METHOD(playButtonComesInn)
  RT_METHOD(buttonScaleUp)
  RT_METHOD(OnPlayButtonClicked)
  RT_METHOD(OnRateUsButtonClicked)
  RT_METHOD(OnMoreFunButtonClicked)
  RT_METHOD(OnPrivacyPolicyButtonClicked)
  RT_METHOD(OnLanguageButtonClicked)
  RT_METHOD(OnBurgerGameClicked)
  RT_METHOD(OnPizzaMakingClicked)
  RT_METHOD(OnQuitYesButtonClicked)
  RT_METHOD(OnQuitNoButtonClicked)
  RT_METHOD(Destroy)
  RT_FIELD(quitFlag)
  RT_FIELD(title)
  RT_FIELD(playButton)
  RT_FIELD(moreGamesButton)
  RT_FIELD(rateUsButton)
  RT_FIELD(titleEndPoint)
  RT_FIELD(playButtonEndPoint)
  RT_FIELD(moreGamesButtonEndPoint)
  RT_FIELD(rateUsButtonEndPoint)
  RT_FIELD(doctor)
  RT_FIELD(doctorEndPoint)
  RT_FIELD(quitPopup)
  RT_FIELD(catFace)
  RT_FIELD(catTate)
  RT_FIELD(pandaFace)
  RT_FIELD(dogFace)
  RT_FIELD(titleParticles)
  RT_FIELD(burgerGameButton)
  RT_FIELD(pizzaMakingButton)
  RT_FIELD(gamesIcon)
RT_TYPE_END

RT_TYPE_BEGIN(RateUs)
  RT_METHOD(OnClick)
  RT_FIELD(AndroidBundleID)
  RT_FIELD(IOSBundleID)
  RT_FIELD(WP8AppID)
RT_TYPE_END

namespace {
// Takes the template's references as they come: one that is not set is skipped.
void setOn(rt::Object* o, bool on) {
  if (o) o->setOn(on);
}
void click() {
  if (SoundManager* s = screens::sound()) s->PlayButtonClickSound();
}
}  // namespace

// The delays of the chain add up: the doctor starts at 0.1, the title at 0.6, the more-games
// button at 1.1, the rate-us button at 1.6, the play button at 2.1, and its idle action is enabled
// at 2.7.
void MainView::prepare() { callLater("SetViewContents", 0.1); }

// ------------------------------------------------------------ build-up chain

void MainView::SetViewContents() {
  buttonActive();
  animalFaceMovement();
  doctorComesInn();
}

void MainView::buttonActive() {
  auto& prefs = world().system<rt::Preferences>();
  const int n = prefs.getInt(kButtonActiveKey, 0);
  world().log().info("value is" + std::to_string(n));
  // The stored count picks which of two buttons is shown, and goes up by one each time this runs:
  // 0 shows the pizza button, 1 the burger button, 2 the pizza button again. Only the one shown is
  // given the pulsing scale.
  const bool odd = n % 2 != 0;
  setOn(pizzaMakingButton, !odd);
  setOn(burgerGameButton, odd);
  ScaleAction(odd ? burgerGameButton : pizzaMakingButton, 1.1f, 0.5f, Ease::easeInBounce,
              LoopType::pingPong);
  // The count wraps to 0 rather than overflow; INT_MAX is odd, so the
  // buttons still alternate.
  prefs.setInt(kButtonActiveKey, n == INT_MAX ? 0 : n + 1);
}

void MainView::animalFaceMovement() {
  RotateAction(catFace, -3, 2, Ease::linear, LoopType::pingPong);
  RotateAction(catTate, 4, 2, Ease::linear, LoopType::pingPong);
  RotateAction(pandaFace, -5, 3, Ease::linear, LoopType::pingPong);
  RotateAction(dogFace, 5, 2.5f, Ease::linear, LoopType::pingPong);
}

void MainView::doctorComesInn() {
  MoveAction(doctor, doctorEndPoint, 0.5f, Ease::linear, LoopType::none);
  // The same length as the move above, so the title sets off as the doctor arrives. Change the two
  // together; the next steps are paired the same way.
  callLater("titleComesInn", 0.5);
}

void MainView::titleComesInn() {
  MoveAction(title, titleEndPoint, 0.5f, Ease::linear, LoopType::none);
  callLater("ButtonsComesInn", 0.5);
}

void MainView::ButtonsComesInn() {
  MoveAction(moreGamesButton, moreGamesButtonEndPoint, 0.5f, Ease::easeInBounce, LoopType::none);
  callLater("rateUsComesInn", 0.5);
}

void MainView::rateUsComesInn() {
  MoveAction(rateUsButton, rateUsButtonEndPoint, 0.5f, Ease::easeInBounce, LoopType::none);
  callLater("playButtonComesInn", 0.5);
}

void MainView::playButtonComesInn() {
  setOn(playButton, true);
  ScaleAction(playButton, 1, 0.5f, Ease::linear, LoopType::none);
  // Slightly longer than the 0.5 of the scaling, so that the button has reached its full size
  // before its idle ActionManager is enabled.
  callLater("buttonScaleUp", 0.6);
}

void MainView::buttonScaleUp() {
  if (!playButton) return;
  if (auto* idle = playButton->find<ActionManager>()) idle->setEnabled(true);
}

// ---------------------------------------------------------------- back key

void MainView::everyFrame() {
  if (!world().system<rt::Input>().backKeyDown()) return;
  if (ParentalGate::showing(world())) return;  // the gate takes the key
  // While the notice is waiting the key is ignored here: the popup does not open and nothing
  // quits.
  if (TurnDeviceNotice::waiting(world())) return;
  // With no popup to ask the question, the key counts as a yes, which still has to pass the gate.
  if (!quitPopup) {
    OnQuitYesButtonClicked();
    return;
  }
  setOn(titleParticles, false);
  // The popup's scale is its open state: exactly 1, 1, 1 is fully open, and OnQuitNoButtonClicked
  // sets 0 to close it. A further back key on an open popup therefore starts no new tween and does
  // not close it.
  if (quitPopup->localScale() != rt::Vec3{1, 1, 1}) {
    // Asked aloud once per opening: a back key while it scales in (or
    // stands open) says nothing again.
    if (!rt::tween::isRunning(*quitPopup, rt::TweenKind::Scale))
      if (SoundManager* s = screens::sound()) s->SpeakQuitQuestion();
    rt::TweenArgs args;  // easeOutExpo, no loop
    args.time = 0.5;
    rt::tween::scaleTo(*quitPopup, rt::Vec3{1, 1, 1}, args);
  }
}

// ----------------------------------------------------------------- buttons

void MainView::OnPlayButtonClicked() {
  screens::logDebug("Play Clicked");
  click();
  if (auto* nav = screens::navigator(world(), "MainView")) nav->SetGameScene(GameScene::RECEPTIONView);
}

void MainView::OnRateUsButtonClicked() {
  screens::logDebug("RateUs Clicked");
  // Without a configured id no page is opened and a warning is logged; the click is heard in both
  // cases.
  const std::string id = world().system<rt::SystemServices>().config(screens::kPackageId);
  if (id.empty()) world().log().warning(std::string("no package id is configured under '") +
                                        screens::kPackageId + "'");
  else screens::openPage(object(), screens::marketLink(id));
  click();
}

void MainView::OnMoreFunButtonClicked() {
  screens::logDebug("MoreFun Clicked");
  screens::openConfiguredPage(object(), screens::kDeveloperPage);
}

void MainView::OnPrivacyPolicyButtonClicked() {
  screens::logDebug("Privacy policy");
  // Two routes: when no decline is offered the policy page is opened straight from here, otherwise
  // the gate comes first and then PrivacyPanel.
  if (!declineOffered(world())) {
    screens::openConfiguredPage(object(), screens::kPrivacyPolicyPage);
    return;
  }
  // Behind the gate: the privacy choice, with the page one tap further.
  rt::Ref<MainView> self(this);
  GateRequest request;
  request.reason = "the privacy choice";
  ParentalGate::ask(object(), [self] {
    if (self) PrivacyPanel::show(self->object());
  }, std::move(request));
}

void MainView::OnLanguageButtonClicked() {
  screens::logDebug("Language");
  click();
  // Held as a Ref for the same reason as in the privacy handler: the panel is shown only if the
  // menu still exists when the gate is passed.
  rt::Ref<MainView> self(this);
  GateRequest request;
  request.reason = "the language choice";
  ParentalGate::ask(object(), [self] {
    if (self) LanguagePanel::show(self->object());
  }, std::move(request));
}

void MainView::OnBurgerGameClicked() {
  click();
  screens::openConfiguredPage(object(), screens::kGameAPage);
}

void MainView::OnPizzaMakingClicked() {
  click();
  screens::openConfiguredPage(object(), screens::kGameBPage);
}

void MainView::OnQuitYesButtonClicked() {
  screens::logDebug("QuitYes Clicked");
  // Quitting needs nothing from the menu, so the callback captures the world and works even if
  // this component has gone by then.
  rt::World* w = &world();
  GateRequest request;
  request.reason = "quitting";
  ParentalGate::ask(object(), [w] { w->system<rt::SystemServices>().quit(); }, std::move(request));
}

void MainView::OnQuitNoButtonClicked() {
  screens::logDebug("QuitNo Clicked");
  // Cuts off the quit question if it is still being spoken when the popup is dismissed.
  if (SoundManager* s = screens::sound()) s->StopVoice();
  if (quitPopup) {
    // A scale-in still running would bring the popup back.
    rt::tween::stop(*quitPopup, false);
    // Scale 0 is what everyFrame() takes as closed, so the next back key opens the popup and asks
    // aloud again.
    quitPopup->setLocalScale({0, 0, 0});
  }
  setOn(titleParticles, true);
}

// Acts on the whole world, so tweens started by other components stop as well.
void MainView::Destroy() { rt::tween::stopAll(world()); }

void RateUs::OnClick() {
  // The id comes from the component's own field, not from the configuration as in
  // OnRateUsButtonClicked; when it is empty the tap does nothing and logs nothing.
  if (AndroidBundleID.empty()) return;
  screens::openPage(object(), screens::marketLink(AndroidBundleID));
}

}  // namespace game
