// The SDK layer under the ad adapters: the main-thread queue, the ping
// service, the simulation's settings and the hold of a full-screen ad.
#include <gtest/gtest.h>

#include "platform/audio/audio.h"
#include "platform/sdk/ad_overlay.h"
#include "platform/system/system.h"
#include "platform/ui/ui.h"

#include <atomic>
#include <thread>

#include "platform/net/net.h"
#include "platform/sdk/ads_sdk.h"
#include "platform/sdk/event_queue.h"
#include "platform/scene/world.h"
#include "tests/failed_thread_starts.h"

namespace {

// Platform services are taken straight from a bare world, with no game objects. Queue and
// simulated ping tests advance time by stepping the world in frames of 1/60 second, while the real
// ping tests wait on the wall clock. The settings tests read the simulation back directly after
// applying JSON or drawing fills, with no steps at all.
TEST(MainThreadQueue, EventsPostedFromAnotherThreadRunOnTheWorldsThreadInOrder) {
  rt::World world;
  auto& q = world.system<rt::MainThreadQueue>();
  std::vector<int> seen;
  std::atomic<bool> offMainThread{false};
  const auto mainId = std::this_thread::get_id();
  std::thread sdk([&] {
    for (int i = 0; i < 500; ++i)
      q.post([&seen, &offMainThread, mainId, i] {
        // The events only record what they see, and the checks follow after the join. `seen` has
        // no lock: it relies on the queue running events on the thread that steps the world, the
        // same one that reads its size in the loop.
        if (std::this_thread::get_id() != mainId) offMainThread = true;
        seen.push_back(i);
      });
  });
  while (seen.size() < 500) world.step(1.0 / 60, 1.0 / 60);
  // The loop above ends only once all 500 events have run, so by now the thread has nothing left
  // to post.
  sdk.join();
  EXPECT_FALSE(offMainThread);
  for (int i = 0; i < 500; ++i) ASSERT_EQ(seen[i], i);
}

TEST(MainThreadQueue, AThrowingEventIsReportedAndTheOthersStillRun) {
  rt::World world;
  auto& q = world.system<rt::MainThreadQueue>();
  std::string error;
  int ran = 0;
  // The handler receives the text of the exception. The step must swallow the throw itself,
  // otherwise the second event would not run and the test would end here.
  q.onError = [&](const std::string& e) { error = e; };
  q.post([] { throw std::runtime_error("sdk callback broke"); });
  q.post([&] { ++ran; });
  world.step(1.0 / 60, 1.0 / 60);
  EXPECT_EQ(error, "sdk callback broke");
  EXPECT_EQ(ran, 1);
}

TEST(SimulatedPing, AnswersAfterTheConfiguredTimeAndNeverWhenUnreachable) {
  rt::World world;
  auto& net = world.system<rt::Network>();
  net.setSimulatedReplyMs(100);
  rt::Ping p = net.ping("192.0.2.1");
  // Five frames make about 83 ms, short of the 100 ms reply; two more make about 117 ms and pass
  // it. The reply time still reads 100, the configured value, not the time of the frame that
  // noticed it.
  for (int i = 0; i < 5; ++i) world.step(1.0 / 60, 1.0 / 60);
  EXPECT_FALSE(p->isDone());
  for (int i = 0; i < 2; ++i) world.step(1.0 / 60, 1.0 / 60);
  EXPECT_TRUE(p->isDone());
  EXPECT_EQ(p->replyTime(), 100);

  net.setReachable(false);
  rt::Ping lost = net.ping("192.0.2.1");
  // Two simulated seconds are twenty times the configured reply time, so a late answer would have
  // arrived by now.
  for (int i = 0; i < 120; ++i) world.step(1.0 / 60, 1.0 / 60);
  EXPECT_FALSE(lost->isDone());
  EXPECT_EQ(net.pingsSent(), 0u);  // the simulation sends nothing
}

// The real backend, against loopback only. Where the system allows no ICMP
// socket the ping stays unanswered and the log says why once.
TEST(IcmpPing, EchoesLoopback) {
  rt::World world;
  auto& net = world.system<rt::Network>();
  net.useRealPing(true);
  rt::Ping p = net.ping("127.0.0.1");
  // No world step is needed for the real reply. The wait is at most 300 times 10 ms, about 3
  // seconds, and ends as soon as the answer is in.
  for (int i = 0; i < 300 && !p->isDone(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // Read after the wait, so that a refusal logged in the meantime is seen before the test demands
  // an answer.
  bool refused = world.log().contains("allows neither datagram nor raw ICMP sockets");
  if (refused) GTEST_SKIP() << "no ICMP socket on this machine";
  ASSERT_TRUE(p->isDone());
  EXPECT_GE(p->replyTime(), 0);
  EXPECT_LT(p->replyTime(), 1000);
}

// Each ping waits on a thread of its own; the threads of answered pings
// are joined as later pings start, so a game that probes all day holds
// only those still waiting. A thread the system refuses leaves that ping
// unanswered, with one log line.
TEST(IcmpPing, FinishedThreadsAreJoinedAndARefusedOneLeavesThePingUnanswered) {
  rt::Log log;
  rt::IcmpPingBackend icmp(log, 500);
  auto loopback = [] {
    auto p = std::make_shared<rt::PingRecord>();
    p->ip = "127.0.0.1";
    return p;
  };
  std::vector<rt::Ping> pings;
  for (int i = 0; i < 5; ++i) icmp.start(pings.emplace_back(loopback()));
  if (icmp.lastSocketKind() == "none") GTEST_SKIP() << "no ICMP socket on this machine";
  for (auto& p : pings)
    for (int i = 0; i < 300 && !p->isDone(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // Answered, each thread ends a moment later; the next ping joins it.
  std::size_t held = icmp.threadsHeld();
  for (int i = 0; i < 200 && held > 1; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    icmp.start(loopback());
    held = icmp.threadsHeld();
  }
  EXPECT_LE(held, 1u) << "threads of answered pings are never joined";

  test_support::FailedThreadStarts noThreads;
  rt::Ping refused = loopback();
  icmp.start(refused);
  EXPECT_TRUE(log.contains("no thread could be started"));
  const std::size_t lines = log.lines().total();
  icmp.start(loopback());
  EXPECT_EQ(log.lines().total(), lines) << "said once";
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(refused->isDone());
}

TEST(IcmpPing, ANonAddressGetsNoAnswerAndNoPacket) {
  rt::World world;
  auto& net = world.system<rt::Network>();
  net.useRealPing(true);
  rt::Ping p = net.ping("not-an-address");
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(p->isDone());
  EXPECT_TRUE(world.log().contains("is not an IPv4 address"));
}

TEST(AdSimulationSettings, LayersApplyInOrderAndBrokenOnesNameTheProblem) {
  rt::World world;
  auto& sim = world.system<rt::AdSimulation>();
  std::string error;
  // The general layer comes first, then the network's "all", then the single format. Nimbus
  // interstitial therefore goes from 0.5 to 0, while AdMob interstitial keeps the latency of 2 and
  // is not touched by the banner's hang.
  ASSERT_TRUE(sim.apply(R"({"all": {"fill": 0.5, "latency": 2}, "nimbus": {"all": {"fill": 0}, "rewarded": {"reward": "skipped"}},
                          "admob": {"banner": {"error": "No banner today", "hang": true}}})", &error)) << error;
  EXPECT_DOUBLE_EQ(sim.behaviour(rt::AdNetwork::Facebook, rt::AdFormat::Banner).fill, 0.5);
  EXPECT_DOUBLE_EQ(sim.behaviour(rt::AdNetwork::Nimbus, rt::AdFormat::Interstitial).fill, 0);
  EXPECT_EQ(sim.behaviour(rt::AdNetwork::Nimbus, rt::AdFormat::Rewarded).reward, rt::RewardOutcome::Skipped);
  EXPECT_TRUE(sim.behaviour(rt::AdNetwork::AdMob, rt::AdFormat::Banner).hang);
  EXPECT_FALSE(sim.behaviour(rt::AdNetwork::AdMob, rt::AdFormat::Interstitial).hang);
  EXPECT_DOUBLE_EQ(sim.behaviour(rt::AdNetwork::AdMob, rt::AdFormat::Interstitial).latency, 2);

  // A misspelt key or an unknown network makes apply() return false with the offending name in the
  // error, rather than being ignored.
  EXPECT_FALSE(sim.apply(R"({"admob": {"banner": {"fil": 1}}})", &error));
  EXPECT_NE(error.find("fil"), std::string::npos);
  EXPECT_FALSE(sim.apply(R"({"adcolony": {}})", &error));
  EXPECT_NE(error.find("adcolony"), std::string::npos);
}

TEST(AdSimulationSettings, FillChancesReplayUnderTheSameSeed) {
  // Each call makes a new world and reseeds it before the first draw, so the 40 results depend on
  // the seed alone. Both seeds are fixed, which makes the inequality below repeatable as well.
  auto draws = [](std::uint64_t seed) {
    rt::World world;
    world.random().reseed(seed);
    auto& sim = world.system<rt::AdSimulation>();
    sim.behaviour(rt::AdNetwork::AdMob, rt::AdFormat::Banner).fill = 0.5;
    std::string out;
    for (int i = 0; i < 40; ++i) out += sim.draw(rt::AdNetwork::AdMob, rt::AdFormat::Banner) ? '1' : '0';
    return out;
  };
  EXPECT_EQ(draws(7), draws(7));
  EXPECT_NE(draws(7), draws(8));
}


// A full-screen ad holds the game (clock and sounds, by the hold named
// "ad") and takes the pointer and the back key; closing it lets them go.
// "ads.holdGame" false leaves the clock and the sounds running.
TEST(AdOverlayHold, AFullScreenAdHoldsTheGameUnlessSwitchedOff) {
  for (const bool hold : {true, false}) {
    rt::World w;
    w.makeCurrent();
    if (!hold) w.system<rt::SystemServices>().setConfig("ads.holdGame", "false");
    rt::AdOverlay::install(w);
    w.step(1.0 / 60, 1.0 / 60);
    auto& display = w.system<rt::AdDisplay>();
    rt::FullScreenAd ad;
    ad.duration = 5;
    ASSERT_TRUE(display.showFullScreen(ad));
    EXPECT_EQ(w.clock().heldBy("ad"), hold);
    EXPECT_EQ(w.system<rt::Audio>().heldBy("ad"), hold);
    EXPECT_TRUE(w.system<rt::Input>().pointerGrabbed());
    const double gameTime = w.clock().time();
    for (int i = 0; i < 60; ++i) w.step(1.0 / 60, 1.0 / 60);
    EXPECT_EQ(w.clock().time() == gameTime, hold);
    // The ad's own countdown runs in real time, held game or not.
    EXPECT_NEAR(w.clock().realtime() - display.fullScreen()->started, 1, 0.02);
    display.closeFullScreen(false);
    EXPECT_FALSE(w.clock().held());
    EXPECT_FALSE(w.system<rt::Audio>().suspended());
    EXPECT_FALSE(w.system<rt::Input>().pointerGrabbed());
  }
}

}  // namespace
