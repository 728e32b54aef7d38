// The reception: the scenery slides in, the doors open, the stored patient
// steps up to the counter, the doors close, a card shows the patient's
// picture, name and diagnosis, and 3.5 s later that patient's treatment
// view opens. The only control is the home button.
#pragma once

#include <vector>

#include "core/motion.h"
#include "platform/scene/type_builder.h"
#include "platform/ui/ui.h"

namespace game {

class ReceptionView : public MotionView {
  RT_COMPONENT(ReceptionView)
 public:
  rt::Object* leftDoor = nullptr;
  rt::Object* rightDoor = nullptr;
  rt::Object* leftDoorEndPoint = nullptr;
  rt::Object* rightDoorEndPoint = nullptr;
  rt::Object* leftDoorStartPoint = nullptr;
  rt::Object* rightDoorStartPoint = nullptr;
  std::vector<rt::Object*> animals;  // by patient index
  rt::Object* animalCounterPoint = nullptr;
  rt::Object* Counter = nullptr;
  rt::Object* popup = nullptr;  // its first child scales in
  rt::Image* animalImage = nullptr;
  rt::Text* nameText = nullptr;
  rt::Text* dignosisText = nullptr;
  rt::Text* treatmentText = nullptr;
  std::vector<rt::SpriteRef> animalsSprite;  // card picture by patient index
  rt::Object* Content = nullptr;
  rt::Object* contentEndPoint = nullptr;
  rt::Object* scrollStopImage = nullptr;
  rt::Object* cat = nullptr;
  rt::Object* dog = nullptr;
  rt::Object* bunny = nullptr;
  rt::Object* tiger = nullptr;
  rt::Object* panda = nullptr;
  rt::Object* homeButton = nullptr;

  // The card texts by patient index.
  struct Diagnosis {
    const char* name;
    const char* diagnosis;
  };
  static const Diagnosis kDiagnoses[5];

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

  void awake() override;

 private:
  // The arriving patient's object, or null (logged) when the template lacks it.
  rt::Object* arrivingAnimal(int index);
};

}  // namespace game
