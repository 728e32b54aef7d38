// The panda's treatment: six stages chained by delayed calls and driven by
// the tools' wired events (an x-ray machine scanned over the panda for 200
// drag steps, five bones laid in their slots in the popup the warning
// opens, a bandage on the head swelling and one on the arm swelling, a
// medicine swallowed, four spoonfuls fed), then the shared wrap-up.
// The stage is given by which tool is out and whose listener is enabled;
// there is no stage variable.
#pragma once

#include <vector>

#include "platform/scene/type_builder.h"
#include "treatment/spoon_feeding.h"
#include "treatment/swelling_bandage.h"
#include "treatment/treatment_view.h"
#include "treatment/warning_popup.h"

namespace game {

class PandaView : public TreatmentView {
  RT_COMPONENT(PandaView)
 public:
  const PatientLook& look() const override;
  PandaView();

  // Counters, never reset.
  int boneCounter = 0;    // bones placed; the fifth closes the popup
  int dragCounter = 0;    // x-ray drag steps over all drags; 200 end the scan
  int eatingCounter = 0;  // spoonfuls eaten; the fourth ends the meal
  rt::Vec3 startXrayPosition{};         // xrayimage's local position at set-up
  rt::Vec3 startXrayMachinePosition{};  // XrayMachine's local position at set-up

  // Intro.
  rt::Ref<rt::Object> panda;
  rt::Ref<rt::Object> pandaEndPoint;
  rt::Ref<rt::Object> sideTable;
  rt::Ref<rt::Object> sideTableEndPoint;
  rt::Ref<rt::Object> pandaFace;
  rt::Ref<rt::Image> expressions;
  std::vector<rt::SpriteRef> faceImages;  // 0 calm, 1 hurt

  // X-ray.
  rt::Ref<rt::Object> XrayMachine;  // first child: the scanning window
  rt::Ref<rt::Object> xrayMachineEndPoint;
  rt::Ref<rt::Object> xrayMachineStartPoint;
  rt::Ref<rt::Object> xrayimage;
  rt::Ref<rt::Object> warningImage;

  // Bones.
  rt::Ref<rt::Object> bonesPopup;

  // Bandages.
  rt::Ref<rt::Object> headBandage;
  rt::Ref<rt::Object> ArmBandage;
  rt::Ref<rt::Object> bandageEndPoint;
  rt::Ref<rt::Object> headBandageHand;
  rt::Ref<rt::Object> headHandEndPOint;
  rt::Ref<rt::Object> armHand;
  rt::Ref<rt::Object> armHandEndPoint;
  rt::Ref<rt::Object> headSwell;
  rt::Ref<rt::Object> armSwell;
  rt::Ref<rt::Object> headBandage1;
  rt::Ref<rt::Object> ArmBandage1;
  rt::Ref<rt::Object> headBandageOutPoint;
  rt::Ref<rt::Object> armBandageOutPoint;

  // Medicine.
  rt::Ref<rt::Object> medicineTray;
  rt::Ref<rt::Object> medicineTrayEndPoint;
  rt::Ref<rt::Object> medicineTrayStartPoint;
  rt::Ref<rt::Object> medicine;
  rt::Ref<rt::Object> medicineMouthPoint;

  // Food.
  rt::Ref<rt::Object> plate;
  rt::Ref<rt::Object> plateEndPoint;
  rt::Ref<rt::Object> plateStartPoint;
  rt::Ref<rt::Object> spoon;
  std::vector<rt::SpriteRef> spoonSprites;  // 0 empty, 1 full
  rt::Ref<rt::Object> spoonEndPoint;
  rt::Ref<rt::Object> spoonMouthPoint;
  rt::Ref<rt::Object> mouth;

  // Wrap-up, the panda's own.
  rt::Ref<rt::Object> newPanda;
  rt::Ref<rt::Object> newPandaEndPoint;

  void prepare() override;

  // Intro.
  void SetViewContents();
  void animalFaceMovement();
  void pandaPositioning();
  void sideTablePositioning();
  // X-ray.
  void xrayMachineComesInn();
  void xrayMachineListenerOn();
  void xrayMachineBeginDrag();
  void xrayMachineDrag();
  void xrayMachineEndDrag();
  void onCollisionWithXrayMachine();
  void xrayMachineShake();
  void xrayMachineGoOutside();
  void bonesPopupActive();
  // Bones.
  void onCliockWarningButton();
  void OnCollisionWithBones();
  void bonesPopupClose();
  // Head bandage.
  void headBandageComesInn();
  void headBandageListenerOn();
  void onCollisionWithHadBandage();
  // Arm bandage.
  void armBandageComesInn();
  void ArmBandageListenerOn();
  void onCollisionWithArmBandage();
  // Medicine.
  void medicineTrayComesInn();
  void makingMedicineListenerOn();
  void onCollisionOfMedicine();
  void scaleOutMedicine();
  void medicineTrayGoesout();
  // Food.
  void plateComesInn();
  void spoonListenerOn();
  void onCollisionSpoonWithMouth();
  void spoonEmpty();
  void smoothStartPoint();
  void spoonAgainActive();
  void platesGoOutside();
  // Wrap-up steps of the panda.
  void pandaBandgeGoesOut();
  void newPandaComes();

 protected:
  // The x-ray machine, its collider off once it crossed the panda, is
  // moved back and forth over the panda.
  HintStep hintWithoutTarget(rt::Object& tool) const override {
    if (&tool != XrayMachine.get() || !panda) return {};
    rt::Object* body = panda->findDescendant("pandaBody");
    return {&tool, nullptr, body ? body : panda.get(), HintMove::Rub, "X>scan"};
  }
  rt::Object* wrapUpFace() const override { return pandaFace; }
  rt::Object* healedAnimal() const override { return newPanda; }
  rt::Object* healedAnimalEndPoint() const override { return newPandaEndPoint; }

 private:
  WarningPopup bones_;
  SwellingBandage swellings_;  // the head and the arm swelling, each hidden under its bandage
  SpoonFeeding feeding_;
};

}  // namespace game
