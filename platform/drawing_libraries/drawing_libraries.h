// SDL_image and SDL_ttf, opened when the program starts its engine rather
// than linked: with them come the libraries they are built with (TIFF, WebP,
// JPEG, FreeType, HarfBuzz, GLib...), which took about 3 ms to load at every
// start of the program, before its first line ran, even for --version. The
// engine asks for them early (loadDrawingLibrariesAhead) and they are
// loaded on a thread of their own while the templates are read; the first
// call waits for them. The browser build links them.
#pragma once

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <string>

namespace rt {

// Starts loading SDL_image and SDL_ttf on a thread, once; returns at once.
void loadDrawingLibrariesAhead();

namespace libs {

struct ImageCalls {
  decltype(&::IMG_Load) Load;
  decltype(&::IMG_LoadSizedSVG_RW) LoadSizedSVG_RW;
  decltype(&::IMG_SavePNG) SavePNG;
  decltype(&::IMG_SavePNG_RW) SavePNG_RW;
  decltype(&::IMG_Linked_Version) Linked_Version;
};

struct FontCalls {
  decltype(&::TTF_Init) Init;
  decltype(&::TTF_Quit) Quit;
  decltype(&::TTF_OpenFontRW) OpenFontRW;
  decltype(&::TTF_CloseFont) CloseFont;
  decltype(&::TTF_SetFontSize) SetFontSize;
  decltype(&::TTF_SetFontWrappedAlign) SetFontWrappedAlign;
  decltype(&::TTF_RenderUTF8_Blended_Wrapped) RenderUTF8_Blended_Wrapped;
  decltype(&::TTF_SizeUTF8) SizeUTF8;
  decltype(&::TTF_MeasureUTF8) MeasureUTF8;
  decltype(&::TTF_FontHeight) FontHeight;
  decltype(&::TTF_FontLineSkip) FontLineSkip;
  decltype(&::TTF_GlyphIsProvided32) GlyphIsProvided32;
  decltype(&::TTF_FontAscent) FontAscent;
  decltype(&::TTF_GlyphMetrics32) GlyphMetrics32;
};

// The calls, waiting for the libraries to be loaded (loading them here when
// nothing has started to); null, with the reason in `why`, when a library
// cannot be opened or lacks a call. Safe on any thread.
const ImageCalls* imageCalls(std::string* why = nullptr);
const FontCalls* fontCalls(std::string* why = nullptr);

// The calls of a library known to be there (the renderer checks both when
// it starts, and refuses to start without them).
const ImageCalls& image();
const FontCalls& fonts();

}  // namespace libs
}  // namespace rt
