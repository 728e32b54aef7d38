/*
 * Lists the fields of the UI components for the type macros and holds the small actions of
 * pictures, texts and buttons. A text comes either from a key with its stored arguments or from a
 * plain string, and setting the string drops the key. A button fires only while live and
 * interactable.
 */
#include "platform/ui/ui.h"

namespace rt {

RT_TYPE_BEGIN(Image)
  RT_FIELD(sprite)
  RT_FIELD(color)
  RT_FIELD(fillAmount)
  RT_FIELD(fillMethod)
  RT_FIELD(touchable)
  RT_FIELD(keepAspect)
RT_TYPE_END

RT_TYPE_BEGIN(Text)
  RT_FIELD(text)
  RT_FIELD(key)
  RT_FIELD(fontSize)
  RT_FIELD(minFontSize)
  RT_FIELD(color)
  RT_FIELD(align)
  RT_FIELD(bold)
  RT_FIELD(outline)
RT_TYPE_END

RT_TYPE_BEGIN(ClipChildren)
RT_TYPE_END

RT_TYPE_BEGIN(Bleed)
  RT_FIELD(children)
RT_TYPE_END

RT_TYPE_BEGIN(Button)
  RT_FIELD(onClick)
  RT_FIELD(interactable)
RT_TYPE_END

void Image::sizeToPicture() {
  object().setSize(world().system<SpriteCatalog>().nativeSize(sprite.name));
  object().setHasRect(true);
}

void Text::setKey(std::string k, Languages::Args args) {
  key.name = std::move(k);
  args_ = std::move(args);
  showKey();
}

void Text::setText(std::string t) {
  key = {};
  args_.clear();
  text = std::move(t);
}

// An empty key leaves the text as it is. Without Languages the key's own name is shown.
void Text::showKey() {
  if (key.empty()) return;
  const Languages* languages = world().findSystem<Languages>();
  text = languages ? languages->format(key.name, args_) : key.name;
}

void Button::click() {
  if (!interactable || !isLive()) return;
  onClick.fire(world());
}

}  // namespace rt
