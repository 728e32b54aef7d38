// The connectivity probe: one ping to the probe address, polled every
// 0.05 s while a counter of frame durations stays below the timeout; the
// callback hears true for a fast answer (under 120 ms, in time). One probe
// at a time: a request while one runs is dropped.
#pragma once

#include <functional>
#include <string>

#include "platform/net/net.h"
#include "platform/scene/type_builder.h"
#include "platform/time/routine.h"

namespace game {

using ProbeCallback = std::function<void(bool, const rt::Ping&)>;

class CheckInternetConnectionSpeed : public rt::Component {
  RT_COMPONENT(CheckInternetConnectionSpeed)
 public:
  ~CheckInternetConnectionSpeed() override;
  static inline CheckInternetConnectionSpeed* _instance = nullptr;
  float timeOut = 1;
  // The probe address; config "ads.probeAddress" when the template leaves it empty.
  std::string address;

  void CheckInternetConnection(ProbeCallback action);
  void CheckPing(const std::string& ip, ProbeCallback action);
  rt::Routine StartPing(std::string ip, ProbeCallback action);
  void PingFinished(const rt::Ping& p, const ProbeCallback& action);

  bool busy() const { return busy_; }
  float tempTime() const { return tempTime_; }
  // The last answer, for the inspector: -1 none yet, 0 slow, 1 fast.
  int lastAnswer = -1;
  int lastReplyMs = -1;
  std::string probeAddress() const;

  void prepare() override;
  void becameActive() override;
  void becameInactive() override;

 private:
  float tempTime_ = 0;
  bool busy_ = false;
};

}  // namespace game
