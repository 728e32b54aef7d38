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
  rt::TextKeyRef textKey;   // when set, the shared text is the language table's for it

  // Captures, saves and shares, with `text` (the caller's: the studio's
  // text of the ad settings, when it set one), else with textToShare.
  void TakeScreenShot(rt::Object* objectToTempHide, rt::Object* objectToShowOnScreenShot,
                      const std::string& text = {});
  // Captures and saves into the album without opening the share sheet (the
  // photo frame's camera button).
  void TakePhoto(rt::Object* objectToTempHide, rt::Object* objectToShowOnScreenShot);
  // A picture on its way to the album.
  struct PendingSave {
    rt::PngWriter::Ticket ticket = 0;
    std::string directoryName, name, path;
  };
  // Starts writing the PNG into data folder/directoryName/pictureName.png
  // (or, when that name is taken, pictureName-2.png, -3 ...) on the
  // writer's thread, taking the picture's pixels. The name is taken at once.
  PendingSave SaveImageForSharing(rt::Picture texture, const std::string& directoryName,
                                  const std::string& pictureName);
  // Waits for the write when it is not finished yet, then reports it (the
  // log, the album's journal) and shares the picture when asked, as
  // ShareImage(text). False when it could not be written.
  bool FinishSave(const PendingSave& save, bool share, const std::string& text = {});
  // Shares the last saved picture with `text`, or textToShare when it is
  // empty.
  void ShareImage(const std::string& text = {});

  // A capture's save is reported this long (game time) after the capture:
  // the encoder and the disk have had their time on the writer's thread by
  // then, and the report comes at the same point of a run on any machine.
  static constexpr double kSaveReportSeconds = 0.25;

  // "year month day _ hour minute second", plain decimals without leading zeros.
  static std::string nameByDate(const rt::DateTime& d);

  void prepare() override;
  void beforeFirstFrame() override;

 private:
  void begin(rt::Object* hide, rt::Object* show, bool share, const std::string& text);
  rt::Routine ScreenShot(rt::ObjectId hide, rt::ObjectId show, bool share, std::string text);
};

}  // namespace game
