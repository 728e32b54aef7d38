// The browser build has neither libcurl, OpenSSL nor zlib, and no thread to
// post from: the analytics sender never starts there (events stay queued in
// the data folder), so these only answer that they cannot.
#ifdef __EMSCRIPTEN__

#include "platform/analytics/analytics.h"

namespace rt {

HttpReply httpPost(const std::string&, const std::string&, const std::vector<std::string>&, double,
                   const std::atomic<bool>*) {
  HttpReply reply;
  reply.error = "the browser build does not post";
  return reply;
}

std::string hmacSha256Base64(const std::string&, const std::string&) { return {}; }

std::string gzipCompress(const std::string&) { return {}; }

}  // namespace rt

#endif  // __EMSCRIPTEN__
