#include "platform/store/persist.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace rt {

#ifdef __EMSCRIPTEN__
// The page's script (cmake/web/pre.js) mounts the storage and copies the
// folder into it.
EM_JS(void, pawclinicFilesChanged, (), {
  if (Module.pawclinicPersist) Module.pawclinicPersist();
});

void filesChanged() { pawclinicFilesChanged(); }
#else
void filesChanged() {}
#endif

}  // namespace rt
