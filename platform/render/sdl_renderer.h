// The renderer behind Renderer::create: SDL2's renderer on a window (or on
// the headless software target), and the drawing of a world into it.
//
// Every frame draws the whole reference canvas: the window is cleared to the
// margin colour, the letterboxed canvas is filled black, and every object active
// in the hierarchy is drawn in draw order. Objects are cut at the canvas
// edge, except those that bleed (scenery, dims), which also fill the margins
// of a window of another shape.
//
// A picture that stands straight on screen (not turned, not mirrored) and
// has kept its size since the last frame is drawn as a plain copy of a
// texture rasterised at exactly its size, snapped to whole pixels: no
// scaling, no filtering, and no blending when the picture is opaque
// throughout; a picture of one colour (a white overlay) is a filled
// rectangle. Texts standing straight are plain copies too. Everything else
// (turned, mirrored, partly filled from the centre, or changing size under
// a tween) goes through its full world matrix as textured triangles
// (SDL_RenderGeometry), so rotations, scales and the squash of x/y
// rotations all come out right.
//
// The class is one, its work is spread over a file per part (README.md in
// this folder): the frame (sdl_renderer.cpp), the objects' pictures and
// texts (draw_objects.cpp), the still scenery's layer (still_layer.cpp), a
// new view's pictures (new_views.cpp) and the software drawing path
// (software_drawing.cpp).
#pragma once

#include <SDL.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/render/caches.h"
#include "platform/render/draw_geometry.h"
#include "platform/render/pixel_draw.h"
#include "platform/render/render.h"
#include "platform/render/window.h"
#include "platform/render/window_events.h"

namespace rt::render_detail {

// How many frames running the still scenery must have held still before
// it is composed into a layer.
constexpr std::size_t kLayerAfterStillFrames = 10;

class SdlRenderer final : public Renderer, private WindowEvents::Listener {
 public:
  SdlRenderer(const WindowOptions& options, World& world);
  ~SdlRenderer() override;

  bool pollEvents(World& world) override;
  void render(World& world) override;
  bool screenshot(const std::string& pngPath, std::string* error) override;
  bool readFrame(Picture& out, std::string* error) override;
  void idle(std::chrono::microseconds upTo) override;
  bool waitWhileHeld(std::chrono::steady_clock::time_point until) override;
  void bringToFront() override {
    if (!window_) return;
    SDL_RestoreWindow(window_->get());  // out of the task bar when minimised
    SDL_RaiseWindow(window_->get());
  }
  void lookAhead(World& world) override;
  std::uint64_t earlyReleases() const override { return pictures_ ? pictures_->earlyReleases() : 0; }

 private:
  // ---- the frame (sdl_renderer.cpp)
  void makeHeadlessTarget(int w, int h);
  void makeWindowRenderer(const WindowOptions& options);
  void startCaches(const WindowOptions& options, World& world);
  void updateViewport(World& world);
  // The bounds of the picture cache, the stretches kept and the textures
  // made a frame, for the target's size.
  void fitBoundsToTarget();
  // What the window's events ask of the drawing.
  void drawableSize(int* w, int* h) const override {
    *w = outW_;
    *h = outH_;
  }
  void drawableResized(World& world) override { updateViewport(world); }
  void uncovered() override {
    if (offscreen_ && drawn_) showInWindow();
  }
  void texturesLost(World& world) override;
  // A window without an accelerated renderer draws its frames into a
  // surface of its own as headless frames are drawn (offscreen_), and
  // copies each frame presented to the window's surface.
  bool makeOffscreen(int w, int h);
  void showInWindow() { window_->show(drawn_ ? surface_.get() : nullptr); }
  // The start of render(): the drawable, the mapping, new views warmed and
  // finished pictures taken.
  void beginFrame(World& world);
  // The bars and the empty canvas, clipped to it; `covered`: every pixel
  // is drawn over by the first object drawn.
  void clearCanvas(bool covered);
  // Presents a frame drawn whole.
  void presentDrawn();
  SDL_Texture* target() const { return frameTexture_.get(); }

  // ---- a new view's pictures (new_views.cpp)
  void warmNewViews(World& world, const Affine& toScreen, float scale);
  void warmPicture(Object* o, bool shown, const Affine& toScreen, float scale);
  // Headless: turns pictures the workers finished into textures, one at a
  // time while the frame is young (kHeadlessTakeTime), at least one every
  // kMaxFramesWithoutCollect frames.
  void takeFinishedPictures();
  bool holdForNewView();
  void presentHeld();
  // A frame read back shows the world as it is: a held frame is drawn now,
  // waiting for its pictures.
  void drawHeldFrame();
  bool mayCoverAll(const Object& o, const Affine& toScreen, const Image** image, SDL_Rect* box, SDL_Rect* part);
  // Sets aside the pictures queued for the objects drawn before order_[i]
  // and not by it or any drawn after it.
  void setAsideUnder(std::size_t i);

  // ---- the still scenery (still_layer.cpp)
  // Lists the drawn objects in order_ with their running hashes; returns
  // how many leading ones may go into the layer.
  std::size_t listDrawn(World& world);
  // Whether order_[index] hides everything drawn before it.
  bool coversAll(std::size_t index);
  // The index of the last object that hides everything before it (0: none).
  std::size_t hiddenUnder();
  // Draws or copies the still scenery, or clears the canvas; returns the
  // index of the first object left to draw.
  std::size_t drawStillScenery(std::size_t hidden, std::size_t layerable);
  std::size_t settledObjects(std::size_t layerable);
  bool snapshotValid(std::size_t count, std::uint64_t hash, std::size_t layerable) const;
  bool layerOutgrown(std::size_t settled) const;
  void keepBase(bool layerOutgrownValid, std::size_t layerable);
  bool composeLayer(std::size_t hidden, std::size_t settled, std::size_t from);
  std::size_t startFromLayer(std::size_t hidden, bool useLayer, bool composedInFrame, std::size_t settled,
                             std::size_t from);
  void copyBase();
  // Puts the clips of the windows among order_[first, end) into the pass,
  // as drawing them would have.
  void replayClips(std::size_t first, std::size_t end);
  // The layer of still scenery at the drawable size; null when the
  // renderer cannot draw into a texture.
  SDL_Texture* layerTexture();

  // ---- objects' pictures and texts (draw_objects.cpp)
  // Where one drawing pass stands: the canvas, the clips of windows that
  // clip their descendants and the pressed buttons met so far.
  struct Pressed {
    Object* object;
    Affine screen;
  };
  // A window that clips its descendants, with its box in drawable pixels.
  struct Clip {
    Object* object;
    SDL_Rect box;
  };
  struct DrawPass {
    SDL_Rect canvas{};
    SDL_Rect whole{};
    SDL_Rect clipNow{};
    std::vector<Pressed> pressed;
    std::vector<Clip> clips;
  };
  // Starts a pass over the objects: no clip but the canvas, nothing pressed.
  void restartPass();
  void drawOne(Object& o);
  // The clip the object is drawn within (the canvas, or the window when it
  // bleeds, cut to the windows that clip it); false when nothing of it shows.
  bool clipOf(const Object& o, SDL_Rect* clip) const;
  Look lookOf(Object& o);
  void drawImage(Object& o, const Image& img, const Look& look, const Affine& toScreen);
  void drawText(Object& o, const Text& text, const Look& look, const Affine& toScreen);
  bool drawStraight(Object& o, const Image& img, const Affine& m, float w, float h, SDL_Color colour);
  // A rectangle of one colour for a straight picture (its fill applied).
  bool fillStraight(const Image& img, SDL_Rect box, SDL_Color c);
  // The picture for a scaled draw. Drawing the screen never waits for a
  // worker on a picture it holds at another size: that one stands in for a
  // few frames (the frame is provisional) unless the frame must be complete.
  // `coming`: null because a worker is on it.
  const CachedTexture* pictureFor(const std::string& name, float drawnWidth, bool* coming);
  const CachedTexture* textFor(Object& o, const Text& text, const Affine& screen, float* k = nullptr,
                               Affine* matrix = nullptr);
  // The font size and the box in pixels a text is drawn at and fitted into;
  // false when it draws nothing.
  bool textPixels(Object& o, const Text& text, const Affine& screen, TextBox* box, Affine* matrix = nullptr);
  // The same through the full matrix `m` from the object to drawable pixels.
  bool textPixelsThrough(const Object& o, const Text& text, const Affine& m, TextBox* box);

  // ---- texts rendered ahead (text_warming.cpp)
  // Whenever the tree changed shape: every text not met before, shown or
  // hidden, is set rendering on the text thread at the size it is drawn at
  // now and at the size it stands at once it has come in; new texts shown
  // at once hold the frame before (as a new view's pictures do).
  void warmNewTexts(World& world);
  // The matrix an object stands at once a tween has brought it in at full
  // scale: the scale of ancestors coming in from nothing at 1, and its own
  // at 1 too (or kept, unless it comes in from nothing: `ownScale`).
  Affine settledMatrix(const Object& o, bool ownScale = false) const;

  // ---- the software drawing path (software_drawing.cpp)
  void checkDirectDrawing();
  // Takes the check's answer, once, before the first frame is drawn.
  void settleDirect();
  void addShape(SDL_Texture* tex, const std::vector<ShapePoint>& fan, const Affine& m, SDL_Color colour);
  // Sets the renderer's clip (null: none) and remembers it for direct drawing.
  void setClip(const SDL_Rect* rect);
  // Whether this draw goes straight into the target's pixels; SDL's queue
  // is drawn first, so that everything lands in order.
  bool drawDirect() {
    if (!direct_) return false;
    SDL_RenderFlush(renderer_.get());
    return true;
  }
  void flush();
  void copy(SDL_Texture* tex, const SDL_Rect* src, const SDL_Rect& dst, SDL_Color colour, bool blend);

  std::vector<ObjectId> lookedAheadRoots_;  // the roots lookAhead has looked through, in order
  std::unique_ptr<SdlSession> session_;
  std::unique_ptr<Window> window_;  // null headless
  WindowEvents events_;
  // The headless target's pixels (freed after surface_, which uses them).
  std::unique_ptr<void, decltype(&SDL_free)> targetPixels_{nullptr, SDL_free};
  std::unique_ptr<SDL_Surface, SurfaceDeleter> surface_;  // headless or offscreen target
  std::unique_ptr<SDL_Renderer, RendererDeleter> renderer_;
  TexturePtr frameTexture_;                                // windowed: the last frame
  std::unique_ptr<PictureCache> pictures_;
  std::unique_ptr<TextCache> texts_;
  Log& log_;
  bool headless_;
  bool offscreen_ = false;  // a window's frames drawn into surface_
  bool inPlace_ = false;    // surface_ lies over the window's own pixels
  // Drawing straight into the headless target's pixels (pixel_draw.h)
  // where that gives SDL's own pixels, checked when the renderer starts.
  bool direct_ = false;
  // The check of our drawing routines against SDL's, while it runs.
  std::future<bool> directCheck_;
  Pixels framePixels_;
  SDL_Rect clip_{};  // the renderer's clip now, within the target
  // Direct drawing: the still scenery's layer, a copy of the frame's pixels;
  // and the base under it (keepBase): the first baseCount_ drawn objects,
  // when the running hash of what they draw was baseHash_.
  std::vector<std::uint32_t> layerPixels_;
  std::vector<std::uint32_t> basePixels_;
  std::size_t baseCount_ = 0;
  std::uint64_t baseHash_ = 0;
  Stretches stretches_;  // pictures stretched as SDL stretches them, some kept
  std::size_t uploadBytesPerFrame_ = 0;  // warmed pictures made textures a frame (fitBoundsToTarget)
  // Where the world's sprite catalog looks up a picture's natural size when
  // the folder is not scanned at start (the picture cache while this
  // renderer lives).
  struct SizeLookup {
    PictureCache* pictures = nullptr;
    std::string folder;
    std::optional<Vec2> naturalSize(const std::string& sprite) {
      return pictures ? pictures->naturalSize(sprite) : pictureFileSize(folder, sprite);
    }
  };
  std::shared_ptr<SizeLookup> sizes_;
  int outW_ = 0, outH_ = 0;
  std::uint64_t frame_ = 0;
  bool drawn_ = false;
  // A window: when the renderer was made, and whether a frame drawn whole
  // (no picture at a stand-in size) has been shown since (logged once).
  std::chrono::steady_clock::time_point made_ = std::chrono::steady_clock::now();
  bool shownWhole_ = false;
  std::vector<ObjectId> knownRoots_;  // top-level objects whose pictures were warmed
  World* world_;
  // The pictures a new view draws on its first frame (name, width, exact
  // size), while they are on their way, and since when.
  struct Needed {
    std::string name;
    int width;
    bool exact;
  };
  std::vector<Needed> needed_;
  std::vector<ObjectId> textsToWarm_;  // shown at once by the new view
  // The texts set rendering ahead: per object, its text and font size then.
  std::unordered_map<ObjectId, std::pair<std::string, float>> warmedTexts_;
  std::uint64_t textsTreeStamp_ = ~std::uint64_t{0};  // the tree's stamp at the last look
  // The still scenery: the first layerCount_ drawn objects, composed into
  // layer_ when the running hash of what they draw was layerHash_.
  TexturePtr layer_;
  int layerW_ = 0, layerH_ = 0;
  std::size_t layerCount_ = 0;
  std::uint64_t layerHash_ = 0;
  // How many leading drawn objects were still, in each of the last frames.
  std::array<std::size_t, kLayerAfterStillFrames> recentStill_{};
  std::vector<Object*> order_;
  std::vector<std::uint64_t> hashes_, previousHashes_;
  std::vector<float> areas_;  // the target's pixels each drawn object covers, roughly
  std::uint64_t holdSince_ = 0;
  bool held_ = false;  // the last render() kept the frame before
  std::uint64_t lastCollect_ = 0;  // headless: the last frame that took finished pictures
  std::chrono::steady_clock::time_point frameStart_;
  std::uint64_t lastWorldFrame_ = 0;  // the world's frame at the last render
  Affine toScreen_;  // world to drawable pixels, this frame
  bool provisional_ = false;   // the last frame drew a picture at a stand-in size
  bool completeFrame_ = false; // this frame waits for every picture at its size
  // The size in pixels each straight picture was drawn at last, and when:
  // one drawn at the same size two frames running gets its exact texture.
  struct DrawnSize {
    int width = 0, height = 0;
    std::uint64_t frame = 0;
  };
  std::unordered_map<ObjectId, DrawnSize> drawnSizes_;
  DrawPass pass_;

  // The batch of triangles sharing one texture.
  SDL_Texture* batchTexture_ = nullptr;
  bool batchThroughSdl_ = false;  // one shape SDL takes for a rectangle, drawn by SDL alone
  std::vector<SDL_Vertex> vertices_;
  std::vector<int> indices_;
  std::vector<ShapePoint> shape_;
};

}  // namespace rt::render_detail
