// Sharing a picture with a text. On a desktop the saved picture is opened
// with the system's opener (its path as one argument, never through a
// shell) and the text is put on the clipboard; headless runs only record
// what was shared.
#pragma once

#include <string>
#include <vector>

#include <sys/types.h>

#include "platform/scene/world.h"

namespace rt {

struct ShareRequest {
  std::string text;
  std::string subject;
  std::string file;  // a picture in the data folder
};

class ShareService : public WorldSystem {
 public:
  explicit ShareService(World& world) : world_(world) {}
  ~ShareService() override;
  // Records the request; when sharing for real, opens the file and sets
  // the clipboard. A file that is not there is refused with a warning.
  void share(const ShareRequest& request);
  const std::vector<ShareRequest>& shared() const { return shared_; }
  void setExternal(bool on) { external_ = on; }
  void setOpener(std::string program) { opener_ = std::move(program); }
  void step(World& world, FramePhase phase) override;

 private:
  World& world_;
  bool external_ = false;
  std::string opener_ = "xdg-open";
  std::vector<ShareRequest> shared_;
  std::vector<pid_t> children_;
};

}  // namespace rt
