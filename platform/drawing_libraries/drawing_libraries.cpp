/*
 * Resolves the SDL_image and SDL_ttf entry points into two tables of function pointers and hands
 * them out to callers on any thread. load() builds both tables together with an ok flag and a
 * failure reason for each, and loading() runs it once and keeps the result in a shared future.
 * imageCalls() and fontCalls() wait on that future and report failure as null, while image() and
 * fonts() build on them and throw instead. In the browser build the tables are filled from linked
 * functions, with no thread involved.
 */
#include "platform/drawing_libraries/drawing_libraries.h"

#ifndef __EMSCRIPTEN__
#include <dlfcn.h>
#endif

#include <cstdlib>
#include <future>
#include <mutex>
#include <stdexcept>
#include <type_traits>

#include "platform/threads/threads.h"

namespace rt {

namespace libs {

namespace {

struct Loaded {
  ImageCalls image{};
  FontCalls fonts{};
  bool imageOk = false, fontsOk = false;
  std::string imageWhy, fontsWhy;
};

#ifdef __EMSCRIPTEN__
Loaded load() {
  Loaded l;
  l.image = {&IMG_Load, &IMG_LoadSizedSVG_RW, &IMG_SavePNG, &IMG_SavePNG_RW, &IMG_Linked_Version};
  // Filled by position, so the order must follow the struct's fields. TTF_FontHeight and
  // TTF_FontLineSkip have the same type, and swapping them would still compile.
  l.fonts = {&TTF_Init,       &TTF_Quit,          &TTF_OpenFontRW, &TTF_CloseFont, &TTF_SetFontSize,
             &TTF_SetFontWrappedAlign, &TTF_RenderUTF8_Blended_Wrapped, &TTF_SizeUTF8, &TTF_MeasureUTF8,
             &TTF_FontHeight, &TTF_FontLineSkip, &TTF_GlyphIsProvided32, &TTF_FontAscent,
             &TTF_GlyphMetrics32};
  l.imageOk = l.fontsOk = true;
  return l;
}
#else
// Opens `library` and fills in each call named; false, with the reason in
// `why`, when it cannot be opened or lacks one. Kept open to the end of the
// program, as a linked library would be.
class Opener {
 public:
  Opener(const char* library, std::string& why) : library_(library), why_(why) {
    // RTLD_NOW resolves the library's functions here, so a missing dependency shows up as a failed
    // open and not in the middle of a later call.
    lib_ = dlopen(library, RTLD_NOW | RTLD_LOCAL);
    if (!lib_) {
      const char* e = dlerror();
      why_ = e ? e : std::string("cannot open ") + library;
    }
  }
  template <typename Fn>
  void get(Fn& fn, const char* name) {
    fn = lib_ ? reinterpret_cast<Fn>(dlsym(lib_, name)) : nullptr;
    // ok() is asked before missing_ is updated, so `why` keeps the first cause: the failed open,
    // or the first name not found.
    if (!fn && ok()) why_ = std::string(library_) + " has no " + name;
    missing_ = missing_ || !fn;
  }
  bool ok() const { return lib_ && !missing_; }

 private:
  const char* library_;
  std::string& why_;
  void* lib_ = nullptr;
  bool missing_ = false;
};

Loaded load() {
  Loaded l;
  Opener image("libSDL2_image-2.0.so.0", l.imageWhy);
  image.get(l.image.Load, "IMG_Load");
  image.get(l.image.LoadSizedSVG_RW, "IMG_LoadSizedSVG_RW");
  image.get(l.image.SavePNG, "IMG_SavePNG");
  image.get(l.image.SavePNG_RW, "IMG_SavePNG_RW");
  image.get(l.image.Linked_Version, "IMG_Linked_Version");
  // Each library has its own verdict, so a failed SDL_image still leaves the fonts usable.
  l.imageOk = image.ok();
  Opener fonts("libSDL2_ttf-2.0.so.0", l.fontsWhy);
  fonts.get(l.fonts.Init, "TTF_Init");
  fonts.get(l.fonts.Quit, "TTF_Quit");
  fonts.get(l.fonts.OpenFontRW, "TTF_OpenFontRW");
  fonts.get(l.fonts.CloseFont, "TTF_CloseFont");
  fonts.get(l.fonts.SetFontSize, "TTF_SetFontSize");
  fonts.get(l.fonts.SetFontWrappedAlign, "TTF_SetFontWrappedAlign");
  fonts.get(l.fonts.RenderUTF8_Blended_Wrapped, "TTF_RenderUTF8_Blended_Wrapped");
  fonts.get(l.fonts.SizeUTF8, "TTF_SizeUTF8");
  fonts.get(l.fonts.MeasureUTF8, "TTF_MeasureUTF8");
  fonts.get(l.fonts.FontHeight, "TTF_FontHeight");
  fonts.get(l.fonts.FontLineSkip, "TTF_FontLineSkip");
  fonts.get(l.fonts.GlyphIsProvided32, "TTF_GlyphIsProvided32");
  fonts.get(l.fonts.FontAscent, "TTF_FontAscent");
  fonts.get(l.fonts.GlyphMetrics32, "TTF_GlyphMetrics32");
  l.fontsOk = fonts.ok();
  return l;
}
#endif

// The libraries as loaded, or being loaded: on a thread when asked for
// ahead, else here, by the first caller.
std::shared_future<Loaded> loading(bool ahead) {
  static std::once_flag once;
  static std::shared_future<Loaded> future;
  std::call_once(once, [ahead] {
#ifndef __EMSCRIPTEN__
    if (ahead) {
      future = runAhead(load).share();
      return;
    }
#endif
    // An already fulfilled promise gives this path the same kind of future as the threaded one.
    std::promise<Loaded> now;
    now.set_value(load());
    future = now.get_future().share();
  });
  return future;
}

}  // namespace

const ImageCalls* imageCalls(std::string* why) {
  // The reference outlives the temporary future because the static one in loading() keeps the
  // result alive, which also keeps the returned pointer valid.
  const Loaded& l = loading(false).get();
  if (!l.imageOk && why) *why = l.imageWhy;
  return l.imageOk ? &l.image : nullptr;
}

const FontCalls* fontCalls(std::string* why) {
  const Loaded& l = loading(false).get();
  if (!l.fontsOk && why) *why = l.fontsWhy;
  return l.fontsOk ? &l.fonts : nullptr;
}

const ImageCalls& image() {
  std::string why;
  if (const ImageCalls* calls = imageCalls(&why)) return *calls;
  throw std::runtime_error("SDL_image cannot be loaded: " + why);
}

const FontCalls& fonts() {
  std::string why;
  if (const FontCalls* calls = fontCalls(&why)) return *calls;
  throw std::runtime_error("SDL_ttf cannot be loaded: " + why);
}

}  // namespace libs

void loadDrawingLibrariesAhead() { libs::loading(true); }

}  // namespace rt
