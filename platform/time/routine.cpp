#include "platform/time/routine.h"

#include <exception>

namespace rt {

// A routine that throws is a programming error: let it surface at once.
void Routine::promise_type::unhandled_exception() { std::terminate(); }

}  // namespace rt
