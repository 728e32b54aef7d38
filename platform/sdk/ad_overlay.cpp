/*
 * Draws the current full-screen ad, banner and toast from a tree of objects built once in
 * prepare() and switched on and off afterwards. sync() copies the state of AdDisplay and Toasts
 * into that tree, both from afterTweens() and from the display's changed callback. When a
 * full-screen ad appears or goes, sync() also calls coverGame(), which takes or returns the input,
 * the clock and the sound. beforeFree() undoes the callback and any cover still in force.
 */
#include "platform/sdk/ad_overlay.h"

#include <cmath>

#include "platform/audio/audio.h"
#include "platform/sdk/ads_sdk.h"
#include "platform/system/system.h"

namespace rt {

// The close button finds OnClosePressed by its name as text, so the two spellings must stay the
// same.
RT_TYPE_BEGIN(AdOverlay)
  RT_METHOD(OnClosePressed)
RT_TYPE_END

AdOverlay& AdOverlay::install(World& world) {
  Object& o = world.createObject(kObjectName);
  world.keepAcrossScenes(o);
  return o.attach<AdOverlay>();
}

Object& AdOverlay::make(Object* parent, const char* name, Vec2 pos, Vec2 size) {
  Object& o = world().createObject(name, parent);
  o.setLocalPosition({pos.x, pos.y, 0});
  o.setSize(size);
  o.setHasRect(true);
  return o;
}

namespace {
Image& picture(Object& o, const char* sprite, bool touchable = false) {
  Image& img = o.attach<Image>();
  img.sprite = SpriteRef{sprite};
  img.touchable = touchable;
  img.keepAspect = false;
  return img;
}
// Words of the language tables (a key), or none yet ("").
Text& words(Object& o, const char* key, float size, Color colour) {
  Text& t = o.attach<Text>();
  t.setKey(key);
  t.fontSize = size;
  t.color = colour;
  return t;
}
}  // namespace

void AdOverlay::prepare() {
  Object* root = &object();
  const Color white{1, 1, 1, 1};
  const Color ink{0.2f, 0.15f, 0.1f, 1};

  Object& banner = make(root, "AdBanner", {0, 0}, {468, 60});
  banner_ = &banner;
  Object& bannerPicture = make(&banner, "AdBannerPicture", {0, 0}, {468, 60});
  picture(bannerPicture, "ad-banner-crayons");
  bannerPicture_ = &bannerPicture;
  Object& bannerProduct = make(&banner, "AdBannerProduct", {20, 0}, {270, 44});
  words(bannerProduct, "", 30, ink);
  bannerProduct_ = &bannerProduct;
  // The tag in the banner's corner is wide enough for the label of every
  // language ("Werbung", "Annuncio"), up to the product's picture.
  Object& bannerTag = make(&banner, "AdBannerTag", {-200, 16}, {64, 24});
  // Positions are centres: the tag spans x -232 to -168, just inside the banner's left edge at
  // -234, and the product text starts at -115.
  picture(bannerTag, "ad-label");
  words(make(&bannerTag, "AdBannerTagText", {0, 0}, {60, 24}), "ads.label", 18, ink);
  banner.setOn(false);

  Object& full = make(root, "AdFullScreen", {0, 0}, {1920, 1080});
  full_ = &full;
  // The dim reaches into the margins of a window of another shape.
  Object& blocker = make(&full, "AdBlocker", {0, 0}, {3840, 2160});
  blocker.attach<Bleed>();
  // Touchable, so presses beside the close button stop here. The button is made later in the same
  // parent, so it lies above the dim and still gets its own.
  Image& dim = picture(blocker, "screen-white", true);
  dim.color = {0.12f, 0.1f, 0.18f, 0.85f};
  Object& creative = make(&full, "AdCreative", {0, 20}, {1100, 720});
  picture(creative, "ad-crayons");
  creative_ = &creative;
  Object& label = make(&full, "AdLabel", {-500, 340}, {110, 60});
  picture(label, "ad-label");
  words(make(&label, "AdLabelText", {0, 0}, {110, 60}), "ads.label", 40, ink);
  Object& product = make(&full, "AdProduct", {0, -400}, {1100, 80});
  words(product, "", 56, white);
  product_ = &product;
  Object& countdown = make(&full, "AdCountdown", {0, 440}, {900, 70});
  words(countdown, "", 44, white);
  countdown_ = &countdown;
  Object& bar = make(&full, "AdProgress", {0, -470}, {1100, 24});
  Image& barImg = picture(bar, "screen-white");
  barImg.color = {1, 0.8f, 0.2f, 1};
  barImg.fillMethod = FillMethod::Horizontal;
  progress_ = &bar;
  Object& close = make(&full, "AdClose", {600, 400}, {120, 120});
  picture(close, "ad-close", true);
  Button& b = close.attach<Button>();
  b.onClick.add(object(), "OnClosePressed");
  full.setOn(false);

  // Made after the banner and the full-screen ad, so a toast is drawn over both.
  Object& toast = make(root, "AdToast", {0, -420}, {1300, 110});
  Image& toastBack = picture(toast, "screen-white");
  toastBack.color = {0.15f, 0.15f, 0.15f, 0.85f};
  toast_ = &toast;
  Object& toastText = make(&toast, "AdToastText", {0, 0}, {1250, 100});
  words(toastText, "", 46, white);
  toastText_ = &toastText;
  toast.setOn(false);
  // Set last, when everything sync() writes to exists. The callback holds a bare pointer to this
  // component, so beforeFree() has to clear it.
  world().system<AdDisplay>().changed = [this] { sync(); };
}

// Without the second step, an overlay freed under an open ad would leave the pointer grabbed and
// the clock and sound held.
void AdOverlay::beforeFree() {
  if (auto* d = world().findSystem<AdDisplay>()) d->changed = nullptr;
  if (covering_) coverGame(false);
}

void AdOverlay::coverGame(bool covered) {
  covering_ = covered;
  // Letting go only looks the input up: it also runs as the world goes away.
  if (Input* input = covered ? &world().system<Input>() : world().findSystem<Input>()) {
    input->setBackGrabbed(covered);
    input->grabPointer(covered);
  }
  if (covered) {
    auto* sys = world().findSystem<SystemServices>();
    // Holding is the default: a world without SystemServices holds too, and just the exact text
    // "false" turns it off. The answer is kept in holding_, so the release matches what was taken
    // even if the setting changes meanwhile.
    holding_ = !sys || sys->config("ads.holdGame", "true") != "false";
    if (!holding_) return;
    world().clock().hold(kHold);
    world().system<Audio>().hold(kHold);
    world().log().info("a full-screen ad is up: the game waits under it");
  } else if (holding_) {
    holding_ = false;
    world().clock().release(kHold);
    if (Audio* audio = world().findSystem<Audio>()) audio->release(kHold);
    world().log().info("the full-screen ad has closed: the game goes on");
  }
}

// The canvas is 1920 x 1080 with its origin in the middle and y upwards. A 468 x 60 banner at
// position 4 gets x = -960 + 234 = -726 and y = -540 + 30 = -510. Position 0 and unknown values
// give top centre.
Vec2 AdOverlay::bannerPlace(int position, Vec2 size) {
  const float left = -960 + size.x / 2, right = 960 - size.x / 2;
  const float top = 540 - size.y / 2, bottom = -540 + size.y / 2;
  switch (position) {
    case 1: return {0, bottom};
    case 2: return {left, top};
    case 3: return {right, top};
    case 4: return {left, bottom};
    case 5: return {right, bottom};
    case 6: return {0, 0};
    default: return {0, top};
  }
}

void AdOverlay::OnClosePressed() { world().system<AdDisplay>().closeFullScreen(false); }

void AdOverlay::afterTweens() {
  // Repeated each pass, since top-level objects created meanwhile would otherwise lie above the
  // overlay.
  object().bringToFront();
  AdDisplay& display = world().system<AdDisplay>();
  if (display.fullScreen() && world().system<Input>().grabbedBackDown()) {
    // Taken before closing, because the close can run sync() through the changed callback and so
    // drop the grab.
    world().system<Input>().takeBack();
    display.closeFullScreen(false);
  }
  sync();
}

void AdOverlay::sync() {
  AdDisplay& display = world().system<AdDisplay>();
  const auto& ad = display.fullScreen();
  // Acts on a change only, so the holds are taken once per cover and not once per frame.
  if (ad.has_value() != covering_) coverGame(ad.has_value());

  if (Object* full = full_) {
    full->setOn(ad.has_value());
    if (ad) {
      // nextId() counts from 1, so the initial 0 matches no id it hands out.
      if (ad->id != shownId_) {
        shownId_ = ad->id;
        if (Object* c = creative_) c->find<Image>()->sprite = SpriteRef{ad->creative};
        if (Object* p = product_) p->find<Text>()->text = ad->product;
      }
      // Real time, because the game's clock may be held under the ad and the countdown would then
      // stand still.
      const double played = world().clock().realtime() - ad->started;
      const double left = ad->duration - played;
      const bool video = ad->duration > 0;
      // A video moves: its creative bounces and sways while it plays.
      if (Object* c = creative_) {
        // Zero puts every sine at 0, so an interstitial or a finished video rests at y 20,
        // unturned and at scale 1.
        const double t = video && left > 0 ? played : 0;
        constexpr double kTwoPi = 6.283185307179586;
        c->setLocalPosition({0, static_cast<float>(20 + 12 * std::sin(kTwoPi * t / 1.2)), 0});
        c->setLocalEuler({0, 0, static_cast<float>(2 * std::sin(kTwoPi * t / 2.4))});
        const float s = static_cast<float>(1 + 0.03 * std::sin(kTwoPi * t / 0.6));
        c->setLocalScale({s, s, 1});
      }
      if (Object* c = countdown_) {
        c->setOn(video);
        Text* t = c->find<Text>();
        // Rounded up: 3.8 seconds left reads 4, and the last second reads 1, not 0.
        if (left > 0) t->setKey("ads.videoEnds", {{"seconds", std::to_string(static_cast<int>(std::ceil(left)))}});
        else t->setKey("ads.thanks");
      }
      if (Object* p = progress_) {
        p->setOn(video);
        // With 1.2 of 5 seconds played the bar is at 1 - 3.8 / 5 = 0.24. The max keeps it at 1
        // after the end, and a zero duration is never divided by.
        p->find<Image>()->setFillAmount(video ? static_cast<float>(1 - std::max(0.0, left) / ad->duration) : 1);
      }
    }
  }

  if (Object* banner = banner_) {
    const BannerAd* b = display.visibleBanner();
    banner->setOn(b != nullptr);
    if (b) {
      const Vec2 at = bannerPlace(b->position, b->size);
      banner->setLocalPosition({at.x, at.y, 0});
      banner->setSize(b->size);
      if (Object* pic = bannerPicture_) {
        pic->setSize(b->size);
        pic->find<Image>()->sprite = SpriteRef{b->creative};
      }
      if (Object* p = bannerProduct_) p->find<Text>()->text = b->product;
    }
  }

  if (Object* toast = toast_) {
    const auto& t = world().system<Toasts>().current();
    // A toast ends without a call to the overlay, so the pass of each frame is what hides it.
    toast->setOn(t.has_value());
    if (t)
      if (Object* tt = toastText_) tt->find<Text>()->text = t->text;
  }
}

}  // namespace rt
