// Rubbing spots until they fade: how many rubs a spot takes in single
// precision, that a faded spot counts once however many moves still reach
// it, the finish by spots or by a number of rubs, and pictures that are
// missing or freed.
#include <gtest/gtest.h>

#include "core/motion.h"
#include "platform/scene/type_builder.h"
#include "platform/scene/world.h"
#include "platform/ui/ui.h"
#include "treatment/rub_to_fade.h"

namespace {

using game::RubOutcome;
using game::RubToFade;

struct RubView : game::MotionView {
  RT_COMPONENT(RubView)
};

const rt::TypeInfo& RubView::staticType() {
  static const rt::TypeInfo info = rt::TypeBuilder<RubView>("RubView").build();
  return info;
}

class Rub : public ::testing::Test {
 protected:
  rt::World w;
  RubView& view = w.createObject("View").attach<RubView>();

  rt::Image* picture(const char* name) { return &w.createObject(name).attach<rt::Image>(); }

  // Rubs until something other than Rubbed comes back; returns the number of rubs.
  int rubUntilDone(RubToFade& r, std::string_view spot, RubOutcome* last) {
    int n = 0;
    RubOutcome o;
    do {
      o = r.rub(view, spot);
      ++n;
    } while (o == RubOutcome::Rubbed && n < 10000);
    *last = o;
    return n;
  }
};

TEST_F(Rub, AnOpaqueSpotFadesAfterTheRubsItsStepTakesInSinglePrecision) {
  struct Case {
    float step;
    int rubs;
  };
  // 0.2: about 3e-8 is left after five; 0.015: -0.005 after 67; 0.007: 143; 0.1: 10.
  for (const Case c : {Case{0.2f, 6}, Case{0.015f, 67}, Case{0.007f, 143}, Case{0.1f, 10}}) {
    RubToFade r(c.step);
    rt::Image* img = picture("Spot");
    r.addSpot("Spot", {img});
    RubOutcome last;
    EXPECT_EQ(rubUntilDone(r, "Spot", &last), c.rubs) << c.step;
    EXPECT_EQ(last, RubOutcome::Finished) << c.step;  // the only spot
    EXPECT_LE(img->alpha(), 0.f);
  }
}

TEST_F(Rub, AFadedSpotCountsOnceAndTheRubbingFinishesWithTheLastSpot) {
  RubToFade r(0.5f);
  rt::Image* upper = picture("Upper");
  rt::Image* lower = picture("Lower");
  r.addSpot("Upper", {upper});
  r.addSpot("Lower", {lower});

  EXPECT_EQ(r.rub(view, "Upper"), RubOutcome::Rubbed);
  EXPECT_EQ(r.rub(view, "Upper"), RubOutcome::Faded);
  // Moves that still arrive on the cleared spot do nothing.
  EXPECT_EQ(r.rub(view, "Upper"), RubOutcome::AlreadyFaded);
  EXPECT_EQ(r.rub(view, "Upper"), RubOutcome::AlreadyFaded);
  EXPECT_EQ(r.spotsFaded(), 1);
  EXPECT_FALSE(r.finished());
  EXPECT_EQ(r.rub(view, "Elsewhere"), RubOutcome::NotASpot);
  EXPECT_FLOAT_EQ(lower->alpha(), 1.f);

  EXPECT_EQ(r.rub(view, "Lower"), RubOutcome::Rubbed);
  EXPECT_EQ(r.rub(view, "Lower"), RubOutcome::Finished);
  EXPECT_EQ(r.spotsFaded(), 2);
  EXPECT_TRUE(r.spotFaded(0) && r.spotFaded(1));
  EXPECT_EQ(r.rub(view, "Lower"), RubOutcome::AlreadyFaded);
  EXPECT_EQ(r.rubs(), 4);
}

TEST_F(Rub, ARubCountGoalKeepsCountingAfterThePicturesHaveGone) {
  // The sponge: dirt and lotion fade together at 143 scrubs, the stage ends at 250.
  RubToFade r(0.007f, 250);
  rt::Image* dirt = picture("Dirt");
  rt::Image* lotion = picture("Lotion");
  lotion->setAlpha(0.5f);  // the lesser picture goes first; the spot waits for both
  r.addSpot("TigerBody", {dirt, lotion});

  int fadedAt = 0, finishedAt = 0;
  for (int i = 1; i <= 300 && !finishedAt; ++i) {
    const RubOutcome o = r.rub(view, "TigerBody");
    if (o == RubOutcome::Faded) fadedAt = i;
    if (o == RubOutcome::Finished) finishedAt = i;
  }
  EXPECT_EQ(fadedAt, 143);
  EXPECT_EQ(finishedAt, 250);
  EXPECT_EQ(r.rub(view, "TigerBody"), RubOutcome::AlreadyFaded);
  EXPECT_EQ(r.rubs(), 250);
}

TEST_F(Rub, MissingOrFreedPicturesMakeTheSpotNoSpot) {
  RubToFade r(0.1f);
  r.addSpot("Empty", {nullptr});
  rt::Object& steamObj = w.createObject("Steam");
  r.addSpot("Steam", {&steamObj.attach<rt::Image>()});
  EXPECT_EQ(r.rub(view, "Empty"), RubOutcome::NotASpot);
  EXPECT_EQ(r.rub(view, "Steam"), RubOutcome::Rubbed);
  w.destroy(steamObj);
  w.step(1.0 / 60, 1.0 / 60);
  EXPECT_EQ(r.rub(view, "Steam"), RubOutcome::NotASpot);
  EXPECT_EQ(r.rub(view, 7), RubOutcome::NotASpot);
  EXPECT_EQ(r.rubs(), 1);
}

}  // namespace
