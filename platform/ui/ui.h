// The UI canvas: images, texts and buttons on objects, pointer input with
// hit-testing and drag dispatch, the back key, and the camera mapping from
// screen points to the world (the 1920 x 1080 reference canvas, origin at
// its centre, y up, letterboxed into the window).
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "platform/lang/languages.h"
#include "platform/math/math.h"
#include "platform/scene/event.h"
#include "platform/scene/scene.h"
#include "platform/scene/type_builder.h"
#include "platform/scene/world.h"

namespace rt {

inline constexpr float kReferenceWidth = 1920.f;
inline constexpr float kReferenceHeight = 1080.f;

enum class FillMethod : int { Horizontal = 0, Vertical = 1, Radial = 2 };

// A picture drawn in the object's rectangle, tinted by its colour. The fill
// amount crops it (left to right, bottom to top, or clockwise from the top).
class Image : public Component {
  RT_COMPONENT(Image)
 public:
  SpriteRef sprite;
  Color color{1, 1, 1, 1};
  float fillAmount = 1;   // kept in 0..1 by setFillAmount
  FillMethod fillMethod = FillMethod::Horizontal;
  bool touchable = true;   // takes part in hit-testing
  bool keepAspect = true;

  void setSprite(const SpriteRef& s) { sprite = s; }
  void setColor(Color c) { color = c; }
  float alpha() const { return color.a; }
  void setAlpha(float a) { color.a = a; }
  void setFillAmount(float f) { fillAmount = f < 0 ? 0 : (f > 1 ? 1 : f); }
  // Sizes the object's rectangle to the sprite's natural size.
  void sizeToPicture();
};

enum class TextAlign : int { Left = 0, Center = 1, Right = 2 };

// Words drawn in the object's rectangle. With a `key`, the words are the
// current language's text for it (placeholders filled from the values
// given to setKey), shown again whenever the language changes. The lines
// break at spaces inside the rectangle's width, and words too long for the
// rectangle are drawn in a smaller font, down to `minFontSize` (0:
// kDefaultMinimum of `fontSize`), so that they never pass the rectangle and
// no word is broken.
class Text : public Component, public LanguageListener {
  RT_COMPONENT(Text)
 public:
  static constexpr float kDefaultMinimum = 0.6f;
  std::string text;
  TextKeyRef key;
  float fontSize = 48;
  float minFontSize = 0;
  Color color{0.2f, 0.15f, 0.1f, 1};
  TextAlign align = TextAlign::Center;
  bool bold = true;
  Color outline{1, 1, 1, 0};  // alpha 0: no outline

  // Shows the table's text for `key`, with its placeholders filled in.
  void setKey(std::string k, Languages::Args args = {});
  // Shows words that come from no table (digits, an ad's product name):
  // a key set before is dropped.
  void setText(std::string t);

  void fieldsBound() override { showKey(); }
  void prepare() override { showKey(); }
  void languageChanged() override { showKey(); }

 private:
  void showKey();
  Languages::Args args_;
};

// Clicks on release inside the object's image after a press on it; shows a
// pressed look while held. `onClick` is wired in the template.
class Button : public Component {
  RT_COMPONENT(Button)
 public:
  Event onClick;
  bool interactable = true;
  bool pressed() const { return pressed_; }
  void setPressed(bool p) { pressed_ = p; }
  void click();

 private:
  bool pressed_ = false;
};

// Draws this object's descendants only inside its own rectangle on screen
// (the upright box around it, when it is turned): a window through which a
// picture behind it is seen. Its own image is not clipped.
class ClipChildren : public Component {
  RT_COMPONENT(ClipChildren)
};

// Draws its object beyond the 16:9 canvas, into the margins of a window of
// another shape (scenery, and the dim behind a popup); with `children`, its
// whole subtree. Everything else stops at the canvas edge, so that what
// waits off the canvas to slide in stays unseen.
class Bleed : public Component {
  RT_COMPONENT(Bleed)
 public:
  bool children = false;
};

// Components that want the drag of their object's image implement this. A
// drag goes to the handlers that are live when it begins; moves reach those
// of them still live, and the end reaches every one of them that still
// exists, even if it was switched off (or its object deactivated) in
// between, so whatever a begin started can be ended. A handler destroyed
// with its object hears nothing more.
class DragHandler {
 public:
  virtual ~DragHandler() = default;
  virtual void dragStarted() {}
  virtual void dragMoved() {}
  virtual void dragEnded() {}
};

// Maps window pixels to the reference canvas and back (letterbox).
class Camera {
 public:
  void setViewport(int windowW, int windowH);  // drawable pixels
  int windowWidth() const { return w_; }
  int windowHeight() const { return h_; }
  float scale() const { return scale_; }        // window pixels per reference pixel
  Vec2 offset() const { return {ox_, oy_}; }     // top-left of the canvas in window pixels
  Vec2 screenToWorld(Vec2 screen) const;        // screen: pixels from top-left, y down
  Vec2 worldToScreen(Vec2 world) const;
  // The part of the world the whole window shows (the canvas and the
  // margins around it): its centre is the canvas's, its size in reference
  // pixels.
  Vec2 visibleSize() const { return {w_ / scale_, h_ / scale_}; }
  bool portrait() const { return h_ > w_; }

 private:
  int w_ = 1920, h_ = 1080;
  float scale_ = 1, ox_ = 0, oy_ = 0;
};

// Pointer and key input of one world. The app (or the scenario runner)
// feeds events; the input phase of the frame turns them into button clicks
// and drag events on the topmost hit image.
class Input : public WorldSystem {
 public:
  explicit Input(World& world);

  Camera& camera() { return camera_; }

  // Feeding (screen coordinates, window pixels, y down).
  void pointerDown(Vec2 screen);
  void pointerMove(Vec2 screen);
  void pointerUp(Vec2 screen);
  void backKey();             // the back key went down
  // World-space variants for scripted input.
  void pointerDownWorld(Vec2 world);
  void pointerMoveWorld(Vec2 world);
  void pointerUpWorld(Vec2 world);

  // Other keys by name ("F9"); down for the frame after they were fed.
  void keyPress(const std::string& name) { keysQueued_.push_back(name); }
  bool keyDown(std::string_view name) const {
    for (auto& k : keysThisFrame_)
      if (k == name) return true;
    return false;
  }
  // While grabbed (a full-screen ad is up), the back key goes to the
  // grabber alone: backKeyDown() reads false and grabbedBackDown() true.
  void setBackGrabbed(bool g) { backGrabbed_ = g; }
  bool grabbedBackDown() const { return backThisFrame_ && backGrabbed_; }

  // The grabber used this frame's back key: nobody else reads it.
  void takeBack() { backThisFrame_ = false; }

  // While a full-screen ad covers the game the pointer is its alone: a
  // press held when the grab begins ends at once (a drag ends as on a
  // release, a button held down is let go without a click), and a press
  // that begins under the grab is never seen by the game (no pointer held,
  // no drag) up to its release, even when the ad has gone by then.
  void grabPointer(bool grabbed);
  bool pointerGrabbed() const { return pointerGrabbed_; }

  // Reading, during a frame.
  bool backKeyDown() const { return backThisFrame_ && !backGrabbed_; }
  Vec2 pointerScreen() const { return pointer_; }
  Vec2 pointerWorld() const { return camera_.screenToWorld(pointer_); }
  bool pointerHeld() const { return held_ && !pressGrabbed_; }
  Object* dragged() const;

  // Topmost object whose image accepts the pointer at a world point: the
  // last drawn, active, enabled touchable image containing the point.
  Object* hitTest(Vec2 world) const;

  // The picture of something a finger works with: an object with a Button
  // or a DragHandler, or the picture inside one that has none of its own
  // (the syringe's plunger).
  static bool worksWithFinger(const Object& o);
  // The smallest touch area of what a finger works with: its picture is
  // touched anywhere within a
  // square of that many reference pixels around its centre when the
  // picture is smaller. Asked at each hit test, so a setting changed at run
  // time counts; none set (or 0): the picture's own rectangle.
  void setMinTouchSize(std::function<float()> size) { minTouchSize_ = std::move(size); }
  float minTouchSize() const { return minTouchSize_ ? minTouchSize_() : 0.f; }
  // Width and height in the world of the area where the object's picture
  // is touched: its turned and scaled rectangle, widened to the minimum
  // touch size along each side for a button or a dragged object.
  Vec2 touchArea(const Object& o) const;

  void step(World& world, FramePhase phase) override;
  void objectDestroyed(Object& obj) override;

 private:
  struct InputEvent { enum Kind { Down, Move, Up, Back } kind; Vec2 screen; };
  void dispatch(const InputEvent& e);
  void press(Vec2 screen);
  void move(Vec2 screen);
  void release(Vec2 screen);
  // Ends the current press where the pointer is, without a click.
  void endPress();
  enum class DragCall { Begin, Drag, End };
  void deliverDrag(DragCall call);
  World& world_;
  Camera camera_;
  std::function<float()> minTouchSize_;
  std::vector<InputEvent> queue_;
  Vec2 pointer_{};
  Vec2 pressScreen_{};
  bool held_ = false;
  bool dragging_ = false;
  bool backThisFrame_ = false;
  bool backGrabbed_ = false;
  bool pointerGrabbed_ = false;
  bool pressGrabbed_ = false;    // the current press began under a grab
  std::vector<std::string> keysQueued_, keysThisFrame_;
  ObjectId pressed_ = 0;         // the hit object of the current press
  ObjectId dragTarget_ = 0;      // the object whose DragHandlers get this press's drag
  std::uint64_t button_ = 0;     // the Button (component id) held down, 0: none
  std::vector<std::uint64_t> dragReceivers_;  // handlers told of this drag's begin
};

// Natural sizes of pictures in reference pixels, filled in by whoever loads
// them (the renderer, the picture list). Unknown pictures are 256 x 256.
class SpriteCatalog : public WorldSystem {
 public:
  explicit SpriteCatalog(World&) {}
  void sizeToPicture(const std::string& sprite, Vec2 size) { sizes_[sprite] = size; }
  // Where the size of a picture not recorded is looked up (its own file),
  // once per name; nullopt: not known.
  using SizeSource = std::function<std::optional<Vec2>(const std::string& sprite)>;
  void setSizeSource(SizeSource source) { source_ = std::move(source); }
  Vec2 nativeSize(const std::string& sprite) const {
    auto it = sizes_.find(sprite);
    if (it == sizes_.end() && source_) {
      const std::optional<Vec2> found = source_(sprite);
      it = sizes_.emplace(sprite, found ? *found : kUnknown).first;
    }
    return it == sizes_.end() ? kUnknown : it->second;
  }

 private:
  static constexpr Vec2 kUnknown{256, 256};
  mutable std::map<std::string, Vec2> sizes_;
  SizeSource source_;
};

// Draw order: depth first, parents before children, children in order.
// Calls fn for every object that is active in the hierarchy.
void forEachDrawn(World& world, const std::function<void(Object&)>& fn);

}  // namespace rt
