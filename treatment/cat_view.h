// The cat's treatment: seven stages chained by delayed calls and driven by
// the tools' wired events (rat trap, eight leaves into the bin, five thorns
// into the tray with the tweezers, four rashes brushed away, cream on three
// germ spots, the tail bandage, a piece of meat), then the shared wrap-up.
// The stage is given by which tool is out and whose listener is enabled;
// there is no stage variable.
#pragma once

#include <string_view>
#include <vector>

#include "platform/scene/type_builder.h"
#include "treatment/rub_to_fade.h"
#include "treatment/treatment_view.h"

namespace game {

class CatView : public TreatmentView {
  RT_COMPONENT(CatView)
 public:
  const PatientLook& look() const override;
  CatView();

  // Counters, never reset.
  int leafCount = 0;    // leaves in the bin; the eighth ends the stage
  int TrayCounter = 0;  // thorns dropped into the tray; five end the stage
  int rashCounter = 0;  // rashes cleared; the fourth ends the stage
  int tubeCounter = 0;  // germ spots creamed; the third ends the stage

  // Intro.
  rt::Ref<rt::Object> bottomTable;
  rt::Ref<rt::Object> bottomTableEndPoint;
  rt::Ref<rt::Object> cat;
  rt::Ref<rt::Object> catEndPoint;
  rt::Ref<rt::Object> sideTable;
  rt::Ref<rt::Object> sideTableEndPoint;
  rt::Ref<rt::Object> Face;
  rt::Ref<rt::Object> tale;
  rt::Ref<rt::Image> catFace;
  std::vector<rt::SpriteRef> faceExpressions;  // 0 calm, 1 hurt
  rt::Ref<rt::Object> catEyeClose;

  // Rat trap.
  rt::Ref<rt::Object> ratTrap;
  rt::Ref<rt::Object> ratTrapStartPoint;
  rt::Ref<rt::Object> ratTrapEndPoint;
  rt::Ref<rt::Object> ratTrapPointingPoint;
  rt::Ref<rt::Object> rat;
  rt::Ref<rt::Object> trapArrow;
  rt::SpriteRef trapedRat;

  // Leaves.
  rt::Ref<rt::Object> trash;
  rt::Ref<rt::Object> trashStartPoint;
  rt::Ref<rt::Object> trashEndPoint;
  rt::Ref<rt::Object> leaf1, leaf2, leaf3, leaf4, leaf5, leaf6, leaf7, leaf8;
  rt::Ref<rt::Object> leafUpperEndPoint;
  rt::Ref<rt::Object> leafLowerPoint;
  rt::Ref<rt::Object> leafHand;
  rt::Ref<rt::Object> leafHandEndPoint;

  // Thorns.
  rt::Ref<rt::Object> TweekerTool;
  std::vector<rt::SpriteRef> TweekerSprite;  // 0 open, 1 holding a thorn
  rt::Ref<rt::Object> tweekerStartPoint;
  rt::Ref<rt::Object> tweekerEndPoint;
  rt::Ref<rt::Object> tweekerHand;
  std::vector<rt::Ref<rt::Object>> WoodWounds;  // the five thorns, tags "Thorn1".."Thorn5"
  rt::Ref<rt::Object> Tray;
  rt::Ref<rt::Object> TrayStartPosition;
  rt::Ref<rt::Object> TrayEndPosition;
  std::vector<rt::Ref<rt::Object>> TrayWoods;   // the thorns shown in the tray
  rt::Ref<rt::Image> thornRash1, thornRash2, thornRash3, thornRash4, thornRash5;

  // Rashes.
  rt::Ref<rt::Object> rashRemover;
  rt::Ref<rt::Object> rashRemoverStartPoint;
  rt::Ref<rt::Object> rashRemoverEndPoint;
  rt::Ref<rt::Object> rashBrush;
  rt::Ref<rt::Object> rashBrushEndPoint;
  rt::Ref<rt::Image> rash1, rash2, rash3, rash4;
  rt::Ref<rt::Object> rashArrow1, rashArrow2, rashArrow3, rashArrow4;

  // Rash cream.
  rt::Ref<rt::Object> rashCream;
  rt::Ref<rt::Object> rashCreamStartPoint;
  rt::Ref<rt::Object> rashCreamEndPoint;
  rt::Ref<rt::Object> rashCream1StartPoint, rashCream2StartPoint, rashCream3StartPoint;
  rt::Ref<rt::Object> rashCream1EndPoint, rashCream2EndPoint, rashCream3EndPoint;
  rt::Ref<rt::Image> rashgerm1, rashgerm2, rashgerm3;
  rt::Ref<rt::Image> rashgermcream1, rashgermcream2, rashgermcream3;

  // Tail bandage.
  rt::Ref<rt::Image> bandage;
  rt::Ref<rt::Object> bandageEndPoint;
  rt::Ref<rt::Object> bandageHand;
  rt::Ref<rt::Object> bandageHandEndPoint;

  // Meat.
  rt::Ref<rt::Object> meatPlate;
  rt::Ref<rt::Object> plateStartPoint;
  rt::Ref<rt::Object> plateEndPoint;
  rt::Ref<rt::Object> meat;
  rt::Ref<rt::Object> meatEatingPoint;
  rt::Ref<rt::Object> meatEatingPoint1, meatEatingPoint2, meatEatingPoint3;

  // Wrap-up, the cat's own.
  rt::Ref<rt::Object> taleBandage;
  rt::Ref<rt::Object> taleBandageOutPoint;
  rt::Ref<rt::Object> swelled;
  rt::Ref<rt::Object> newCat;
  rt::Ref<rt::Object> newCatEndPoint;

  void prepare() override;

  // Intro.
  void SetViewContents();
  void animalFaceMovement();
  void bottomTablePositioning();
  void catPositioning();
  void sideTablePositioning();
  // Rat trap.
  void ratTrapComesInn();
  void makingRatListenerOn();
  void OnCollisionWithRatTrap();
  void trapShaking();
  void stopTrapShaking();
  void ratTrapGoesout();
  // Leaves.
  void trashComesInn();
  void makingTrashListenerOn();
  void OnCollisionWithTrash();
  rt::Routine leafGoesInn(rt::ObjectId leaf);
  void trashGoesout();
  // Thorns.
  void tweekerComesInn();
  void tweekerListenerOn();
  void tweekerBeginDrag();
  void tweekerCollision();
  void tweekerEndDrag();
  void woodWoundsColliderOn();
  void CheckingTrayCollision();
  void tweekerGoesout();
  // Rashes.
  void rashRemoverComesInn();
  void rashBrushListenerOn();
  void rashBrushBeginDrag();
  void rashBrushEndDrag();
  void onCollisionWithRashBrush();
  void checkRashes();
  void rashBrushPositioning();
  void rashRemoverGoesout();
  // Rash cream.
  void rashCreamComesInn();
  void rashCreamListenerOn();
  void OnCollisionWithRashCream();
  void rashCreamMovement1();
  void rashCreamMovement2();
  void rashCreamMovement3();
  void rashCreamGoesToTable();
  void rashCreamGoesout();
  // Tail bandage.
  void bandageComesInn();
  void bandageListenerOn();
  void onCollisionWithBandage();
  // Meat.
  void meatPlateComesInn();
  void meatPlateListenerOn();
  void OnCollisionWithMeat();
  void meatStartEating();
  void meatEating1();
  void meatEating2();
  void meatEating3();
  void meatPlateGoesout();
  // Wrap-up steps of the cat.
  void taleBandgeGoesOut();
  void newCatComes();

 protected:
  rt::Object* wrapUpFace() const override;
  rt::Object* healedAnimal() const override { return newCat; }
  rt::Object* healedAnimalEndPoint() const override { return newCatEndPoint; }
  void adjustHint(HintStep& step) const override;

 private:
  void setToolSprite(rt::Object* tool, const std::vector<rt::SpriteRef>& sprites, int index);
  rt::Object* leafNamed(std::string_view name) const;
  void armCreamSpot(int spot);
  void creamMovement(int spot, float time, double next);

  // The thorn the tweezers hold during this drag (index into WoodWounds),
  // -1 when none: only a held thorn counts as a drop into the tray.
  int heldThorn_ = -1;
  RubToFade rashes_;  // "Rash1".."Rash4", brushed away
};

}  // namespace game
