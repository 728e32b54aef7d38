// Texts rendered ahead: a text is rendered by SDL_ttf on the text thread
// when it first appears in the tree (a view, a popup made under one, a
// banner), not by the frame that first draws it. Hidden texts (a card, a
// consent that waits behind the gate) are rendered at the size they will
// stand at, in the background; texts a new part of the tree shows at once
// hold the frame before until they are ready, as its pictures do.
#include "platform/render/sdl_renderer.h"

#include <cmath>
#include <vector>

namespace rt::render_detail {

Affine SdlRenderer::settledMatrix(const Object& o, bool ownScale) const {
  Affine settled = Affine::translate(o.localPosition().xy()) * Affine::rotateDeg(o.localEuler().z);
  if (const Vec3 s = o.localScale(); ownScale && std::fabs(s.x) >= 0.05f && std::fabs(s.y) >= 0.05f)
    settled = settled * Affine::scale({s.x, s.y});
  for (const Object* p = o.parent(); p; p = p->parent()) {
    Vec3 ps = p->localScale();
    if (std::fabs(ps.x) < 0.05f || std::fabs(ps.y) < 0.05f) ps = {1, 1, 1};
    settled = Affine::translate(p->localPosition().xy()) * Affine::rotateDeg(p->localEuler().z) *
              Affine::scale({ps.x, ps.y}) * settled;
  }
  return settled;
}

void SdlRenderer::warmNewTexts(World& world) {
  if (!texts_->hasFont() || world.treeStamp() == textsTreeStamp_) return;
  textsTreeStamp_ = world.treeStamp();
  const bool wasHolding = !needed_.empty() || !textsToWarm_.empty();
  std::unordered_map<ObjectId, std::pair<std::string, float>> met;
  std::vector<const Object*> stack;
  for (const Object* root : world.roots()) stack.push_back(root);
  while (!stack.empty()) {
    const Object* o = stack.back();
    stack.pop_back();
    if (o->isDestroyPending()) continue;
    for (const Object* c : o->children()) stack.push_back(c);
    const Text* text = o->find<Text>();
    if (!text || text->text.empty()) continue;
    auto known = warmedTexts_.find(o->id());
    const bool isNew = known == warmedTexts_.end();
    const bool same = !isNew && known->second.first == text->text && known->second.second == text->fontSize;
    met.emplace(o->id(), std::make_pair(text->text, text->fontSize));
    if (same) continue;
    TextBox box;
    // As it stands once it has come in (the frame's own mapping).
    if (textPixelsThrough(*o, *text, toScreen_ * settledMatrix(*o, true), &box)) texts_->ready(*text, box, frame_);
    // As it is drawn now; a new text shown at once waits for it.
    if (!o->activeInTree() || !text->enabled()) continue;
    if (!textPixelsThrough(*o, *text, toScreen_ * o->worldMatrix(), &box)) continue;
    if (!texts_->ready(*text, box, frame_) && isNew) textsToWarm_.push_back(o->id());
  }
  warmedTexts_ = std::move(met);
  if (!wasHolding && !textsToWarm_.empty()) holdSince_ = frame_;
}

}  // namespace rt::render_detail
