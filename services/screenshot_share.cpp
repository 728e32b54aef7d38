/*
 * Turns one drawn frame into a PNG in the album folder and, when asked, passes it on to the share
 * service. TakeScreenShot and TakePhoto both go through begin, which stamps the time and starts
 * the ScreenShot routine; the routine switches objects off and on, captures, starts the write and
 * finishes it a fixed wait later. The name, the picture and the final path travel through fields,
 * so ShareImage sends whatever path the last finished save left there.
 */
#include "services/screenshot_share.h"

#include "platform/lang/languages.h"
#include "platform/scene/journal.h"
#include "platform/sdk/ad_overlay.h"
#include "platform/system/system.h"

namespace game {

RT_TYPE_BEGIN(ScreenShotShare)
  RT_METHOD(ShareImage)
  RT_FIELD(fileNameByDate)
  RT_FIELD(fileName)
  RT_FIELD(imageFinalPath)
  RT_FIELD(textToShare)
  RT_FIELD(textKey)
RT_TYPE_END

ScreenShotShare::~ScreenShotShare() {
  // Only the registered component clears the pointer, so destroying a second one leaves the first
  // reachable.
  if (_instance == this) _instance = nullptr;
}

ScreenShotShare* ScreenShotShare::instance() {
  // A component found by the search is kept, so later calls skip it. With no current world, or
  // none found, the result is null and the next call searches again.
  if (!_instance)
    if (rt::World* w = rt::World::current()) _instance = w->findFirst<ScreenShotShare>();
  return _instance;
}

void ScreenShotShare::prepare() {
  if (!_instance) _instance = this;
}

void ScreenShotShare::beforeFirstFrame() { nativeShare = {}; }

std::string ScreenShotShare::nameByDate(const rt::DateTime& d) {
  // Without padding two dates can read alike: 11 January and 1 November 2024 both begin with
  // 2024111. SaveImageForSharing settles such clashes with a number.
  return std::to_string(d.year) + std::to_string(d.month) + std::to_string(d.day) + "_" + std::to_string(d.hour) +
         std::to_string(d.minute) + std::to_string(d.second);
}

void ScreenShotShare::TakeScreenShot(rt::Object* hide, rt::Object* show, const std::string& text) {
  begin(hide, show, true, text);
}

void ScreenShotShare::TakePhoto(rt::Object* hide, rt::Object* show) { begin(hide, show, false, {}); }

void ScreenShotShare::begin(rt::Object* hide, rt::Object* show, bool share, const std::string& text) {
  currentDateTime = world().system<rt::WallClock>().now();
  fileNameByDate = nameByDate(currentDateTime);
  // Ids go into the routine instead of pointers, because an object may be destroyed during its
  // waits; 0 stands for no object.
  startRoutine(ScreenShot(hide ? hide->id() : 0, show ? show->id() : 0, share, text));
}

// The text is taken by value: the routine goes on after begin has returned, when a reference to
// the caller's string could dangle.
rt::Routine ScreenShotShare::ScreenShot(rt::ObjectId hideId, rt::ObjectId showId, bool share, std::string text) {
  rt::World& w = world();
  auto find = [&](rt::ObjectId id) { return id ? w.findObjectById(id) : nullptr; };
  const std::string pictureName = "TempImages" + fileNameByDate;
  // What each object looked like before, so that afterwards it is put back
  // as it was (an object that was already hidden stays hidden).
  rt::Object* hide = find(hideId);
  rt::Object* show = find(showId);
  const bool hideWas = hide && hide->isOn();
  const bool showWas = show && show->isOn();
  if (hide) hide->setOn(false);
  if (show) show->setOn(true);
  // A photo of the healed animal never shows a banner, a toast or an ad:
  // what the ad networks draw is left out and comes back after.
  rt::Object* ads = w.findObject(rt::AdOverlay::kObjectName);
  const rt::ObjectId adsId = ads ? ads->id() : 0;
  const bool adsWere = ads && ads->isOn();
  if (ads) ads->setOn(false);
  co_await rt::endOfFrame();

  auto& capture = w.system<rt::ScreenCapture>();
  // The counter of frames read is the test of success: if it has not moved after the wait, no new
  // picture arrived and none is taken.
  const std::uint64_t before = capture.framesRead();
  capture.requestFrame();
  co_await rt::endOfFrame();

  const bool captured = capture.framesRead() != before;
  if (captured) textureToSave = capture.takeLastFrame();
  // Each object is looked up again and skipped when it is gone. This comes before the failure
  // exit, so a failed capture also leaves the scene as it was.
  if ((hide = find(hideId))) hide->setOn(hideWas);
  if ((show = find(showId))) show->setOn(showWas);
  if ((ads = find(adsId))) ads->setOn(adsWere);
  if (!captured) {
    w.log().warning("photo: the screen could not be captured (" +
                    (capture.lastError().empty() ? std::string("no frame was drawn") : capture.lastError()) + ")");
    co_return;
  }
  // Encoded and written on the writer's thread; reported a fixed time later.
  const PendingSave save = SaveImageForSharing(std::move(textureToSave), "PhotoHarbour", pictureName);
  textureToSave = {};
  co_await rt::wait(kSaveReportSeconds);
  FinishSave(save, share, text);
}

ScreenShotShare::PendingSave ScreenShotShare::SaveImageForSharing(rt::Picture texture,
                                                                  const std::string& directoryName,
                                                                  const std::string& pictureName) {
  rt::World& w = world();
  auto& writer = w.system<rt::PngWriter>();
  const std::string folder = w.system<rt::SystemServices>().paths.dataDir + "/" + directoryName;
  // Two pictures in the same second (or two dates that read alike) never
  // replace a photo already in the album or on its way there: later ones
  // get a number.
  PendingSave save;
  save.directoryName = directoryName;
  save.name = pictureName;
  auto taken = [&](const std::string& name) {
    const std::string path = folder + "/" + name + ".png";
    // The file test alone would miss a picture whose write has been started but whose file does
    // not exist yet.
    return rt::pathExists(path) || writer.writing(path);
  };
  for (int n = 2; taken(save.name); ++n) save.name = pictureName + "-" + std::to_string(n);
  save.path = folder + "/" + save.name + ".png";
  // The time passed is the one ScreenShot waits for: a write started at 10 s goes with 10.25 s.
  save.ticket = writer.write(std::move(texture), save.path, w.clock().time() + kSaveReportSeconds);
  return save;
}

bool ScreenShotShare::FinishSave(const PendingSave& save, bool share, const std::string& text) {
  rt::World& w = world();
  const std::string error = w.system<rt::PngWriter>().finish(save.ticket);
  // On an error imageFinalPath keeps the previous picture, and nothing is added to the journal or
  // shared.
  if (!error.empty()) {
    w.log().warning("photo: " + error);
    return false;
  }
  // The path must be set before ShareImage runs, since that reads it from the field.
  imageFinalPath = save.path;
  w.system<rt::Journal>().add("photo", save.name + ".png");
  w.log().info("photo: saved " + save.directoryName + "/" + save.name + ".png");
  if (share) ShareImage(text);
  return true;
}

void ScreenShotShare::ShareImage(const std::string& text) {
  if (!text.empty()) nativeShare.text = text;
  else if (!textKey.empty()) nativeShare.text = world().system<rt::Languages>().text(textKey.name);
  else nativeShare.text = textToShare;
  nativeShare.file = imageFinalPath;
  world().system<rt::ShareService>().share(nativeShare);
}

}  // namespace game
