/*
 * Measures whether the connection is fast enough for ads by timing one ping.
 * CheckInternetConnection takes the busy flag and starts the StartPing routine, which polls until
 * the answer or the timeout and ends in PingFinished. That releases the flag, records the answer
 * for the inspector and calls the caller back.
 */
#include "ads/connectivity.h"

#include "platform/system/system.h"

namespace game {

RT_TYPE_BEGIN(CheckInternetConnectionSpeed)
  RT_FIELD(timeOut)
  RT_FIELD(address)
RT_TYPE_END

CheckInternetConnectionSpeed::~CheckInternetConnectionSpeed() {
  if (_instance == this) _instance = nullptr;
}

void CheckInternetConnectionSpeed::prepare() {
  // The first probe stays registered; a later one does not replace it while it lives.
  if (!_instance) _instance = this;
}

// A probe stopped by disabling its object never reaches PingFinished; its
// busy flag is released here so later requests are not dropped for good.
void CheckInternetConnectionSpeed::becameInactive() {
  stopAllRoutines();
  busy_ = false;
  tempTime_ = 0;
}

void CheckInternetConnectionSpeed::becameActive() {
  busy_ = false;
  tempTime_ = 0;
}

std::string CheckInternetConnectionSpeed::probeAddress() const {
  if (!address.empty()) return address;
  if (auto* sys = world().findSystem<rt::SystemServices>()) return sys->config("ads.probeAddress", "8.8.8.8");
  return "8.8.8.8";
}

void CheckInternetConnectionSpeed::CheckInternetConnection(ProbeCallback action) {
  // A dropped request's callback is never called, so a caller must not wait for it.
  if (busy_) return;
  busy_ = true;
  startRoutine(StartPing(probeAddress(), std::move(action)));
}

void CheckInternetConnectionSpeed::CheckPing(const std::string& ip, ProbeCallback action) {
  startRoutine(StartPing(ip, std::move(action)));
}

// Both parameters are taken by value because the routine outlives the call; references would
// dangle after the first co_await.
rt::Routine CheckInternetConnectionSpeed::StartPing(std::string ip, ProbeCallback action) {
  const rt::WaitRequest step = rt::wait(0.05);
  rt::Ping ping = world().system<rt::Network>().ping(ip);
  while (!ping->isDone() && tempTime_ < timeOut) {
    // Adds one frame's duration per resume, not the 0.05 s step. At 60 frames per second a timeOut
    // of 1 therefore takes about 60 steps, roughly 3 s.
    tempTime_ += static_cast<float>(world().clock().deltaTime());
    co_await step;
  }
  PingFinished(ping, action);
}

void CheckInternetConnectionSpeed::PingFinished(const rt::Ping& p, const ProbeCallback& action) {
  // Copied before the reset below, which would otherwise make each probe look as if it had
  // answered in time.
  const float elapsed = tempTime_;
  const float limit = timeOut;
  // Released before the callback runs, so the callback can start the next probe.
  busy_ = false;
  tempTime_ = 0;
  const int ms = p->replyTime();
  // A reply of 119 ms in time is fast and one of 120 ms is slow; a timed-out probe is slow
  // whatever its reply time.
  const bool fast = elapsed < limit && p->isDone() && ms < 120;
  lastAnswer = fast ? 1 : 0;
  lastReplyMs = ms;
  if (action) action(fast, p);
}

}  // namespace game
