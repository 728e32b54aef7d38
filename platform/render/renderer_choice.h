// Whether a window asks SDL for an accelerated renderer, decided before any
// renderer is made. SDL's accelerated renderers on Linux are OpenGL ones;
// on a machine without a GPU, Mesa answers with a GL of its own drawn on
// the processor (llvmpipe, softpipe), which brings LLVM and the GL driver
// into the process (some 60 MB) and draws no faster than our own routines.
// Asking GL which renderer it is would load exactly that, so the answer
// comes from what can be seen without it: the environment Mesa reads, the
// GPU devices the kernel offers, and (on X11) whether the display server
// lets a client render on a GPU at all.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/render/render.h"

namespace rt::render_detail {

// One GPU device node the kernel offers (/dev/dri/renderD*, /dev/dri/card*).
struct GpuNode {
  std::string name;    // "renderD128"
  std::string driver;  // the kernel driver behind it ("i915", "vgem"); empty: not known
  bool usable = true;  // this user may open it for reading and writing
};

// What the choice is made from; gatherGpuFacts() reads it off the machine.
struct GpuFacts {
  // The environment variables the choice reads (name, value), set ones only.
  std::vector<std::pair<std::string, std::string>> environment;
  std::vector<GpuNode> nodes;
  bool nvidiaDevice = false;  // /dev/nvidiactl: NVIDIA's own driver
  // On X11, whether the display server offers a client rendering on a GPU
  // (DRI3, DRI2 or NVIDIA's GLX); nullopt: not asked (not X11).
  std::optional<bool> serverOffersGpu;
};

struct RendererChoice {
  bool accelerated = false;
  std::string why;  // for the log: what the choice was made from
};

// The choice for `asked` (the setting or the command line): on and off are
// taken as they are; auto asks for the accelerated renderer only where a GPU
// can serve it.
RendererChoice chooseRenderer(AcceleratedRenderer asked, const GpuFacts& facts);

// Reads the facts off this machine: the environment, /dev/dri with the
// drivers named in /sys/class/drm, /dev/nvidiactl. `x11Display`: the X11
// display SDL has open (a Display*), whose extensions are asked for; null
// elsewhere.
GpuFacts gatherGpuFacts(void* x11Display);

}  // namespace rt::render_detail
