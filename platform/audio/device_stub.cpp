// Placeholder until the SDL_mixer backend lands: always silent.
#include "platform/audio/audio.h"

namespace rt {
std::unique_ptr<AudioBackend> openAudioDevice(const std::string&, Log& log) {
  log.warning("no audio device: the game runs silent");
  return nullptr;
}
}  // namespace rt
