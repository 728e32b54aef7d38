// The ad layer's exception sink. Every failure guard of the ad code hands
// the caught message here; reports are accepted and swallowed, so a caller
// goes on exactly as if the report had been delivered. The component also
// registers a log-message handler that ignores every message.
#pragma once

#include <string>

#include "platform/log/log.h"
#include "platform/scene/type_builder.h"

namespace game {

class ExceptionHandler : public rt::Component {
  RT_COMPONENT(ExceptionHandler)
 public:
  ~ExceptionHandler() override;
  bool isExceptionHandlingSetup = false;
  static inline ExceptionHandler* _instance = nullptr;

  void SetupExceptionHandling();
  void HandleException(const std::string& condition, const std::string& stackTrace, rt::LogLevel type);
  void SendExceptionEmail(const std::string& exception, const std::string& function);
  void SendEmail(const std::string& Exception);

  // Reports seen so far and the last one, for the ad inspector only.
  int reports = 0;
  std::string lastReport;

  // Hands a caught message to the sink, when there is one.
  static void report(const std::string& message, const std::string& function = "function not set");

  void prepare() override;
  void beforeFirstFrame() override;
  // Creation step that can fail in a hostile environment; a test hook.
  static inline bool failRegistration = false;
};

}  // namespace game
