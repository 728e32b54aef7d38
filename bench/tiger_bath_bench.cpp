// The heaviest frames of the tiger's bath on the software target at
// 1280 x 720, with 250 soap bubbles on screen: the sponge's last scrub (a
// drag move on the body makes the 250th bubble and ends the stage) and a
// shower sweep (the water on, the steam shown, the shower dragged through
// the bubbles, washing those it meets). A frame is the world's step (input,
// physics and its contacts, the view's receivers, tweens) plus the drawing.
// The bubbles a frame takes or adds are put back between timed frames, and
// the stars the last scrub throws are swept away before the next one (a
// child scrubs the last time once: left, they would pile up to some 700
// spinning stars, a frame no child ever sees).
// drawn:0 times the step alone.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "app/lib/engine.h"
#include "core/game_manager.h"
#include "core/game_scene.h"
#include "core/navigation_manager.h"
#include "platform/ui/ui.h"
#include "treatment/applicator_listener.h"
#include "treatment/tiger_view.h"

namespace {

constexpr double kDt = 1.0 / 60;
constexpr int kBubbles = 250;

struct Bath {
  // One more bubble on the body, as the sponge makes it.
  void addBubble(rt::Object& parent) {
    rt::Random& rnd = w.random();
    const rt::Vec3 body = obj("tigerBody").worldPosition();
    rt::Object& b = w.instantiate("SoapBubble", &parent);
    b.setLocalPosition({body.x + rnd.rangef(-200, 200), body.y + rnd.rangef(-100, 260), 0});
    b.setLocalScale({0.85f, 0.85f, 0});
  }

  app::Engine engine;
  rt::World& w;
  game::TigerView* view = nullptr;

  static app::EngineOptions options() {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    app::EngineOptions o;
    o.headless = true;
    o.windowWidth = 1280;
    o.windowHeight = 720;
    o.dataDir = BENCH_BUILD_DIR "/bench-data";
    o.picturesDir = app::defaultPicturesDir();  // the game's pictures, not placeholders
    o.echoLog = false;
    return o;
  }

  Bath() : engine(options()), w(engine.world()) {
    w.instantiate("GameScene");
    frames(1);
    game::NavigationManager::instance()->SetGameScene(game::GameScene::TIGERVIEW);
    frames(1);
    view = game::NavigationManager::instance()->runningScene->find<game::TigerView>();
    seconds(1);  // set-up, the first bathroom bubbles
    engine.renderer().render(w);  // pictures rasterised, the canvas laid out
  }

  void frames(int n) {
    for (int i = 0; i < n; ++i) w.step(kDt, kDt);
  }
  void seconds(double s) { frames(static_cast<int>(s / kDt + 0.5)); }
  void frame(bool draw) {
    w.step(kDt, kDt);
    if (draw) engine.renderer().render(w);
  }
  rt::Object& obj(const char* name) { return *view->object().findDescendant(name); }
  rt::Input& input() { return w.system<rt::Input>(); }

  // Scrubs with the receiver until `count` bubbles are on the body, spread
  // over it as a child's strokes would leave them.
  void scrubTo(int count) {
    game::GameManager& gm = *game::GameManager::instance();
    rt::Random& rnd = w.random();
    const rt::Vec3 body = obj("tigerBody").worldPosition();
    while (view->soapBubbleCounter < count) {
      gm.contact = {body.x + rnd.rangef(-300, 100), body.y + rnd.rangef(-100, 250)};
      view->onCollisionWithSponge();
    }
  }
};

void BM_SpongeLastScrub(benchmark::State& state) {
  Bath bath;
  bath.view->spongeComesInn();
  bath.seconds(0.6);
  bath.obj("lotion").setLocalScale({0.8f, 0.8f, 0});
  bath.scrubTo(kBubbles - 1);
  rt::Object& sponge = bath.obj("sponge");
  rt::Object& bubbles = bath.obj("soapBubbleParent");
  const rt::Vec3 body = bath.obj("tigerBody").worldPosition();

  // The sponge pressed and resting on the body, its contacts reported.
  bath.input().pointerDownWorld({sponge.worldPosition().x, sponge.worldPosition().y});
  bath.frames(1);
  bath.input().pointerMoveWorld({body.x, body.y + 60});
  bath.frames(4);
  float dx = 6;
  for (auto _ : state) {
    state.PauseTiming();
    // Back to one scrub before the end, the sponge still armed.
    // (the bubble the last frame made goes at the end of the next step,
    // after which 249 and the new one are drawn)
    if (static_cast<int>(bubbles.childCount()) >= kBubbles)
      bath.w.destroy(*bubbles.child(bubbles.childCount() - 1));
    for (rt::Object* root : bath.w.roots())
      if (root->name() == "StarParticle" && !root->isDestroyPending()) bath.w.destroy(*root);
    bath.view->soapBubbleCounter = kBubbles - 1;
    sponge.find<game::ApplicatorListener>()->setEnabled(true);
    bath.w.cancelScheduled(*bath.view, "spongeGoesOut");
    dx = -dx;
    const rt::Vec2 at = bath.input().pointerWorld();
    state.ResumeTiming();
    bath.input().pointerMoveWorld({at.x + dx, at.y});
    bath.frame(state.range(0) != 0);
  }
  state.counters["bubbles"] = static_cast<double>(bubbles.childCount());
}
BENCHMARK(BM_SpongeLastScrub)->Arg(1)->Arg(0)->ArgName("drawn")->Unit(benchmark::kMillisecond);

void BM_ShowerSweep(benchmark::State& state) {
  Bath bath;
  bath.view->spongeComesInn();
  bath.seconds(0.6);
  bath.scrubTo(kBubbles);  // the stage ends; the shower comes
  bath.seconds(1.7);
  rt::Object& shower = bath.obj("shower");
  rt::Object& bubbles = bath.obj("soapBubbleParent");
  const rt::Vec3 body = bath.obj("tigerBody").worldPosition();

  bath.input().pointerDownWorld({shower.worldPosition().x, shower.worldPosition().y});
  bath.frames(1);
  bath.input().pointerMoveWorld({body.x + 200, body.y + 200});
  bath.frames(2);
  float x = -200;
  double totalWashed = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Refill what the last frame washed away, keeping the shower's stage going.
    const int washed = kBubbles - static_cast<int>(bubbles.childCount());
    totalWashed += washed;
    for (int i = 0; i < washed; ++i) bath.addBubble(bubbles);
    // Counted high, so that no frame can bring the stage to its end.
    bath.view->soapBubbleCounter = 1000000;
    x = x > 200 ? -200 : x + 12;
    state.ResumeTiming();
    bath.input().pointerMoveWorld({body.x + x, body.y + 200});
    bath.frame(state.range(0) != 0);
  }
  state.counters["bubbles"] = static_cast<double>(bubbles.childCount());
  state.counters["washed"] = benchmark::Counter(totalWashed, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ShowerSweep)->Arg(1)->Arg(0)->ArgName("drawn")->Unit(benchmark::kMillisecond);

}  // namespace
