// The photo album and sharing: captures the screen with one object hidden
// and another shown for the picture, saves it as a PNG named after the local
// date and time in the "PhotoHarbour" folder of the data folder, and shares
// it with the configured text.
#pragma once

#include <string>

#include "platform/capture/capture.h"
#include "platform/math/math.h"
#include "platform/scene/type_builder.h"
#include "platform/share/share.h"
#include "platform/time/routine.h"

namespace game {

class ScreenShotShare : public rt::Component {
  RT_COMPONENT(ScreenShotShare)
 public:
  ~ScreenShotShare() override;
  static inline ScreenShotShare* _instance = nullptr;
  // The first live one, looked up in the loaded objects when needed.
  static ScreenShotShare* instance();

  rt::ShareRequest nativeShare;
  rt::Picture textureToSave;
  rt::Vec2 previewImageSize{0, 0};
  rt::DateTime currentDateTime;
  std::string fileNameByDate;
  std::string fileName;
  std::string imageFinalPath;
  std::string textToShare;  // the text shared with the picture (set in the template)

  // Captures, saves and shares.
  void TakeScreenShot(rt::Object* objectToTempHide, rt::Object* objectToShowOnScreenShot);
  // Captures and saves into the album without opening the share sheet (the
  // photo frame's camera button).
  void TakePhoto(rt::Object* objectToTempHide, rt::Object* objectToShowOnScreenShot);
  // Writes the PNG into data folder/directoryName/pictureName.png (or, when
  // that name is taken, pictureName-2.png, -3 ...), then shares it when asked.
  bool SaveImageForSharing(const rt::Picture& texture, const std::string& directoryName,
                           const std::string& pictureName);
  void ShareImage();

  // "year month day _ hour minute second", plain decimals without leading zeros.
  static std::string nameByDate(const rt::DateTime& d);

  void awake() override;
  void start() override;

 private:
  void begin(rt::Object* hide, rt::Object* show, bool share);
  rt::Routine ScreenShot(rt::ObjectId hide, rt::ObjectId show, bool share);
  bool shareAfterSave_ = true;
};

}  // namespace game
