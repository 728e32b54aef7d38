// The small JSON files beside the templates: config/settings.json, the
// remote settings, config/scenes.json and sounds/sounds.json. Any bytes give
// values or a reported problem; never a crash.
#include <cstdint>

#include "app/lib/engine.h"
#include "platform/audio/sound_list.h"
#include "platform/store/store.h"
#include "platform/system/system.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string dir = fuzz::scratchFolder();
  for (const char* name : {"/config/settings.json", "/config/scenes.json", "/sounds/sounds.json"})
    fuzz::putFile(dir + name, data, size);

  rt::World w;
  std::string problem;
  auto& services = w.system<rt::SystemServices>();
  services.loadConfig(dir + "/config/settings.json", &problem);
  services.loadConfig(dir + "/config/settings.json");
  w.system<rt::RemoteSettings>().open(dir + "/config/settings.json");

  static const rt::TypeRegistry types;
  rt::TemplateLibrary templates(types);
  try {
    (void)app::loadSceneList(dir, templates);
  } catch (const app::StartupError&) {
  }
  std::vector<rt::audio_detail::ClipSource> clips;
  std::string error;
  (void)rt::audio_detail::readSoundList(dir + "/sounds", clips, error);
  return 0;
}
