// Templates: any bytes as a template file, checked the way the game checks
// its own at start (building the tree once, binding every field). Either it
// is accepted or it fails with a TemplateError; anything else is a fault.
#include <cstdint>
#include <string>

#include "app/lib/engine.h"
#include "platform/scene/template.h"
#include "platform/scene/world.h"
#include "tests/fuzz/fuzz_support.h"

namespace {
const rt::TypeRegistry& gameTypes() {
  static const rt::TypeRegistry types = [] {
    rt::TypeRegistry t;
    app::registerAllTypes(t);
    return t;
  }();
  return types;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  auto lib = std::make_shared<rt::TemplateLibrary>(gameTypes());
  try {
    lib->addText("Fuzzed", text, "Fuzzed.json");
    // Accepted: placed inside another template, and instantiated.
    lib->addText("Holder", R"({"children": [{"name": "In", "template": "Fuzzed"}]})", "Holder.json");
    rt::World w;
    w.setTemplates(lib);
    (void)lib->build(w, "Holder", nullptr);
  } catch (const rt::TemplateError&) {
  }
  return 0;
}
