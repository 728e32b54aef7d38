// The bunny's treatment: eye drops in the right eye and then the left, an
// injection whose plunger the child pushes by dragging on it, a mirror
// that opens the germs popup with five insects to tap away (while a germ
// at the ear keeps moving), a swab brush rubbed over four pimples, and
// three spoonfuls of food; then the shared wrap-up, with no step of the
// bunny's own inside it. The stage is given by which tool is out and whose
// listener is enabled; there is no stage variable.
#pragma once

#include <vector>

#include "platform/scene/type_builder.h"
#include "treatment/rub_to_fade.h"
#include "treatment/spoon_feeding.h"
#include "treatment/syringe_injection.h"
#include "treatment/treatment_view.h"
#include "treatment/warning_popup.h"

namespace game {

class BunnyView : public TreatmentView {
  RT_COMPONENT(BunnyView)
 public:
  const PatientLook& look() const override;
  BunnyView();

  // Counters and flags, never reset.
  int myCounter = 1;        // 1 until the eye-dropper hint has shown, then 2
  int eyecounter = 0;       // the eye being treated: 0 right, 1 left
  bool injectionFlag = false;  // the syringe in place waits for the plunger drag
  int pimpleCounter = 0;
  int eatingCounter = 0;
  int counter = 0;          // step of the insect motion, 1..3 once running
  int killingCounter = 0;   // insects tapped away
  int insect1 = 0, insect2 = 0, insect3 = 0, insect4 = 0, insect5 = 0;  // 1: tapped away

  // Intro.
  rt::Ref<rt::Object> bottomTable, bottomTableEndPoint;
  rt::Ref<rt::Object> bunny, bunnyEndPoint;
  rt::Ref<rt::Object> sideTable, sideTableEndPoint;
  rt::Ref<rt::Object> bunnyFace;
  rt::Ref<rt::Image> expressions;
  std::vector<rt::SpriteRef> faceImages;  // 0 calm, 1 hurt
  rt::Ref<rt::Object> eyeClose;
  rt::Ref<rt::Object> earGerm, earGermEndPoint, earGermStartPoint;

  // Eye drops.
  rt::Ref<rt::Object> eyeDropper, eyeDropperEndPoint, eyeDropperStartPoint;
  rt::Ref<rt::Object> rightEyePoint, leftEyePoint;  // leftEyePoint is also the left eye target
  rt::Ref<rt::Object> rightEyeDrop, leftEyeDrop;
  rt::Ref<rt::Image> redRightEyeImage, redLeftEyeImage;
  rt::Ref<rt::Object> eyeHand, eyeHandEndPoint;

  // Injection.
  rt::Ref<rt::Object> injection, injectionEndPoint, injectionHitPoint;
  rt::Ref<rt::Object> injectionUsed, injectionStartPoint;
  rt::Ref<rt::Object> injectionHandle, injectionHandleEndPoint;
  rt::Ref<rt::Image> surringeImage;
  rt::Ref<rt::Object> injectionHand, injectionHandEndPoint;  // also the mirror's hint

  // Mirror and germs.
  rt::Ref<rt::Object> mirror, mirrorEndPoint, mirrorHitPoint, mirrorStartPoint;
  rt::Ref<rt::Object> germsPopup;
  std::vector<rt::Ref<rt::Object>> insects;          // five
  std::vector<rt::Ref<rt::Object>> insectPositions;  // nine places in the popup

  // Pimples.
  rt::Ref<rt::Object> swabBottle, swabBottleEndPoint, swabBottleStartPoint;
  rt::Ref<rt::Object> brush, brushStartPoint;
  rt::Ref<rt::Image> pimple1, pimple2, pimple3, pimple4;
  rt::Ref<rt::Object> rashArrow1, rashArrow2, rashArrow3, rashArrow4;

  // Food.
  rt::Ref<rt::Object> plate, plateEndPoint, plateStartPoint;
  rt::Ref<rt::Object> spoon;
  std::vector<rt::SpriteRef> spoonSprites;  // 0 empty, 1 full
  rt::Ref<rt::Object> spoonEndPoint, spoonMouthPoint;
  rt::Ref<rt::Object> mouth;

  // Wrap-up.
  rt::Ref<rt::Object> newBunny, newBunnyEndPoint;

  void prepare() override;

  // Intro.
  void SetViewContents();
  void animalFaceMovement();
  void bottomTablePositioning();
  void bunnyPositioning();
  void sideTablePositioning();
  void earGermActive();
  void earGermInActive();
  // Eye drops.
  void eyeDropperComesInn();
  void eyeDrooperListenerOn();
  void OnCollisionWithEyes();
  void eyeDropperRotation();
  void eyeDropActive();
  void rednessRemoved();
  void eyeDropperStraight();
  void eyeDropperGoesToStartPoint();
  // Injection.
  void injectionComesInn();
  void makingInjectionListenerOn();
  void onCollisionWithInjection();
  void injectionRotate();
  void usedInjectionActive();
  void OnDragSurringe();
  void usedInjectionTablePoint();
  void injectionGoesout();
  // Mirror and germs.
  void mirrorComesInn();
  void mirrorListenerOn();
  void OnCollisionOfMirror();
  void openGermsPopUp();
  rt::Routine insectPositioning();
  void germKillingDown(int tag);
  void closeGermsPopUp();
  void mirrorGoesOut();
  // Pimples.
  void BottleComesInn();
  void brushListenerOn();
  void SwabBrushBeginDrag();
  void SwabBrushEndDrag();
  void onCollisionWithSwabBrush();
  void checkPimples();
  void brushPositioning();
  void bottleGoesOut();
  // Food.
  void plateComesInn();
  void spoonListenerOn();
  void onCollisionSpoonWithMouth();
  void spoonEmpty();
  void smoothStartPoint();
  void spoonAgainActive();
  void platesGoOutside();
  // Wrap-up.
  void newBunnyComes();

 protected:
  rt::Object* wrapUpFace() const override { return bunnyFace; }
  rt::Object* healedAnimal() const override { return newBunny; }
  rt::Object* healedAnimalEndPoint() const override { return newBunnyEndPoint; }

 private:
  void setRashArrows(bool on);
  int* insectFlag(int tag);

  SpoonFeeding feeding_;
  WarningPopup germs_;  // opened by the mirror, closed by the fifth insect
  RubToFade pimples_;         // "Pimple1".."Pimple4", swabbed away
  SyringeInjection syringe_;  // the injection and its plunger
};

}  // namespace game
