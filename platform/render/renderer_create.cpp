// Placeholder until the SDL renderer lands: draws nothing.
#include "platform/render/render.h"

namespace rt {
namespace {
class NullRenderer : public Renderer {
 public:
  bool pollEvents(World&) override { return true; }
  void render(World&) override {}
  bool screenshot(const std::string&, std::string* error) override {
    if (error) *error = "screenshots are not available in this build";
    return false;
  }
};
}  // namespace

std::unique_ptr<Renderer> Renderer::create(const WindowOptions&, World&) {
  return std::make_unique<NullRenderer>();
}
}  // namespace rt
