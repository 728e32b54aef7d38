#include "app/lib/app.h"

#include <cstdio>

namespace app {
int run(int, char**) {
  std::puts("pawclinic: not built yet");
  return 0;
}
}  // namespace app
