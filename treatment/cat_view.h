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
#include "treatment/treatment_view.h"

namespace game {

class CatView : public TreatmentView {
  RT_COMPONENT(CatView)
 public:
  CatView();

  // Counters, never reset.
  int leafCount = 0;    // leaves in the bin; the eighth ends the stage
  int TrayCounter = 0;  // thorns dropped into the tray; five end the stage
  int rashCounter = 0;  // rashes cleared; the fourth ends the stage
  int tubeCounter = 0;  // germ spots creamed; the third ends the stage

  // Intro.
  rt::Object* bottomTable = nullptr;
  rt::Object* bottomTableEndPoint = nullptr;
  rt::Object* cat = nullptr;
  rt::Object* catEndPoint = nullptr;
  rt::Object* sideTable = nullptr;
  rt::Object* sideTableEndPoint = nullptr;
  rt::Object* Face = nullptr;
  rt::Object* tale = nullptr;
  rt::Image* catFace = nullptr;
  std::vector<rt::SpriteRef> faceExpressions;  // 0 calm, 1 hurt
  rt::Object* catEyeClose = nullptr;

  // Rat trap.
  rt::Object* ratTrap = nullptr;
  rt::Object* ratTrapStartPoint = nullptr;
  rt::Object* ratTrapEndPoint = nullptr;
  rt::Object* ratTrapPointingPoint = nullptr;
  rt::Object* rat = nullptr;
  rt::Object* trapArrow = nullptr;
  rt::SpriteRef trapedRat;

  // Leaves.
  rt::Object* trash = nullptr;
  rt::Object* trashStartPoint = nullptr;
  rt::Object* trashEndPoint = nullptr;
  rt::Object *leaf1 = nullptr, *leaf2 = nullptr, *leaf3 = nullptr, *leaf4 = nullptr,
             *leaf5 = nullptr, *leaf6 = nullptr, *leaf7 = nullptr, *leaf8 = nullptr;
  rt::Object* leafUpperEndPoint = nullptr;
  rt::Object* leafLowerPoint = nullptr;
  rt::Object* leafHand = nullptr;
  rt::Object* leafHandEndPoint = nullptr;

  // Thorns.
  rt::Object* TweekerTool = nullptr;
  std::vector<rt::SpriteRef> TweekerSprite;  // 0 open, 1 holding a thorn
  rt::Object* tweekerStartPoint = nullptr;
  rt::Object* tweekerEndPoint = nullptr;
  rt::Object* tweekerHand = nullptr;
  std::vector<rt::Object*> WoodWounds;  // the five thorns, tags "Thorn1".."Thorn5"
  rt::Object* Tray = nullptr;
  rt::Object* TrayStartPosition = nullptr;
  rt::Object* TrayEndPosition = nullptr;
  std::vector<rt::Object*> TrayWoods;   // the thorns shown in the tray
  rt::Image *thornRash1 = nullptr, *thornRash2 = nullptr, *thornRash3 = nullptr,
            *thornRash4 = nullptr, *thornRash5 = nullptr;

  // Rashes.
  rt::Object* rashRemover = nullptr;
  rt::Object* rashRemoverStartPoint = nullptr;
  rt::Object* rashRemoverEndPoint = nullptr;
  rt::Object* rashBrush = nullptr;
  rt::Object* rashBrushEndPoint = nullptr;
  rt::Image *rash1 = nullptr, *rash2 = nullptr, *rash3 = nullptr, *rash4 = nullptr;
  rt::Object *rashArrow1 = nullptr, *rashArrow2 = nullptr, *rashArrow3 = nullptr,
             *rashArrow4 = nullptr;

  // Rash cream.
  rt::Object* rashCream = nullptr;
  rt::Object* rashCreamStartPoint = nullptr;
  rt::Object* rashCreamEndPoint = nullptr;
  rt::Object *rashCream1StartPoint = nullptr, *rashCream2StartPoint = nullptr,
             *rashCream3StartPoint = nullptr;
  rt::Object *rashCream1EndPoint = nullptr, *rashCream2EndPoint = nullptr,
             *rashCream3EndPoint = nullptr;
  rt::Image *rashgerm1 = nullptr, *rashgerm2 = nullptr, *rashgerm3 = nullptr;
  rt::Image *rashgermcream1 = nullptr, *rashgermcream2 = nullptr, *rashgermcream3 = nullptr;

  // Tail bandage.
  rt::Image* bandage = nullptr;
  rt::Object* bandageEndPoint = nullptr;
  rt::Object* bandageHand = nullptr;
  rt::Object* bandageHandEndPoint = nullptr;

  // Meat.
  rt::Object* meatPlate = nullptr;
  rt::Object* plateStartPoint = nullptr;
  rt::Object* plateEndPoint = nullptr;
  rt::Object* meat = nullptr;
  rt::Object* meatEatingPoint = nullptr;
  rt::Object *meatEatingPoint1 = nullptr, *meatEatingPoint2 = nullptr, *meatEatingPoint3 = nullptr;

  // Wrap-up, the cat's own.
  rt::Object* taleBandage = nullptr;
  rt::Object* taleBandageOutPoint = nullptr;
  rt::Object* swelled = nullptr;
  rt::Object* newCat = nullptr;
  rt::Object* newCatEndPoint = nullptr;

  void awake() override;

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

 private:
  void face(int expression);
  void setToolSprite(rt::Object* tool, const std::vector<rt::SpriteRef>& sprites, int index);
  rt::Object* leafNamed(std::string_view name) const;
  rt::Image* rashNamed(std::string_view name) const;
  void armCreamSpot(int spot);
  void creamMovement(int spot, float time, double next);
  const std::string& currentItem() const;

  // The thorn the tweezers hold during this drag (index into WoodWounds),
  // -1 when none: only a held thorn counts as a drop into the tray.
  int heldThorn_ = -1;
};

}  // namespace game
