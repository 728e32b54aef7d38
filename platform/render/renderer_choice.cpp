/*
 * Settles whether a window asks for an accelerated renderer, and gives the reason in words.
 * gatherGpuFacts collects what the machine shows into a GpuFacts, and chooseRenderer decides from
 * that record and the setting alone, without touching the system itself. Its rules run in order
 * and the first that applies wins: the explicit setting, the environment, the display server, then
 * the devices. When none of them speaks for a GPU, the answer is no.
 */
#include "platform/render/renderer_choice.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <dlfcn.h>
#include <unistd.h>
#endif

namespace rt {

// The match is exact, case included: "On" gives nullopt.
std::optional<AcceleratedRenderer> parseAcceleratedRenderer(std::string_view text) {
  if (text == "auto") return AcceleratedRenderer::Auto;
  if (text == "on") return AcceleratedRenderer::On;
  if (text == "off") return AcceleratedRenderer::Off;
  return std::nullopt;
}

namespace render_detail {

namespace {

// The environment variables the choice reads.
constexpr const char* kVariables[] = {"SDL_RENDER_DRIVER", "LIBGL_ALWAYS_SOFTWARE", "GALLIUM_DRIVER",
                                      "MESA_LOADER_DRIVER_OVERRIDE"};

std::string lower(std::string_view text) {
  std::string out(text);
  // std::tolower is undefined for negative values, which a plain char may hold, hence the cast to
  // unsigned char.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// nullopt means the variable is not set, which differs from set but empty.
std::optional<std::string> variable(const GpuFacts& facts, std::string_view name) {
  for (const auto& [key, value] : facts.environment)
    if (key == name) return value;
  return std::nullopt;
}

// Only `value` is lowered, so `names` must be written in lower case to match.
bool isOneOf(std::string_view value, std::initializer_list<std::string_view> names) {
  const std::string v = lower(value);
  return std::find(names.begin(), names.end(), v) != names.end();
}

// Mesa's way of reading a switch: anything but nothing, 0, false, n, no, off.
bool switchedOn(std::string_view value) {
  return !value.empty() && !isOneOf(value, {"0", "false", "n", "no", "off"});
}

// Kernel drivers whose render nodes share memory or show a picture but
// draw nothing themselves: Mesa renders on the processor behind them.
bool drawsNothing(std::string_view driver) { return isOneOf(driver, {"vgem", "vkms", "udl", "evdi"}); }

// The Mesa drivers that draw on the processor.
bool softwareMesaDriver(std::string_view name) {
  return isOneOf(name, {"llvmpipe", "softpipe", "swr", "swrast", "kms_swrast"});
}

}  // namespace

RendererChoice chooseRenderer(AcceleratedRenderer asked, const GpuFacts& facts) {
  if (asked == AcceleratedRenderer::On) return {true, "asked to (render.accelerated or --accelerated is on)"};
  if (asked == AcceleratedRenderer::Off) return {false, "asked not to (render.accelerated or --accelerated is off)"};
  // An empty value counts as not set. This comes before the GL variables, so "opengl" here wins
  // even with LIBGL_ALWAYS_SOFTWARE=1.
  if (const auto driver = variable(facts, "SDL_RENDER_DRIVER"); driver && !driver->empty()) {
    if (lower(*driver) == "software") return {false, "SDL_RENDER_DRIVER is software"};
    return {true, "SDL_RENDER_DRIVER asks for " + *driver};
  }
  if (const auto v = variable(facts, "LIBGL_ALWAYS_SOFTWARE"); v && switchedOn(*v))
    return {false, "LIBGL_ALWAYS_SOFTWARE is set: GL would draw on the processor"};
  for (const char* name : {"GALLIUM_DRIVER", "MESA_LOADER_DRIVER_OVERRIDE"})
    if (const auto v = variable(facts, name); v && softwareMesaDriver(*v))
      return {false, std::string(name) + " is " + *v + ": GL would draw on the processor"};
  // Compared with false because the answer may be unknown (nullopt), which must fall through to
  // the devices rather than count as a no.
  if (facts.serverOffersGpu == false)
    return {false, "the display server offers no GPU rendering (no DRI3, DRI2 or NVIDIA GLX): GL would draw on the processor"};
  if (facts.nvidiaDevice) return {true, "an NVIDIA GPU (/dev/nvidiactl)"};
  std::string unusable;
  for (const GpuNode& node : facts.nodes) {
    // The "card" nodes are gathered too, but only render nodes count here.
    if (!node.name.starts_with("renderD") || drawsNothing(node.driver)) continue;
    if (node.usable)
      return {true, "a GPU render node (/dev/dri/" + node.name + (node.driver.empty() ? "" : ", " + node.driver) + ")"};
    // Kept only for the message; the loop goes on, since with renderD128 closed to the user
    // renderD129 may still open.
    if (unusable.empty()) unusable = node.name;
  }
  if (!unusable.empty())
    return {false, "/dev/dri/" + unusable + " cannot be opened by this user: GL would draw on the processor"};
  return {false, "no GPU render node in /dev/dri: GL would draw on the processor"};
}

namespace {

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
// Whether the X server offers direct rendering on a GPU, asked through the
// Xlib SDL already has loaded (nothing new is loaded for it).
std::optional<bool> x11OffersGpu(void* display) {
  if (!display) return std::nullopt;
  // RTLD_NOLOAD gives null when the library is not already loaded, and the answer then stays
  // unknown.
  void* xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
  if (!xlib) return std::nullopt;
  using Query = int (*)(void*, const char*, int*, int*, int*);
  const auto query = reinterpret_cast<Query>(dlsym(xlib, "XQueryExtension"));
  std::optional<bool> offers;
  if (query) {
    // From here the server can be asked, so unknown becomes no until one of the extensions is
    // found.
    offers = false;
    for (const char* extension : {"DRI3", "DRI2", "NV-GLX"}) {
      int opcode = 0, event = 0, error = 0;
      if (query(display, extension, &opcode, &event, &error)) offers = true;
    }
  }
  dlclose(xlib);  // only drops the reference taken above
  return offers;
}
#endif

}  // namespace

GpuFacts gatherGpuFacts(void* x11Display) {
  GpuFacts facts;
  for (const char* name : kVariables)
    if (const char* value = std::getenv(name)) facts.environment.emplace_back(name, value);
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
  namespace fs = std::filesystem;
  std::error_code ec;
  // With the error code overloads a missing /dev/dri ends the loop instead of throwing, leaving no
  // nodes.
  for (fs::directory_iterator it("/dev/dri", ec), end; !ec && it != end; it.increment(ec)) {
    GpuNode node;
    node.name = it->path().filename().string();
    if (!node.name.starts_with("renderD") && !node.name.starts_with("card")) continue;
    node.usable = ::access(it->path().c_str(), R_OK | W_OK) == 0;
    std::error_code linkError;
    // The link's last component names the driver. When it cannot be read the name stays empty, and
    // the node still counts as one that draws.
    const fs::path driver = fs::read_symlink("/sys/class/drm/" + node.name + "/device/driver", linkError);
    if (!linkError) node.driver = driver.filename().string();
    facts.nodes.push_back(std::move(node));
  }
  // Directory order is unspecified; sorting makes the node chosen, and the reason given, the same
  // on each run.
  std::sort(facts.nodes.begin(), facts.nodes.end(), [](const GpuNode& a, const GpuNode& b) { return a.name < b.name; });
  facts.nvidiaDevice = fs::exists("/dev/nvidiactl", ec);
  facts.serverOffersGpu = x11OffersGpu(x11Display);
#else
  (void)x11Display;
#endif
  return facts;
}

}  // namespace render_detail
}  // namespace rt
