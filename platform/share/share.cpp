/*
 * Records each share of an existing file and, when external sharing is on, opens the file with the
 * opener program and copies the text to the clipboard. Every opener started is remembered in
 * children_ until step or the destructor reaps it.
 */
#include "platform/share/share.h"

#include <SDL.h>

#include <filesystem>

#include "platform/capture/capture.h"
#include "platform/process/process.h"
#include "platform/scene/journal.h"

namespace rt {

ShareService::~ShareService() {
  for (pid_t pid : children_) reapProgram(pid);
}

void ShareService::share(const ShareRequest& request) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path file = fs::absolute(request.file, ec);
  if (request.file.empty() || ec || !fs::is_regular_file(file, ec)) {
    world_.log().warning("share: no picture at \"" + request.file + "\"; nothing shared");
    return;
  }
  ShareRequest r = request;
  r.file = file.string();
  // Recorded with its absolute path and before the external check, so shared() lists the request
  // even if the opener later fails to start.
  shared_.push_back(r);
  world_.system<Journal>().add("share.file", file.filename().string());
  world_.log().info("share: " + file.filename().string());
  if (!external_) return;
  // An absolute path starts with '/', so the opener never reads it as an option.
  std::string error;
  const pid_t pid = spawnProgram({opener_, r.file}, &error);
  if (pid < 0) world_.log().warning("share: " + error);
  else children_.push_back(pid);
  if (!r.text.empty() && SDL_WasInit(SDL_INIT_VIDEO) && SDL_SetClipboardText(r.text.c_str()) != 0)
    world_.log().warning(std::string("share: cannot set the clipboard: ") + SDL_GetError());
}

void ShareService::step(World&, FramePhase phase) {
  if (phase != FramePhase::EndOfFrame || children_.empty()) return;
  // Runs once per frame; openers still running stay listed for a later frame.
  std::erase_if(children_, [](pid_t pid) { return reapProgram(pid) != kStillRunning; });
}

}  // namespace rt
