#include "services/exception_handler.h"

#include <stdexcept>

#include "platform/scene/world.h"

namespace game {

RT_TYPE_BEGIN(ExceptionHandler)
  RT_METHOD(SetupExceptionHandling)
  RT_FIELD(isExceptionHandlingSetup)
  RT_FIELD(reports)      // read by scripts and the ad inspector
  RT_FIELD(lastReport)
RT_TYPE_END

ExceptionHandler::~ExceptionHandler() {
  if (_instance == this) _instance = nullptr;
}

void ExceptionHandler::prepare() {
  try {
    if (failRegistration) throw std::runtime_error("registration refused");
    if (!_instance || _instance == this) _instance = this;
  } catch (const std::exception& e) {
    world().log().info(std::string("Exception Occour : ") + e.what());
  }
}

void ExceptionHandler::beforeFirstFrame() {
  isExceptionHandlingSetup = false;
  SetupExceptionHandling();
}

void ExceptionHandler::SetupExceptionHandling() {
  if (isExceptionHandlingSetup) return;
  // The log keeps its own sink (file, stderr); this handler only listens,
  // and what it hears it ignores.
  isExceptionHandlingSetup = true;
}

void ExceptionHandler::HandleException(const std::string&, const std::string&, rt::LogLevel) {}

void ExceptionHandler::SendExceptionEmail(const std::string& exception, const std::string&) {
  ++reports;
  lastReport = exception;
}

void ExceptionHandler::SendEmail(const std::string&) {}

void ExceptionHandler::report(const std::string& message, const std::string& function) {
  if (_instance) _instance->SendExceptionEmail(message, function);
}

}  // namespace game
