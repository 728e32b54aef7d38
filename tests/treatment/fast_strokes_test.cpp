// Quick scrubbing with every rubbing tool, through the real input, physics
// and templates: at 60 frames and 50 physics steps a second, a finger that
// crosses a spot in three frames is between two steps while it is over the
// spot. The tools sweep their path, so each such crossing still counts;
// with "tools.fastStrokes" off the same strokes miss.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/physics/physics.h"
#include "platform/system/system.h"
#include "platform/ui/ui.h"
#include "tests/treatment/patient_world.h"
#include "treatment/bunny_view.h"
#include "treatment/cat_view.h"
#include "treatment/panda_view.h"
#include "treatment/tiger_view.h"

namespace {

using game::GameScene;

template <class View, GameScene Scene>
class Strokes : public game_test::PatientWorld<View, Scene> {
 protected:
  // Half the width of an object's collider in the world.
  float halfWidth(rt::Object& o) {
    auto* c = o.template find<rt::BoxCollider>();
    const float w = (c && (c->size.x != 0 || c->size.y != 0)) ? c->size.x : o.size().x;
    return 0.5f * w * std::abs(o.worldScale().x);
  }

  // Takes the tool by its picture and strokes it sideways across the spot:
  // each half-stroke lasts `frames` frames, with no rest at its ends, which
  // lie `reach` reference pixels either side of the spot's centre.
  // Returns the number of drag moves made.
  int scrub(const std::string& tool, const std::string& spot, int halfStrokes, float reach,
            int frames = 3) {
    auto& input = this->world->template system<rt::Input>();
    const rt::Vec3 t = this->obj(tool).worldPosition();
    const rt::Vec3 s = this->obj(spot).worldPosition();
    int moves = 0;
    auto moveTo = [&](rt::Vec2 from, rt::Vec2 to, int n) {
      for (int i = 1; i <= n; ++i) {
        const float k = static_cast<float>(i) / static_cast<float>(n);
        input.pointerMoveWorld({from.x + (to.x - from.x) * k, from.y + (to.y - from.y) * k});
        this->step();
        ++moves;
      }
    };
    input.pointerDownWorld({t.x, t.y});
    this->step();
    const rt::Vec2 left{s.x - reach, s.y}, right{s.x + reach, s.y};
    // Round the spot, not across it, to where the strokes begin.
    const rt::Vec2 above{left.x, left.y + 500};
    moveTo({t.x, t.y}, above, 12);
    moveTo(above, left, 12);
    moves = 0;
    rt::Vec2 at = left;
    for (int i = 0; i < halfStrokes; ++i) {
      const rt::Vec2 to = (i % 2 == 0) ? right : left;
      moveTo(at, to, frames);
      at = to;
    }
    input.pointerUpWorld(at);
    this->step();
    return moves;
  }
  // A wide scrub: the tool is clear of the spot at both ends and at the
  // two frames between them, so only the way between two steps crosses it.
  float beyond(const std::string& tool, const std::string& spot) {
    return 3 * (halfWidth(this->obj(tool)) + halfWidth(this->obj(spot))) + 60;
  }
  void fastStrokes(bool on) {
    this->world->template system<rt::SystemServices>().setConfig("tools.fastStrokes", on ? "true" : "false");
  }
};

using CatStrokes = Strokes<game::CatView, GameScene::CATVIEW>;
using BunnyStrokes = Strokes<game::BunnyView, GameScene::BUNNYVIEW>;
using TigerStrokes = Strokes<game::TigerView, GameScene::TIGERVIEW>;
using PandaStrokes = Strokes<game::PandaView, GameScene::PANDAVIEW>;

// The brushes and the towel count a rub per contact: six for a rash or a
// pimple, ten for the steam, each a stroke that passes over the spot.
TEST_F(CatStrokes, EveryQuickPassOfTheRashBrushCounts) {
  seconds(3);  // the cat has come in
  view->rashRemoverComesInn();
  seconds(0.6);
  ASSERT_TRUE(listener("rashBrush").enabled());
  scrub("rashBrush", "Rash1", 6, beyond("rashBrush", "Rash1"));
  EXPECT_FALSE(colliderOn("Rash1")) << "six passes clear a rash";
}

TEST_F(CatStrokes, WithoutSweepingTheSameStrokesAreLost) {
  fastStrokes(false);
  seconds(3);  // the cat has come in
  view->rashRemoverComesInn();
  seconds(0.6);
  const float before = alpha("Rash1");
  scrub("rashBrush", "Rash1", 6, beyond("rashBrush", "Rash1"));
  EXPECT_EQ(alpha("Rash1"), before) << "no physics step found the brush over the rash";
}

TEST_F(BunnyStrokes, EveryQuickPassOfTheSwabCounts) {
  seconds(1);
  view->BottleComesInn();
  seconds(0.6);
  ASSERT_TRUE(listener("brush").enabled());
  scrub("brush", "Pimple2", 6, beyond("brush", "Pimple2"));
  EXPECT_FALSE(colliderOn("Pimple2"));
  EXPECT_GE(view->pimpleCounter, 1);
}

TEST_F(TigerStrokes, EveryQuickPassOfTheTowelCounts) {
  obj("waterVapors").setOn(true);
  view->towelComesInn();
  seconds(0.6);
  ASSERT_TRUE(listener("towel").enabled());
  scrub("towel", "waterVapors", 10, beyond("towel", "waterVapors"));
  EXPECT_FALSE(active("waterVapors")) << "ten passes dry the steam";
}

// The tooth brush, the sponge and the x-ray count every drag move made
// while they rest on their spot: quick strokes within it count move by move.
TEST_F(TigerStrokes, QuickStrokesOfTheToothBrushAndTheSpongeCountEveryMove) {
  view->teethPopupOpen();
  view->toothBrushComesInn();
  seconds(0.6);
  ASSERT_TRUE(listener("toothBrush").enabled());
  const float teeth = alpha("teethUpperDirt");
  const int moves = scrub("toothBrush", "teethUpperDirt", 12, 0.5f * halfWidth(obj("teethUpperDirt")));
  // 0.015 a move; a stroke's first move may come before the first stay.
  EXPECT_LT(alpha("teethUpperDirt"), teeth - 0.015f * (moves - 12));

  view->spongeComesInn();
  seconds(0.6);
  ASSERT_TRUE(listener("sponge").enabled());
  const float dirt = alpha("dirt");
  const int scrubs = scrub("sponge", "tigerBody", 12, 0.3f * halfWidth(obj("tigerBody")));
  EXPECT_LT(alpha("dirt"), dirt - 0.007f * (scrubs - 12));
}

TEST_F(PandaStrokes, QuickStrokesOfTheXrayCountEveryMove) {
  seconds(2.5);
  ASSERT_TRUE(listener("XrayMachine").enabled());
  const int before = view->dragCounter;
  const int moves = scrub("XrayMachine", "pandaBody", 12, 250);
  EXPECT_GE(view->dragCounter - before, moves);
}

}  // namespace
