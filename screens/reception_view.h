// The reception: the scenery slides in, the doors open, the stored patient
// steps up to the counter, the doors close, a card shows the patient's
// picture, name and diagnosis with a picture of each ailment and says them
// aloud, and 3.5 s later that patient's treatment view opens. The only
// control is the home button.
#pragma once

#include <vector>

#include "core/motion.h"
#include "platform/scene/type_builder.h"
#include "platform/ui/ui.h"

namespace game {

class ReceptionView : public MotionView {
  RT_COMPONENT(ReceptionView)
 public:
  rt::Ref<rt::Object> leftDoor;
  rt::Ref<rt::Object> rightDoor;
  rt::Ref<rt::Object> leftDoorEndPoint;
  rt::Ref<rt::Object> rightDoorEndPoint;
  rt::Ref<rt::Object> leftDoorStartPoint;
  rt::Ref<rt::Object> rightDoorStartPoint;
  std::vector<rt::Ref<rt::Object>> animals;  // by patient index
  rt::Ref<rt::Object> animalCounterPoint;
  rt::Ref<rt::Object> Counter;
  rt::Ref<rt::Object> popup;  // its first child scales in
  rt::Ref<rt::Image> animalImage;
  rt::Ref<rt::Text> nameText;
  rt::Ref<rt::Text> dignosisText;
  rt::Ref<rt::Text> treatmentText;
  std::vector<rt::SpriteRef> animalsSprite;  // card picture by patient index
  // With "patients.alive" on: the card shows the face the room draws, and
  // every animal in the reception is drawn with the room's body and face
  // (its "portrait" child) instead of its own picture.
  std::vector<rt::SpriteRef> roomFaces;
  std::vector<rt::Ref<rt::Object>> ailments;  // card row of ailment pictures by patient index
  rt::Ref<rt::Object> Content;
  rt::Ref<rt::Object> contentEndPoint;
  rt::Ref<rt::Object> scrollStopImage;
  rt::Ref<rt::Object> cat;
  rt::Ref<rt::Object> dog;
  rt::Ref<rt::Object> bunny;
  rt::Ref<rt::Object> tiger;
  rt::Ref<rt::Object> panda;
  rt::Ref<rt::Object> homeButton;

  // The card texts by patient index: keys of the language tables.
  struct Diagnosis {
    const char* nameKey;
    const char* diagnosisKey;
  };
  static const Diagnosis kDiagnoses[5];

  // The card stays kCardSeconds; with "reception.waitForCardLine" on (the
  // default) it stays until its spoken line is over and a breath more, so
  // the room never opens over the line.
  static constexpr const char* kWaitForCardLineSetting = "reception.waitForCardLine";
  static constexpr double kCardSeconds = 3.5;
  static constexpr double kAfterCardLine = 0.5;
  // How long the card stays for a line of `lineSeconds` (0: none is said).
  double cardSeconds(double lineSeconds);

  void checkAnimalActive();
  void SetViewContents();
  void contentMovement();
  void doorOpen();
  void doorClosed();
  void AnimalComes();
  void AnimalComesToCounter();
  void popupOpen();
  void GotoGamePlay();
  void onClickHome();

  void prepare() override;

 private:
  // The arriving patient's object, or null (logged) when the template lacks it.
  rt::Object* arrivingAnimal(int index);
  bool sameAnimals_ = false;
  void usePortraits();
};

}  // namespace game
