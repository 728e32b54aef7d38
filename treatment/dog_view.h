// The dog's treatment: six stages chained by delayed calls and driven by
// the tools' wired events (the scanner swept to the check point, six
// swallowed things picked out of the stomach into the bin, an injection and
// its plunger, a medicine, two plasters on two cuts, a piece of meat), then
// the shared wrap-up, where the plasters come off. The stage is given by
// which tool is out and whose listener is enabled; there is no stage
// variable.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/type_builder.h"
#include "treatment/swelling_bandage.h"
#include "treatment/syringe_injection.h"
#include "treatment/treatment_view.h"
#include "treatment/warning_popup.h"

namespace game {

class DogView : public TreatmentView {
  RT_COMPONENT(DogView)
 public:
  const PatientLook& look() const override;
  // "false": the tongs and the plasters act on the first object or cut they
  // touch, as every tool does; otherwise where the child drops them.
  static constexpr const char* kActWhereDroppedSetting = "tools.actWhereDropped";
  DogView();

  // Counters and the syringe flag, never reset.
  int itemsPick = 0;           // stomach objects in the bin; the sixth ends the stage
  int plasterCounter = 0;      // cuts covered; 1 brings the second plaster, 2 ends the stage
  bool injectionFlag = false;  // the used syringe waits for its plunger

  // Intro.
  rt::Ref<rt::Object> bottomTable;
  rt::Ref<rt::Object> bottomTableEndPoint;
  rt::Ref<rt::Object> dog;
  rt::Ref<rt::Object> dogEndPoint;
  rt::Ref<rt::Object> sideTable;
  rt::Ref<rt::Object> sideTableEndPoint;
  rt::Ref<rt::Object> dogFace;
  rt::Ref<rt::Object> dogTale;
  rt::Ref<rt::Object> dogBody;
  rt::Ref<rt::Image> expressions;
  std::vector<rt::SpriteRef> faceImages;  // 0 calm, 1 hurt
  rt::Ref<rt::Object> eyeClose;

  // Scanner.
  rt::Ref<rt::Object> scannerMachine;
  rt::Ref<rt::Object> scannerMachineStartPoint;
  rt::Ref<rt::Object> scannerMachineEndPoint;
  rt::Ref<rt::Object> scanner;
  rt::Ref<rt::Object> scannerStartPoint;
  rt::Ref<rt::Object> scannerEndPoint;
  rt::Ref<rt::Object> blankImage;
  rt::Ref<rt::Object> blankImageStartPoint;
  rt::Ref<rt::Object> blankImageMovingPoint;
  rt::Ref<rt::Object> scanImage;
  rt::Ref<rt::Object> warningImage;

  // Stomach.
  rt::Ref<rt::Object> stomachPopup;
  rt::Ref<rt::Object> trash;
  rt::Ref<rt::Object> trashStartPoint;
  rt::Ref<rt::Object> trashEndPoint;
  rt::Ref<rt::Object> trashUpperPoint;
  rt::Ref<rt::Object> trashLowerPoint;
  rt::Ref<rt::Object> basketStartPoint;
  rt::Ref<rt::Object> picker;
  rt::Ref<rt::Object> pickerEndPoint;
  rt::Ref<rt::Object> pickerTrashPoint;
  rt::SpriteRef openPicker;
  rt::SpriteRef closedPicker;
  rt::Ref<rt::Object> coin, packet, bone, candy, fruit, fish;
  rt::Ref<rt::Object> coinPickPoint, packetPickPoint, bonePickPoint, candyPickPoint, fruitPickPoint,
      fishPickPoint;

  // Injection.
  rt::Ref<rt::Object> injection;
  rt::Ref<rt::Object> injectionStartPoint;
  rt::Ref<rt::Object> injectionEndPoint;
  rt::Ref<rt::Object> injectionHitPoint;
  rt::Ref<rt::Object> injectionHand;
  rt::Ref<rt::Object> injectionHandEndPoint;
  rt::Ref<rt::Object> injectionUsed;
  rt::Ref<rt::Object> injectionHandle;
  rt::Ref<rt::Object> injectionHandleEndPoint;
  rt::Ref<rt::Image> surringeImage;

  // Medicine.
  rt::Ref<rt::Object> medicineTray;
  rt::Ref<rt::Object> medicineTrayStartPoint;
  rt::Ref<rt::Object> medicineTrayEndPoint;
  rt::Ref<rt::Object> medicine;
  rt::Ref<rt::Object> medicineMouthPoint;

  // Plasters (bandage1 and bandage2 also leave in the wrap-up).
  rt::Ref<rt::Object> bandageBox;
  rt::Ref<rt::Object> bandageBoxStartPoint;
  rt::Ref<rt::Object> bandageBoxEndPoint;
  rt::Ref<rt::Object> bandage1, bandage2;
  rt::Ref<rt::Object> bandage1EndPoint, bandage2EndPoint;
  rt::Ref<rt::Object> cut1, cut2;

  // Meat.
  rt::Ref<rt::Object> meatPlate;
  rt::Ref<rt::Object> plateStartPoint;
  rt::Ref<rt::Object> plateEndPoint;
  rt::Ref<rt::Object> meat;
  rt::Ref<rt::Object> meatEatingPoint;
  rt::Ref<rt::Object> meatEatingPoint1, meatEatingPoint2, meatEatingPoint3;

  // Wrap-up, the dog's own.
  rt::Ref<rt::Object> popupChild;
  rt::Ref<rt::Object> bandageOutsidePoint;
  rt::Ref<rt::Object> bandageOutsidePoint2;
  rt::Ref<rt::Object> newDog;
  rt::Ref<rt::Object> newDogEndPoint;

  void prepare() override;

  // Intro.
  void SetViewContents();
  void bottomTablePositioning();
  void animalFaceMovement();
  void dogPositioning();
  void sideTablePositioning();
  // Scanner.
  void scannerMachineComesInn();
  void makingScannerListenerOn();
  void scannerBeginDrag();
  void scannerEndDrag();
  void onCollisionWithScanner();
  void scannerWorking();
  void scanneGoesOut();
  void scannerMachineGoesOut();
  // Stomach.
  void stomachPopupActive();
  void trashComesInn();
  void makingTrashListenerOn();
  void pickerListenerOn();
  void pickerBeginDrag();
  void onColisionWithPicker();
  void pickerEndDrag();
  void pickergoesTrashPoint();
  void trashGoesTop();
  rt::Routine trashGoesInn(rt::ObjectId carried);
  void pickerAgaiActive();
  void makingColliderOff();
  void makingColliderOn();
  void trashGoesout();
  void popupClose();
  // Injection.
  void injectionComesInn();
  void makingInjectionListenerOn();
  void onCollisionWithInjection();
  void injectionRotate();
  void usedInjectionActive();
  void OnDragSurringe();
  void usedInjectionTablePoint();
  void injectionGoesout();
  // Medicine.
  void medicineTrayComesInn();
  void makingMedicineListenerOn();
  void onCollisionOfMedicine();
  void scaleOutMedicine();
  void medicineTrayGoesout();
  // Plasters.
  void bandageBoxComesInn();
  void makingBandage1ListenerOn();
  void onCollisionWithPaster1();
  void onCollisionWithPaster2();
  void bandageGoesOut();
  void checkPlasterCounter();
  void bandageBoxGoesout();
  // Meat.
  void meatPlateComesInn();
  void meatPlateListenerOn();
  void OnCollisionWithMeat();
  void meatEating1();
  void meatEating2();
  void meatEating3();
  void plateGoesOut();
  // Wrap-up steps of the dog.
  void dogBandgeGoesOut();
  void newDogComes();

 protected:
  rt::Object* wrapUpFace() const override { return dogFace; }
  rt::Object* healedAnimal() const override { return newDog; }
  rt::Object* healedAnimalEndPoint() const override { return newDogEndPoint; }
  rt::Object* popupBody() const override { return popupChild; }

 private:
  void setPickerSprite(const rt::SpriteRef& sprite);
  // The picker's first child when it is a stomach object, else null.
  rt::Object* heldStomachObject() const;
  // The object of that name and its place in the picker's jaws; false for
  // any other name.
  bool stomachObject(std::string_view name, rt::Object*& obj, rt::Object*& pickPoint) const;
  void meatBite(rt::Object* point, bool bite, const char* next, double delay);

  SwellingBandage cuts_;  // "Cut1" and "Cut2", covered by the two plasters
  WarningPopup stomach_;      // the scan's warning and the stomach popup, closed by the sixth object
  SyringeInjection syringe_;  // the injection and its plunger
};

}  // namespace game
