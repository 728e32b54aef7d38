// Private to the renderer: the textures it keeps between frames. Pictures
// are rasterised from SVG at the size they are drawn; texts are rendered
// with SDL_ttf once per (text, size, look).
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/log/log.h"
#include "platform/math/math.h"
#include "platform/render/picture_list.h"
#include "platform/render/text_fit.h"
#include "platform/ui/ui.h"

namespace rt::render_detail {

class PictureStore;

struct TextureDeleter {
  void operator()(SDL_Texture* t) const { SDL_DestroyTexture(t); }
};
using TexturePtr = std::unique_ptr<SDL_Texture, TextureDeleter>;

// A rasterised picture's or rendered text's pixels, compressed (flat vector
// art and texts shrink 50 to 100 times): what the caches keep of them
// between the frames that draw them, and make their textures from again.
struct PackedPixels {
  std::vector<char> bytes;
  int width = 0, height = 0, pitch = 0;
  Uint32 format = 0;  // SDL_PixelFormatEnum of the pixels
};

// The surface's pixels packed; null where pixels are not packed (the
// browser build) or when packing fails. Safe on any thread.
std::shared_ptr<const PackedPixels> packPixels(const SDL_Surface* surface);

// A texture whose pixels the renderer lends out (the software renderer's
// streaming textures), locked, for another thread to write. Empty where the
// renderer lends none.
struct LentTexture {
  TexturePtr texture;
  void* pixels = nullptr;
  int pitch = 0;
};
LentTexture lendTexture(SDL_Renderer* renderer, int width, int height, Uint32 format);
// Unpacks into `out` (rows `pitch` bytes apart); false when the pixels do
// not unpack to their size. Safe on any thread.
bool unpackPixels(const PackedPixels& pixels, void* out, int pitch);
// A texture of the packed pixels, or null (SDL_GetError() says why).
SDL_Texture* textureFromPacked(SDL_Renderer* renderer, const PackedPixels& pixels);

// SDL keeps one SDL_PixelFormat per pixel format, shared by every surface
// of that format: the first surface made makes it, the last one freed frees
// it. A cache holds the formats its threads' surfaces use (rasterised
// pictures, ABGR8888; rendered texts, ARGB8888) from before those threads
// start until after they stop, so each is made once on the renderer's
// thread and never made or freed again while they run: they only read it.
class HeldPixelFormats {
 public:
  HeldPixelFormats();
  ~HeldPixelFormats();
  HeldPixelFormats(const HeldPixelFormats&) = delete;
  HeldPixelFormats& operator=(const HeldPixelFormats&) = delete;

 private:
  std::vector<SDL_PixelFormat*> formats_;
};

struct CachedTexture {
  TexturePtr texture;  // a picture resting in its packed form has none
  int width = 0, height = 0;   // pixels
  int margin = 0;              // pixels of outline around a text
  int pixelSize = 0;           // the font size in pixels a text was asked for at (fitting may take a smaller one)
  bool opaque = false;         // every pixel fully opaque: drawn without blending
  bool solid = false;          // every pixel the same colour: drawn as a filled rectangle
  SDL_Color colour{255, 255, 255, 255};  // that colour, when solid
  std::uint64_t lastFrame = 0;
  // When a view last asked for it ahead of drawing (0: never): such a
  // picture stays while its view is on screen, drawn or not.
  std::uint64_t warmedFrame = 0;
  // Pixels the texture holds: width x height, except for a picture of one
  // colour, which keeps only a few pixels of it whatever its size.
  int heldWidth = 0, heldHeight = 0;
  std::size_t bytes() const { return static_cast<std::size_t>(heldWidth) * heldHeight * 4; }
  // The pixels packed: the texture is let go while it is not drawn and made
  // again from them.
  std::shared_ptr<const PackedPixels> packed;
  // Pictures: the part of the picture (in its pixels, width x height) the
  // texture holds, when it holds only the part that is on screen; w == 0:
  // all of it.
  SDL_Rect part{0, 0, 0, 0};
  bool whole() const { return part.w == 0; }
  std::size_t textureBytes() const { return texture ? bytes() : 0; }
  std::size_t packedBytes() const { return packed ? packed->bytes.size() : 0; }
};

// The part of a picture drawn over `box` (drawable pixels) that lies on a
// drawable `width` x `height`, in the picture's pixels; {} when all of it
// does.
SDL_Rect partOnScreen(const SDL_Rect& box, int width, int height);

// A plain copy of `src` (in the whole picture's pixels) to `dst`, cut to the
// part of the picture the texture holds, `src` then in the texture's own
// pixels. False when it holds none of it.
bool clipToHeld(const CachedTexture& t, SDL_Rect& src, SDL_Rect& dst);

// The whole of a file's text; nullopt when it cannot be opened.
std::optional<std::string> readText(const std::string& file);
// The natural size of `sprite` read from its file in `picturesDir`, as
// loadPictureSizes would have recorded it; nullopt when there is none.
std::optional<Vec2> pictureFileSize(const std::string& picturesDir, const std::string& sprite);
// Calls `each` with the name (the file's stem) and the text of every
// readable <name>.svg in `folder`; nothing when there is no such folder.
void forEachSvg(const std::string& folder, const std::function<void(const std::string&, const std::string&)>& each);

// The SVG text with its root showing only the part (x, y, w, h) of the
// picture as rasterised `width` pixels wide, as a picture of w x h pixels;
// nullopt when its root maps its view box onto the picture other than by one
// scale (no view box, another shape, the root asking for its own fitting).
std::optional<std::string> svgPart(std::string_view svg, int width, int x, int y, int w, int h);

// The SVG text, drawn `width` x `height` pixels, without the root's child
// shapes drawn before the last child that is a rectangle of one opaque
// colour over all of the picture: they leave no pixel of their own (a
// room's margins under its middle, when only the middle is rasterised), so
// the pixels are the same, rasterised sooner. The text as it is when its
// root is more than a size and a box, or no such rectangle is found.
std::string svgWithoutCovered(std::string_view svg, int width, int height);

// The bytes of one frame of a target `width` x `height` pixels large (four
// a pixel): the unit the renderer's bounds grow in on a large target.
inline std::size_t frameBytes(int width, int height) {
  return static_cast<std::size_t>(width > 0 ? width : 0) * static_cast<std::size_t>(height > 0 ? height : 0) * 4;
}

// The bounds on what the picture cache holds (bytes). The defaults serve
// targets up to 1920 x 1080; forTarget() keeps them and grows them with the
// pixels of a larger one, whose pictures are rasterised larger: at 2560 x
// 1440 a room alone is 15 MB.
struct PictureLimits {
  // Textures: two full-screen pictures and a view's worth of smaller ones.
  std::size_t textureBytes = std::size_t(24) << 20;
  // Packed pictures: some hundreds of megabytes of pixels.
  std::size_t packedBytes = std::size_t(8) << 20;
  // Textures let go are destroyed at most this many bytes a frame: freeing
  // a whole view's pictures at once takes milliseconds.
  std::size_t releaseBytesPerFrame = std::size_t(6) << 20;
  // The defaults, or, for a target of more pixels than 1920 x 1080, each
  // grown in the ratio of its pixels to those.
  static PictureLimits forTarget(int width, int height);
};

// SVG pictures by name, from one folder (<name>.svg).
//
// Rasterising a full-screen SVG takes tens of milliseconds, so pictures can
// be asked for ahead of their first draw (warm): a few worker threads
// rasterise them and pack their pixels (PackedPixels), and the renderer's
// thread makes a texture from a packed picture when it is drawn, or ahead of
// the first frame of a new view (ready()), a few megabytes per frame (SDL's
// renderer is not to be used from other threads). A texture not drawn for a
// second and a half is let go and the picture rests in its packed form, so
// the cache holds textures only of what the last frames drew, and the views
// on screen keep every picture they may show at a few kilobytes each. A draw
// that needs a picture still queued rasterises it at once; one a worker is
// on waits for it.
//
// Two bounds: the textures' bytes (past it the least recently drawn
// textures not drawn this frame are let go) and the packed pictures' bytes
// (past it the least recently used pictures that no view on screen wants
// are forgotten). Either writes a log line when it has to act.
class PictureCache {
 public:
  // What the cache has done, for the benchmarks.
  struct Stats {
    std::size_t texturesEvicted = 0;  // let go early to keep within the textures' bound
    std::size_t picturesEvicted = 0;  // forgotten to keep within the packed pictures' bound
    std::size_t texturesMade = 0;     // from packed pixels
    std::size_t rasterisedBytes = 0;  // pixels rasterised, on any thread
    std::size_t storedRead = 0;       // pictures read back from the store instead
  };

  using Limits = PictureLimits;

  // `storeDir`: the folder in which large rasterised pictures are kept
  // between runs (PictureStore); empty: none are kept.
  PictureCache(SDL_Renderer* renderer, std::string folder, Log& log, int maxTextureSize, Limits limits = {},
               const std::string& storeDir = {});
  ~PictureCache();
  PictureCache(const PictureCache&) = delete;
  PictureCache& operator=(const PictureCache&) = delete;

  // Reads every picture of the folder once (at start): records its natural
  // size in `catalog` and what the cache needs to know of it, so that no
  // frame reads a file; the SVG text itself is read by the worker that first
  // rasterises it. Returns how many it found.
  int scan(SpriteCatalog& catalog);
  // Reads the folder's list of picture sizes (picture_list.h), so that
  // pictures are known without reading their files; false when there is
  // none (said in the log unless `quietWhenMissing`) or it does not read (a
  // warning naming the line). The folder is then scanned, or each picture
  // read when asked for.
  bool readList(bool quietWhenMissing);
  // The natural size of one picture, read from its file the first time it
  // is asked for, without scanning the folder (headless runs, which size
  // only the pictures their views use); nullopt when it cannot be read or
  // has no size. What it reads serves the picture's drawing too. Nothing is
  // logged: a picture that fails is named when it is drawn.
  std::optional<Vec2> naturalSize(const std::string& name);
  // Width / height of the picture, or 0 when it cannot be loaded (a warning
  // naming it is written once; the caller draws the placeholder).
  float aspect(const std::string& name);
  // The picture rasterised at least `drawnWidth` pixels wide (one of the
  // widths of textureWidthFor), or nullptr when it cannot be rendered.
  const CachedTexture* texture(const std::string& name, float drawnWidth, std::uint64_t frame);
  // As texture(), without waiting: when no texture serves the draw but the
  // picture is held at another size, that one stands in (flagged in
  // `standIn`) while a worker makes the right one. A picture held at no
  // size at all is queued, and null comes back with `standIn` set: the
  // draw leaves it out until it is ready.
  const CachedTexture* textureNow(const std::string& name, float drawnWidth, std::uint64_t frame,
                                  bool* standIn);
  // The picture rasterised exactly `width` pixels wide, for a plain copy:
  // held, or finished, running or queued on a worker (taken, waited for or
  // rasterised here). Otherwise nullptr; with `warmIfMissing` a worker
  // starts on it, so a later frame finds it. `onScreen` is the part of the
  // picture (in its pixels at that width) that lies on screen ({}: all of
  // it): a large picture much of which lies off screen (a room's margins
  // made for wider windows) is rasterised and held only there, and its
  // texture may hold only that part (CachedTexture::part; clipToHeld).
  const CachedTexture* exact(const std::string& name, int width, std::uint64_t frame, bool warmIfMissing,
                             bool wait = true, SDL_Rect onScreen = {});
  // Starts rasterising the picture exactly `width` pixels wide on a worker;
  // `onScreen` as for exact().
  void warmExact(const std::string& name, int width, std::uint64_t frame, SDL_Rect onScreen = {});
  // Starts rasterising the picture for a draw `drawnWidth` pixels wide on a
  // worker thread, unless a texture that would serve that draw is held or
  // on its way. Unknown pictures are warned about as a draw would.
  void warm(const std::string& name, float drawnWidth, std::uint64_t frame);
  // Takes the pictures the workers finished (packed: they become textures
  // when drawn), and starts the frame: ready() makes up to about
  // `byteBudget` bytes of textures in it.
  void collect(std::uint64_t frame, std::size_t byteBudget);
  // Pictures warmed and not yet taken from the workers.
  std::size_t warming() const;
  // Whether a draw `width` pixels wide finds its texture without waiting
  // for a worker: exactly that wide for a plain copy (holding the part on
  // screen last asked for), or one that serves it for a scaled draw. A picture held packed has its texture made here,
  // within the frame's budget (false once it is spent). Pictures that cannot
  // be loaded count as ready (the placeholder).
  bool ready(const std::string& name, int width, bool exactSize);
  // Whether the picture held exactly `width` pixels wide, for the part on
  // screen `onScreen` (as for exact()), is opaque throughout.
  bool coversOpaque(const std::string& name, int width, SDL_Rect onScreen);
  // Queued pictures of these names are set aside: no worker starts on them
  // until they are given back, and dropSetAside() forgets them (a draw
  // asking for one meanwhile still finds it, and rasterises it here). A
  // complete frame sets aside what only lies under a picture that may cover
  // everything while it waits for that picture to tell.
  void setAside(const std::vector<std::string>& names);
  void giveBack();
  void dropSetAside();
  // Waits until a worker finishes a picture not collected yet, or until
  // `deadline`; false when none is on its way.
  bool waitForWorker(std::chrono::steady_clock::time_point deadline);
  // A magenta and white checked square with a question mark.
  SDL_Texture* placeholder();

  void endFrame(std::uint64_t frame);
  // Forgets every picture neither drawn nor warmed since `frame`: at a view
  // change, what the views still on screen want has just been warmed again,
  // and the rest belongs to views that are gone.
  void releaseUntouchedSince(std::uint64_t frame);
  void clear();  // the renderer lost its textures
  // The renderer is made again (a window's own target at a new size): the
  // textures go before the old one does, and are made by `renderer` from
  // the packed pictures when next drawn.
  void moveTo(SDL_Renderer* renderer) {
    clear();
    renderer_ = renderer;
  }
  // Bytes of the textures held, and of the packed pictures.
  std::size_t textureBytes() const { return held_; }
  std::size_t packedBytes() const { return packedHeld_; }
  std::size_t bytesHeld() const { return held_ + packedHeld_; }
  Stats stats() const;
  // Textures let go and packed pictures forgotten to stay within the
  // bounds, so far (Stats, without its lock).
  std::size_t earlyReleases() const { return stats_.texturesEvicted + stats_.picturesEvicted; }
  // New bounds (the target changed size): kept from the end of this frame.
  void setLimits(const Limits& limits) { limits_ = limits; }
  const Limits& limits() const { return limits_; }

 private:
  // Whether a picture is of one colour, learnt from a small rasterisation
  // before it is first rasterised large (a full-screen dim is then never
  // rasterised at all), or from any rasterisation. Under mutex_.
  struct Probe {
    enum State { Unknown, Solid, Varied } state = Unknown;
    SDL_Color colour{};
  };
  // A picture's SVG text, read once by whichever thread needs it first.
  class SvgText {
   public:
    explicit SvgText(std::string file) : file_(std::move(file)) {}
    explicit SvgText(std::string file, std::string text) : file_(std::move(file)), text_(std::move(text)) {
      std::call_once(once_, [] {});
      ok_ = true;
    }
    // Null when the file cannot be read.
    const std::string* get();

   private:
    std::string file_;
    std::once_flag once_;
    std::string text_;
    bool ok_ = false;
  };
  // What scan() or the list of picture sizes told of a picture.
  using Known = PictureFacts;
  // What is known of the picture without reading its file: scanned, or
  // listed and still current (checked the first time it is asked for).
  // Null when its file has to be read (with an info line, once, when a
  // list is in use).
  const Known* knownPicture(const std::string& name);
  struct Source {
    bool ok = false;
    std::shared_ptr<SvgText> svg;  // shared with the jobs rasterising it
    std::shared_ptr<Probe> probe;
    float aspect = 1;
    Vec2 natural;            // its natural size
    bool croppable = false;  // its root lets a part of it be rasterised (svgPart)
    int recrops = 0;         // times the part on screen changed at a size already held
    // Seen to be of one colour when first rasterised: at any other size it
    // is that colour too, and is not rasterised again.
    bool solid = false;
    SDL_Color colour{};
  };
  using Key = std::pair<std::string, int>;
  // What rasterising a picture gave: its pixels packed, or the surface
  // itself where pictures are not packed (or a draw waits for it); neither
  // when it failed, or when the picture is of one colour and was not
  // rasterised at this size. And what was seen of its pixels.
  struct Raster {
    std::shared_ptr<const PackedPixels> packed;
    SDL_Surface* surface = nullptr;
    SDL_Rect part{0, 0, 0, 0};  // the part of the picture it holds (w == 0: all)
    std::string error;
    bool opaque = false, solid = false;
    SDL_Color colour{};
  };
  struct Job {
    enum State { Queued, Running, Done } state = Queued;
    std::string name;
    std::shared_ptr<SvgText> svg;
    std::shared_ptr<Probe> probe;
    int width = 0;
    SDL_Rect part{0, 0, 0, 0};  // only this part of the picture (w == 0: all of it)
    std::size_t bytes = 0;     // the surface it makes, estimated from the picture's shape
    std::size_t reserved = 0;  // counted in inFlight_ until the result is taken
    Raster result;             // Done
    bool warmed = false;  // asked for by a view ahead of drawing, not by a draw
    bool urgent = false;  // a draw waits for it: it goes ahead of the byte limit
  };
  Source& source(const std::string& name);
  // Fills in a source from its file's SVG text, whose natural size is `size`.
  void fromText(Source& s, const std::string& file, std::string text, Vec2 size);
  static void plainFromText(Source& s, const std::optional<std::array<std::uint8_t, 4>>& rgba);
  void fail(const std::string& name, const std::string& why);
  int widthFor(const Source& s, float drawnWidth) const;
  // Whether the picture can be held exactly `width` pixels wide: within the
  // renderer's largest texture, or at any size when it is of one colour
  // (held as a few pixels: a dim over a window of 2560 x 1440 is wider
  // than a texture may be).
  bool fitsTexture(const Source& s, int width) const {
    return s.ok && width >= 1 && (s.solid || (width <= maxSize_ && width / s.aspect <= maxSize_));
  }
  // A held texture that serves a draw `width` pixels wide, or end().
  std::map<Key, CachedTexture>::iterator served(const std::string& name, int width);
  // Rasterises on the calling thread, asking the probe first (and filling
  // it in) as a worker does; the surface is kept (and packed too) for the
  // draw waiting for it.
  Raster rasteriseHere(const Source& s, int width, SDL_Rect part = {});
  // The part of the picture `width` pixels wide worth rasterising alone for
  // a copy of which `onScreen` shows ({}: all of it).
  SDL_Rect cropFor(const Source& s, int width, SDL_Rect onScreen) const;
  // Whether the probe of a picture that would be `bytes` large is to be
  // asked, and its answer: rasterises the picture small when it is not
  // known yet. Takes and gives back `lock` around the rasterisation.
  bool probedSolid(Probe& probe, SvgText& svg, std::size_t bytes, std::unique_lock<std::mutex>& lock);
  // Takes a finished job's result out of it (under mutex_): its bytes no
  // longer count against the workers' limit.
  Raster takeResult(Job& job);
  // A draw that needs a job a worker is on: puts it first, waits for it and
  // takes its result. `lock` holds mutex_ and is given up on return.
  Raster awaitResult(Job& job, std::unique_lock<std::mutex>& lock);
  // Keeps a picture rasterised for `key`; `draw`: a draw needs its texture
  // now (else a packed picture rests until drawn).
  CachedTexture* store(const Key& key, Raster result, std::uint64_t frame, bool warmed, bool draw);
  // The entry's texture, made from its packed pixels when it rests; null
  // when that fails. Marks it drawn in `frame`.
  CachedTexture* use(CachedTexture& entry, const std::string& name, std::uint64_t frame);
  bool makeTexture(CachedTexture& entry, const std::string& name);
  // Lets an entry's texture go (to released_), keeping its packed pixels.
  void rest(CachedTexture& entry);
  // A texture being filled with an entry's packed pixels on a worker, ahead
  // of a new view's first frame (the first touch of a new texture's memory
  // costs more than unpacking into it). Its fields past `packed` are the
  // worker's until `done`, under mutex_.
  struct Fill {
    std::shared_ptr<const PackedPixels> packed;
    LentTexture lent;
    bool done = false, ok = false;
  };
  // Starts filling the entry's texture on a worker; false where the
  // renderer lends no pixels.
  bool startFill(const Key& key, CachedTexture& entry);
  // Takes the texture of a finished fill into its entry (waiting for the
  // worker with `wait`); false when it is not finished.
  bool finishFill(const Key& key, CachedTexture& entry, bool wait);
  // The entry of `key` goes: a fill of it still running is kept aside
  // until it finishes.
  void dropFill(const Key& key);
  void keepWithinBounds(std::uint64_t frame);
  // Takes the job for exactly `key` when there is one (waiting for a worker
  // on it, rasterising it here when still queued); false when there is none.
  bool takeJob(const Key& key, const Source& s, std::uint64_t frame, const CachedTexture** out,
               bool wait = true, SDL_Rect part = {});
  // Starts the worker threads when there are none yet (under mutex_);
  // false when none runs (the browser, or none could be started).
  bool startWorkers();
  void queueJob(const Key& key, const Source& s, bool warmed, SDL_Rect part = {});
  // Takes a queued job out of the queue, or from those set aside (under
  // mutex_).
  void unqueue(const std::shared_ptr<Job>& job);
  // The browser's stand-in for a worker: rasterises a job's picture at once.
  void finishJob(Job& job);
  // A picture known to be of one colour, at the size of `key`: a few
  // pixels of that colour, held under the key.
  CachedTexture* storeSolid(const Key& key, const Source& s, std::uint64_t frame);
  void workerLoop();
  // A worker's part of the loop: unpacks the first queued fill (taking and
  // giving back `lock` around it).
  void unpackFirstFill(std::unique_lock<std::mutex>& lock);
  // Rasterises a job's picture, or reads it back from the store, without
  // the lock: its pixels packed where they are packed, the bytes
  // rasterised, whether it was read back, and under which key the store is
  // to keep it (`keep`).
  Raster rasteriseJob(const Job& job, std::size_t* bytes, bool* read, bool* keep, std::uint64_t* storeKey);
  // Writes what the store has to say to the log (the renderer's thread).
  void logStore();

  SDL_Renderer* renderer_;
  std::string folder_;
  Log& log_;
  std::unique_ptr<PictureStore> store_;  // null: none
  int maxSize_;
  Limits limits_;
  std::map<std::string, Source> sources_;
  std::map<std::string, Known> known_;  // scan(), or listed and checked
  std::optional<PictureList> list_;     // readList()
  std::set<std::string> unlisted_;      // read from their files though a list is in use
  std::map<Key, CachedTexture> textures_;  // resting entries have no texture
  std::map<Key, SDL_Rect> onScreen_;       // the part of each exact size last asked for
  std::map<Key, std::shared_ptr<Fill>> fills_;     // textures being filled, by entry
  std::vector<std::shared_ptr<Fill>> orphanFills_;  // of entries gone
  // Let go and destroyed a few megabytes a frame: freeing a whole view's
  // pictures at once takes milliseconds.
  struct Released {
    TexturePtr texture;
    std::size_t bytes;
  };
  std::vector<Released> released_;
  TexturePtr placeholder_;
  std::size_t held_ = 0;        // bytes of the textures in textures_
  std::size_t packedHeld_ = 0;  // bytes of the packed pictures in textures_
  std::uint64_t viewFrame_ = 1;  // the last view change: pictures warmed since are wanted
  std::uint64_t frame_ = 0;      // the frame collect() started
  std::size_t readyBudget_ = 0;  // bytes of textures ready() may still make in it
  Stats stats_;

  // Shared with the workers, under mutex_.
  mutable std::mutex mutex_;
  std::condition_variable wake_;  // a job was queued, or stop
  std::condition_variable done_;  // a job finished
  std::deque<std::shared_ptr<Job>> queue_;
  std::deque<std::shared_ptr<Job>> aside_;  // queued, set aside (setAside); the renderer's thread's own
  std::deque<std::shared_ptr<Fill>> fillQueue_;  // ahead of any rasterising
  std::map<Key, std::shared_ptr<Job>> jobs_;  // queued, running or done, not yet collected
  // Bytes of pictures being rasterised, or finished unpacked and not yet
  // taken.
  std::size_t inFlight_ = 0;
  std::size_t rasterised_ = 0;  // Stats::rasterisedBytes
  std::size_t storedRead_ = 0;  // Stats::storedRead
  bool stop_ = false;
  HeldPixelFormats formats_;          // while workers_ run
  std::vector<std::thread> workers_;  // started on the first warm()
};

// Rendered texts. Plain texts are rendered white and tinted when drawn, so
// a colour change does not render them again; outlined texts carry both
// colours. Like pictures, a text not drawn for a second and a half rests
// packed, and its texture is made again from the packed pixels when it is
// drawn; one not drawn for ten seconds is forgotten.
class TextCache {
 public:
  TextCache(SDL_Renderer* renderer, const std::string& fontFile, Log& log);
  ~TextCache();
  TextCache(const TextCache&) = delete;
  TextCache& operator=(const TextCache&) = delete;

  bool hasFont() const { return !boldFile_.empty(); }
  // `box` gives the font size in pixels and the box the text is fitted
  // into (text_fit.h): lines wrap at spaces inside its width and the font
  // shrinks until they fit. A text whose size changed since the frame
  // before (a tween scales it) comes rendered at the next size up of 2^n or
  // 1.5 x 2^n pixels (CachedTexture::pixelSize), its box scaled with it, to
  // be drawn scaled down: it is rendered only at those sizes on its way, and
  // at exactly its own once its size holds.
  const CachedTexture* texture(const Text& text, const TextBox& box, std::uint64_t frame);
  // Whether the text is rendered for this box, ready to draw; when it is
  // not, the text thread renders it (the frame does not wait for it), and a
  // draw asking for it takes it from there.
  bool ready(const Text& text, const TextBox& box, std::uint64_t frame);
  // Waits until the text thread finishes a text, or until `deadline`; false
  // when it has none to do.
  bool waitForWorker(std::chrono::steady_clock::time_point deadline);
  // Keeps what the text thread finished (packed, resting until drawn).
  void collect(std::uint64_t frame) { takeFinished(frame); }

  void endFrame(std::uint64_t frame);
  void clear();
  // As PictureCache::moveTo.
  void moveTo(SDL_Renderer* renderer) {
    clear();
    renderer_ = renderer;
  }
  // Bytes of the textures held, and of the packed texts.
  std::size_t textureBytes() const { return held_; }
  std::size_t packedBytes() const { return packedHeld_; }
  // Font files open on the renderer's thread (each at the size last asked
  // for).
  std::size_t fontsOpen() const { return fonts_.size(); }

 private:
  struct FontSlot {
    TTF_Font* font = nullptr;
    int size = 0;
  };
  // Everything a rendered text's pixels depend on, and the key of that.
  struct Look {
    std::string text;
    TextBox box;
    TextAlign align = TextAlign::Center;
    bool bold = false, outlined = false;
    SDL_Color ink{}, outline{};  // outlined texts carry their colours
    std::string key;
  };
  static Look lookOf(const Text& text, const TextBox& box);
  // The font of the file from `fonts` (one thread's own), opened once and
  // set to `pixelSize`.
  TTF_Font* font(std::map<std::string, FontSlot>& fonts, bool bold, int pixelSize);
  void closeFonts(std::map<std::string, FontSlot>& fonts);
  // Renders on either thread with that thread's fonts, fitted into the
  // look's box; `margin`: the outline's pixels around it.
  SDL_Surface* render(std::map<std::string, FontSlot>& fonts, const Look& look, int* margin);
  // The texture of the text fitted into exactly this box.
  const CachedTexture* rendered(const Text& text, const TextBox& box, std::uint64_t frame);
  CachedTexture* use(CachedTexture& entry, std::uint64_t frame);
  void keep(std::string key, CachedTexture entry);
  // Keeps what the text thread finished (packed, resting until drawn).
  void takeFinished(std::uint64_t frame);
  void workerLoop();
  static std::mutex& fontOpening();

  SDL_Renderer* renderer_;
  Log& log_;
  std::string boldFile_, regularFile_;
  // The font files' bytes, read once, and the font open on each file.
  std::map<std::string, std::string> fontBytes_;
  std::map<std::string, FontSlot> fonts_;
  std::map<std::string, CachedTexture> textures_;
  std::size_t held_ = 0, packedHeld_ = 0;
  // The size each text was last drawn at, and when.
  struct Seen {
    int pixelSize = 0;
    std::uint64_t frame = 0;
  };
  std::unordered_map<const Text*, Seen> seen_;

  // The text thread, started by the first ready() that finds a text
  // missing; shared with it under mutex_.
  struct Job {
    Look look;
    CachedTexture entry;  // the result: packed, no texture
    bool done = false;
  };
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  std::deque<std::shared_ptr<Job>> queue_;
  std::map<std::string, std::shared_ptr<Job>> jobs_;  // by key, queued, running or done
  std::vector<std::string> failures_;                 // fonts that could not be opened
  bool stop_ = false;
  std::map<std::string, FontSlot> workerFonts_;  // the text thread's own
  HeldPixelFormats formats_;                     // while worker_ runs
  std::thread worker_;
};

}  // namespace rt::render_detail
