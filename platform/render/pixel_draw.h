// Private to the renderer (and its tests): drawing straight into the pixels
// of the headless target, with exactly the arithmetic of SDL's software
// renderer, pixel for pixel, but without its per-pixel generality (format
// decoding, 64-bit divisions per pixel, a bounding box walked pixel by
// pixel). The target is 32-bit ARGB; sources are 32-bit ARGB (texts, the
// renderer's own pictures of one colour) or ABGR (pictures rasterised from
// SVG), which SDL blends by different formulas.
//
// Each routine states which SDL call it stands for. The renderer checks
// once, on small probes, that they still agree with the SDL it runs on
// (sameAsSdl); where they do not, it draws through SDL as before.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

namespace rt::render_detail {

// A block of 32-bit pixels; `pitch` counts pixels, not bytes.
struct Pixels {
  std::uint32_t* data = nullptr;
  int pitch = 0;
  int w = 0, h = 0;
  std::uint32_t* row(int y) const { return data + static_cast<std::ptrdiff_t>(y) * pitch; }
};

// How a source's 32-bit pixels hold their channels (from the high byte).
enum class Channels { Argb, Abgr };

// SDL_RenderFillRect with SDL_BLENDMODE_BLEND: `rect` (already cut to the
// clip) blended with `c`.
void blendFill(const Pixels& dst, const SDL_Rect& rect, SDL_Color c);

// SDL_RenderCopy of `from` (a part of `src`) at the same size to `at`, cut
// to `clip`, with SDL's colour and alpha modulation `mod` and its blend
// mode BLEND (or NONE when `blend` is false).
void copyPixels(const Pixels& dst, const SDL_Rect& clip, const Pixels& src, Channels order,
                const SDL_Rect& from, SDL_Point at, SDL_Color mod, bool blend);

// Pictures stretched for drawing, kept from one frame to the next: one
// stretched the same way two frames running (a text drawn a little off the
// size it was rendered at, a popup panel stretched to its frame) is
// stretched once and kept while it is drawn so, within a few megabytes:
// 4 MB, no one stretch above 2 MB, or on a target of more than a megapixel
// a frame's bytes and half a frame's (a panel grows with the target).
class Stretches {
 public:
  // Sets the bounds for a target of `width` x `height` pixels; what is
  // kept over them is forgotten at the end of the frame.
  void fitTarget(int width, int height);
  std::size_t keptBound() const { return keptBound_; }
  std::size_t largestKept() const { return largestKept_; }
  // Room for `part` of the picture `serial` (pictureSerial; 0: not to be
  // kept) stretched to w x h pixels, w per row; `*kept` says it already
  // holds them.
  std::uint32_t* pixels(std::uint64_t serial, const SDL_Rect& part, int w, int h, bool* kept);
  // Forgets the stretches not drawn in this frame or the one before.
  void endFrame();
  std::size_t bytesKept() const { return bytes_; }

 private:
  struct Key {
    std::uint64_t serial;
    int x, y, w, h, toW, toH;
    bool operator<(const Key& o) const;
  };
  struct Kept {
    std::vector<std::uint32_t> pixels;
    std::uint64_t frame = 0;
  };
  std::map<Key, Kept> kept_;
  std::map<Key, std::uint64_t> seen_;  // stretched but not kept, and when
  std::vector<std::uint32_t> scratch_;
  std::uint64_t scratchFrame_ = 0;
  std::uint64_t frame_ = 1;
  std::size_t bytes_ = 0;
  std::size_t keptBound_ = std::size_t(4) << 20;
  std::size_t largestKept_ = std::size_t(2) << 20;
};

// SDL_RenderCopy of `from` (a part of `src`) stretched over `to`, cut to
// `clip`, for a texture scaled linearly (not SDL_ScaleModeNearest): as
// SDL's software renderer does it, the part is stretched by
// SDL_SoftStretchLinear to the size it lands at, then copied as copyPixels
// does. `serial` names the picture for `stretches` (0: a stretch not to
// keep). False when the stretch fails (nothing drawn).
bool stretchPixels(const Pixels& dst, const SDL_Rect& clip, const Pixels& src, Channels order,
                   std::uint64_t serial, const SDL_Rect& from, const SDL_Rect& to, SDL_Color mod, bool blend,
                   Stretches& stretches);

// SDL_RenderGeometry of textured triangles (three indices each), each in
// one colour, the texture's blend mode BLEND, cut to `clip`. The caller
// makes sure SDL would not have drawn any pair of them as a rectangle copy
// (see takenForRectangle). Returns false (drawing nothing) when the
// corners of a triangle differ in colour (SDL interpolates those) or an
// index is out of range.
bool drawTriangles(const Pixels& dst, const SDL_Rect& clip, const Pixels& src, Channels order,
                   const SDL_Vertex* vertices, int vertexCount, const int* indices, int indexCount);

// SDL_RenderGeometry of one textured quad, the fan (0, 1, 2), (0, 2, 3),
// where SDL's software renderer takes it for a rectangle: corners 0 and 2
// opposite, standing exactly upright (0 above 3, 1 above 2, 0 level with 1,
// 3 with 2), one colour. SDL then copies the texture's part between the
// texture coordinates of corners 0 and 2 (rounded towards zero) over the
// rectangle between corners 0 and 2 (stretchPixels, so for a texture
// scaled linearly). False, drawing nothing, for any other quad, or one SDL
// would copy mirrored or fill.
bool drawUprightQuad(const Pixels& dst, const SDL_Rect& clip, const Pixels& src, Channels order,
                     std::uint64_t serial, const SDL_Vertex quad[4], Stretches& stretches);

// Whether SDL's software renderer takes a pair of these triangles (three
// indices each, in order) for an axis-aligned rectangle, and copies (or
// fills) it instead of filling triangles: a triangle and the one after it
// sharing two corners, which stand upright from the one SDL takes for the
// top left to the one it takes for the bottom right, all of one colour, by
// exactly SDL's comparisons. A quad turned by a quarter has its corners in
// line across and down, and is still filled as triangles.
bool takenForRectangle(const SDL_Vertex* vertices, int vertexCount, const int* indices, int indexCount);

// A texture of `surface`'s pixels, as SDL_CreateTextureFromSurface makes
// it (blending where the surface has alpha), except that on a software
// renderer it is a streaming texture, whose pixels readPixels can reach.
SDL_Texture* textureFrom(SDL_Renderer* renderer, SDL_Surface* surface);
// The pixels of a texture textureFrom made on a software renderer, and how
// they hold their channels; false for any other texture.
bool readPixels(SDL_Texture* texture, Pixels* out, Channels* order);
// A number textureFrom gives each texture it makes, never given again (so
// that what is kept for a texture is not taken for a later one at the same
// address); 0 for other textures.
std::uint64_t pictureSerial(SDL_Texture* texture);
// Gives a streaming texture made elsewhere (from packed pixels) a serial of
// its own, as textureFrom does, so what is kept for it is kept by picture.
void giveSerial(SDL_Texture* texture);

// Draws the same small probes through `renderer` (a software renderer
// drawing into `target`, ARGB8888, at least 64 x 64 pixels) and through the
// routines above, and says whether every pixel agrees. The target's pixels
// and the renderer's clip are left changed.
bool sameAsSdl(SDL_Renderer* renderer, SDL_Surface* target);
// Whether sameAsSdl can probe `target` (ARGB8888, at least 64 x 64 pixels,
// unlocked, its rows whole pixels apart).
bool probeable(const SDL_Surface* target);
// sameAsSdl on a 64 x 64 target and software renderer of its own, which
// stand for any probeable target of SDL's software renderer: the probes
// draw inside 64 x 64 pixels and depend on the pixels only. Safe on another
// thread than the renderer's (SDL's surfaces and software renderers are
// made on picture workers too), so the check can run while the game starts.
bool sameAsSdlOnOwnTarget();
// SDL keeps its hints in a list without a lock, and making a renderer or a
// texture reads them: the check above holds this while it runs, and a hint
// is set only under it, so no hint changes while a check reads them.
std::mutex& sdlHintsLock();

}  // namespace rt::render_detail
