// The tiger's treatment, in a bathroom: a mirror to the mouth opens the
// teeth popup, four bits of food are picked off the teeth and fall away, the
// upper and lower teeth are brushed clean while foam bubbles up, lotion is
// poured, the sponge scrubs the body until 250 soap bubbles cover it, the
// shower washes them down to 10 and leaves steam, the tub goes, and the towel
// rubs the steam away; then the shared wrap-up. Three bubbles rise in the
// bathroom every 5 s for the whole visit.
//
// The stage is given by which tool is out and whose listener is enabled;
// there is no stage variable. The brush, the sponge and the towel fade
// their pictures through RubToFade.
#pragma once

#include <vector>

#include "platform/scene/type_builder.h"
#include "treatment/rub_to_fade.h"
#include "treatment/treatment_view.h"
#include "treatment/warning_popup.h"

namespace game {

class TigerView : public TreatmentView {
  RT_COMPONENT(TigerView)
 public:
  const PatientLook& look() const override;
  TigerView();

  // Counters, never reset.
  int teethCounter = 0;       // dirt pieces picked; the fourth ends the stage
  int dirtCounter = 0;        // teeth dirt layers brushed away; two end the stage
  int soapBubbleCounter = 0;  // sponge bubbles made less those the shower washed away

  rt::Ref<rt::Object> sideTable;
  rt::Ref<rt::Object> sideTableEndPoint;
  rt::Ref<rt::Object> tigerFace;
  rt::Ref<rt::Image> expressions;          // the picture on tigerFace
  std::vector<rt::SpriteRef> faceImages;   // 0 calm, 1 hurt

  // Mirror.
  rt::Ref<rt::Object> mirror;
  rt::Ref<rt::Object> mirrorEndPoint;
  rt::Ref<rt::Object> mirrorMouthPoint;
  rt::Ref<rt::Object> mirrorStartPoint;
  rt::Ref<rt::Object> mirrorHand;
  rt::Ref<rt::Object> mirrorHandEndPoint;

  // Teeth popup, dirt picker and tooth brush.
  rt::Ref<rt::Object> teethPopup;
  rt::Ref<rt::Image> teethUpperDirt;
  rt::Ref<rt::Image> teethLowerDirt;
  rt::Ref<rt::Object> dirtPicker;
  rt::Ref<rt::Object> DirtPicketEndPoint;
  rt::Ref<rt::Object> DirtPickerStartPoint;
  rt::Ref<rt::Object> toothBrush;
  rt::Ref<rt::Object> toothBrushEndPoint;
  rt::Ref<rt::Object> toothBrushStartPoint;
  rt::Ref<rt::Object> bubbleParent;

  // Lotion.
  rt::Ref<rt::Object> lotionBottle;
  rt::Ref<rt::Object> lotionBottleEndPoint;
  rt::Ref<rt::Object> lotionBottleAbovePoint;
  rt::Ref<rt::Object> lotionBottleStartPoint;
  rt::Ref<rt::Object> lotion;
  rt::Ref<rt::Object> lotionHand;
  rt::Ref<rt::Object> lotionHandEndPoint;

  // Sponge and soap bubbles.
  rt::Ref<rt::Object> sponge;
  rt::Ref<rt::Object> spongeEndPoint;
  rt::Ref<rt::Object> spongeStartPoint;
  rt::TemplateRef soapBubble;
  std::vector<float> bubblesSize;  // entries 0 and 1
  rt::Ref<rt::Object> soapBubbleParent;
  rt::Ref<rt::Image> dirt;

  // Shower, steam, tub.
  rt::Ref<rt::Object> shower;
  rt::Ref<rt::Object> showerEndPoint;
  rt::Ref<rt::Object> showerStartPoint;
  rt::Ref<rt::Image> waterVapors;
  rt::Ref<rt::Object> tub;
  rt::Ref<rt::Object> tubEndPoint;
  rt::Ref<rt::Object> tubBubbles;

  // Towel.
  rt::Ref<rt::Object> towel;
  rt::Ref<rt::Object> towelEndPoint;
  rt::Ref<rt::Object> towelStartPoint;

  // Bathroom bubbles.
  rt::TemplateRef washroomBubble;
  rt::Ref<rt::Object> washroomBubbleParent;
  rt::Ref<rt::Object> washroomBubbleEndPoint1;
  rt::Ref<rt::Object> washroomBubbleEndPoint2;
  rt::Ref<rt::Object> washroomBubbleEndPoint3;
  std::vector<float> washroomBubbleSize;  // entries 0 and 1
  std::vector<float> timer;               // rise times in seconds, entries 0 and 1

  // Pointing hands of the stages without a hint of their own, each sliding
  // from the tool to its target while the tool waits for the child; hidden
  // at the tool's first effect.
  rt::Ref<rt::Object> dirtPickerHand, dirtPickerHandEndPoint;
  rt::Ref<rt::Object> toothBrushHand, toothBrushHandEndPoint;
  rt::Ref<rt::Object> spongeHand, spongeHandEndPoint;
  rt::Ref<rt::Object> showerHand, showerHandEndPoint;
  rt::Ref<rt::Object> towelHand, towelHandEndPoint;

  // Wrap-up, the tiger's own.
  rt::Ref<rt::Object> newTiger;
  rt::Ref<rt::Object> newTigerEndPoint;

  void prepare() override;

  // Set-up and the bathroom bubbles.
  void SetViewContents();
  void sideTablePositioning();
  void instantiateBathroomBubbles();
  void instantiateAgain();
  // Mirror.
  void mirrorComesInn();
  void mirrorListenerOn();
  void OnCollisionOfMirror();
  void teethPopupOpen();
  // Dirt picker.
  void dirtPickeComesInn();
  void dirtPickerListenerOn();
  void OnCollisuonDirtPicker();
  void dirtPickerGoesOut();
  // Tooth brush.
  void toothBrushComesInn();
  void toothBrushListenerOn();
  void onCollisionWithToothBrush();
  void checkDirtCounter();
  void toothBrushGoesOut();
  void bubblesOff();
  void popupClose();
  void mirrorGoesOut();
  // Lotion.
  void lotionBottleComesInn();
  void lotionBottleListenerOn();
  void OnCollisionWithLotionBottle();
  void bottleRotate();
  void shampooActive();
  void bottleAgainRotate();
  void bottleGoesEndPoint();
  void lotionBottleGoesOut();
  // Sponge.
  void spongeComesInn();
  void spongeListenerOn();
  void onCollisionWithSponge();
  void spongeGoesOut();
  // Shower.
  void showerComesInn();
  void showerListenerOn();
  void OnCollisionWithShower();
  void showerGoesOut();
  void tubGoesOutside();
  // Towel.
  void towelComesInn();
  void towelListenerOn();
  void towelBeginDrag();
  void towelEndDrag();
  void OnCollisionWithTowel();
  void towelGoesOut();
  // The tub foam's blink, for editor use only.
  void bubblesActive();
  void bubblesInActive();
  // Wrap-up reveal.
  void newTigerComes();

 protected:
  rt::Object* wrapUpFace() const override { return tigerFace; }
  rt::Object* healedAnimal() const override { return newTiger; }
  rt::Object* healedAnimalEndPoint() const override { return newTigerEndPoint; }

 private:
  float pick(const std::vector<float>& list);
  rt::Object* copyBubble(rt::Object* parent, float dx, float dy);
  void makeWashroomBubble(float x, rt::Object* endPoint);
  static void towelLook(rt::Object* towel, bool held);

  RubToFade teeth_;  // the two teeth dirt layers
  RubToFade scrub_;  // the body's dirt and the lotion, faded together
  RubToFade steam_;  // the steam
  WarningPopup teethPopup_;  // opened by the mirror, closed after the second teeth layer
};

}  // namespace game
