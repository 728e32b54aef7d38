// The coroutine library types as std::coroutine_handle, std::suspend_always
// and so on, also where the standard library only has the Coroutines TS
// header (libc++ before 14, as in the web build's toolchain).
#pragma once

#if __has_include(<coroutine>)
#include <coroutine>
#else
#include <experimental/coroutine>
namespace std {
using std::experimental::coroutine_handle;
using std::experimental::coroutine_traits;
using std::experimental::noop_coroutine;
using std::experimental::noop_coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace std
#endif
