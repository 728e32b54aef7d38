// HTTP posts through libcurl, HMAC-SHA256 and base64 through OpenSSL's
// libcrypto, gzip through zlib. The browser build has none of them
// (http_crypto_web.cpp).
//
// libcurl and libcrypto are opened the first time they are needed: most
// runs never send anything (no collector is configured), and the two with
// the libraries they bring make some 6 MB of the program's memory.
#ifndef __EMSCRIPTEN__
#include <curl/curl.h>
#include <dlfcn.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <zlib.h>

#include <string>

#include "platform/analytics/analytics.h"

namespace rt {

namespace {
// The library's function `name`, as a pointer of type F (null when absent).
template <class F>
F symbol(void* library, const char* name) {
  // The cast is unchecked: F has to match the library's real signature, and a missing name comes
  // back as null for the caller to test.
  return reinterpret_cast<F>(dlsym(library, name));
}

// libcurl's functions, from the library opened once; null members when it
// cannot be opened (`error` says why).
struct Curl {
  CURLcode (*globalInit)(long) = nullptr;
  CURL* (*easyInit)() = nullptr;
  curl_slist* (*slistAppend)(curl_slist*, const char*) = nullptr;
  // Variadic, so the compiler converts nothing: each value must already have the exact type
  // libcurl reads for that option, hence the 1L, 0L and curl_off_t casts in httpPost.
  CURLcode (*easySetopt)(CURL*, CURLoption, ...) = nullptr;
  CURLcode (*easyPerform)(CURL*) = nullptr;
  CURLcode (*easyGetinfo)(CURL*, CURLINFO, ...) = nullptr;
  const char* (*easyStrerror)(CURLcode) = nullptr;
  void (*slistFreeAll)(curl_slist*) = nullptr;
  void (*easyCleanup)(CURL*) = nullptr;
  std::string error;
};

const Curl& curlLibrary() {
  // A function-local static is initialised once even when several threads arrive together; the
  // others wait. A failed opening is remembered as well, so it is not tried again during the run.
  static const Curl c = [] {
    Curl c;
    // RTLD_NOW resolves every symbol here, so a library that cannot be linked fails at this point
    // rather than in the middle of a request. RTLD_LOCAL keeps its symbols out of later lookups by
    // other libraries.
    void* lib = dlopen(PAWCLINIC_CURL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
      c.error = std::string("cannot open ") + PAWCLINIC_CURL_LIBRARY + ": " + dlerror();
      return c;
    }
    c.globalInit = symbol<decltype(c.globalInit)>(lib, "curl_global_init");
    c.easyInit = symbol<decltype(c.easyInit)>(lib, "curl_easy_init");
    c.slistAppend = symbol<decltype(c.slistAppend)>(lib, "curl_slist_append");
    c.easySetopt = symbol<decltype(c.easySetopt)>(lib, "curl_easy_setopt");
    c.easyPerform = symbol<decltype(c.easyPerform)>(lib, "curl_easy_perform");
    c.easyGetinfo = symbol<decltype(c.easyGetinfo)>(lib, "curl_easy_getinfo");
    c.easyStrerror = symbol<decltype(c.easyStrerror)>(lib, "curl_easy_strerror");
    c.slistFreeAll = symbol<decltype(c.slistFreeAll)>(lib, "curl_slist_free_all");
    c.easyCleanup = symbol<decltype(c.easyCleanup)>(lib, "curl_easy_cleanup");
    if (!c.globalInit || !c.easyInit || !c.slistAppend || !c.easySetopt || !c.easyPerform || !c.easyGetinfo ||
        !c.easyStrerror || !c.slistFreeAll || !c.easyCleanup) {
      // All or nothing: going back to null members lets httpPost test easyInit alone before using
      // any of the functions.
      c = Curl{};
      c.error = std::string(PAWCLINIC_CURL_LIBRARY) + " lacks a function it should have";
      return c;
    }
    // Kept open for the rest of the run.
    c.globalInit(CURL_GLOBAL_DEFAULT);
    return c;
  }();
  return c;
}

// libcrypto's functions, likewise.
struct Crypto {
  unsigned char* (*hmac)(const EVP_MD*, const void*, int, const unsigned char*, size_t, unsigned char*,
                         unsigned int*) = nullptr;
  const EVP_MD* (*sha256)() = nullptr;
  int (*encodeBlock)(unsigned char*, const unsigned char*, int) = nullptr;
};

const Crypto& cryptoLibrary() {
  static const Crypto c = [] {
    Crypto c;
    if (void* lib = dlopen(PAWCLINIC_CRYPTO_LIBRARY, RTLD_NOW | RTLD_LOCAL)) {
      c.hmac = symbol<decltype(c.hmac)>(lib, "HMAC");
      c.sha256 = symbol<decltype(c.sha256)>(lib, "EVP_sha256");
      c.encodeBlock = symbol<decltype(c.encodeBlock)>(lib, "EVP_EncodeBlock");
      // As with libcurl, a partial set is discarded, so testing hmac alone is enough for
      // hmacSha256Base64.
      if (!c.hmac || !c.sha256 || !c.encodeBlock) c = Crypto{};
    }
    return c;
  }();
  return c;
}

// libcurl hands over the reply in pieces, so each is appended. Returning less than the piece's
// size makes the transfer fail: a piece that would take the body past 1048576 bytes (1 << 20) ends
// the request with an error and status 0, while the earlier pieces stay in the body.
std::size_t collect(char* data, std::size_t size, std::size_t n, void* out) {
  auto* s = static_cast<std::string*>(out);
  const std::size_t total = size * n;
  if (s->size() + total > 1 << 20) return 0;  // a reply this big is not the collector's
  s->append(data, total);
  return total;
}

// libcurl calls this repeatedly during a transfer; a nonzero result ends it, and httpPost then
// reports an error with status 0. The flag is atomic because another thread may set it meanwhile.
int abortCheck(void* flag, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return flag && static_cast<const std::atomic<bool>*>(flag)->load() ? 1 : 0;
}

}  // namespace

// Blocks the calling thread until the reply, a failure, the timeout or an abort. An HTTP refusal
// such as 401 still counts as an answer: status holds 401 and error stays empty. Only a request
// that did not complete leaves status at 0 with error set.
HttpReply httpPost(const std::string& url, const std::string& body, const std::vector<std::string>& headers,
                   double timeoutSeconds, const std::atomic<bool>* abort) {
  HttpReply reply;
  const Curl& lib = curlLibrary();
  if (!lib.easyInit) {
    reply.error = lib.error;
    return reply;
  }
  CURL* curl = lib.easyInit();
  if (!curl) {
    reply.error = "cannot start an HTTP request";
    return reply;
  }
  curl_slist* list = nullptr;
  for (const auto& h : headers) list = lib.slistAppend(list, h.c_str());
  lib.easySetopt(curl, CURLOPT_URL, url.c_str());
  lib.easySetopt(curl, CURLOPT_POST, 1L);
  // libcurl keeps this pointer without copying, so body must outlive easyPerform. The size is
  // given separately because a gzip body may contain zero bytes, which would otherwise end it
  // early.
  lib.easySetopt(curl, CURLOPT_POSTFIELDS, body.data());
  lib.easySetopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  lib.easySetopt(curl, CURLOPT_HTTPHEADER, list);
  lib.easySetopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  lib.easySetopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  // Keeps libcurl from using signals for its timeouts, which is needed when requests run outside
  // the main thread.
  lib.easySetopt(curl, CURLOPT_NOSIGNAL, 1L);
  // Limits the whole request, connecting included: 10 seconds becomes 10000 ms. Anything under
  // 0.001 s truncates to 0, which libcurl takes as no limit.
  lib.easySetopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(timeoutSeconds * 1000));
  lib.easySetopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeoutSeconds * 1000));
  lib.easySetopt(curl, CURLOPT_WRITEFUNCTION, collect);
  lib.easySetopt(curl, CURLOPT_WRITEDATA, &reply.body);
  // No proxy from the environment: the collector is reached directly.
  lib.easySetopt(curl, CURLOPT_NOPROXY, "*");
  if (abort) {
    lib.easySetopt(curl, CURLOPT_XFERINFOFUNCTION, abortCheck);
    lib.easySetopt(curl, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(abort));
    // The progress callback is called only when NOPROGRESS is off; without this line the abort
    // flag would have no effect.
    lib.easySetopt(curl, CURLOPT_NOPROGRESS, 0L);
  }
  const CURLcode rc = lib.easyPerform(curl);
  if (rc == CURLE_OK) lib.easyGetinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
  else reply.error = lib.easyStrerror(rc);
  // The request refers to the header list until it is over, so the list is freed only after
  // easyPerform.
  lib.slistFreeAll(list);
  lib.easyCleanup(curl);
  return reply;
}

std::string hmacSha256Base64(const std::string& key, const std::string& data) {
  const Crypto& lib = cryptoLibrary();
  if (!lib.hmac) return {};
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (!lib.hmac(lib.sha256(), key.data(), static_cast<int>(key.size()),
                reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest, &len))
    return {};
  // Base64 turns each started group of 3 bytes into 4 characters, and EVP_EncodeBlock adds a
  // terminating zero. The 32-byte digest gives 4 * 11 + 1 = 45 bytes; n is then 44, and the resize
  // drops the zero.
  std::string out(4 * ((len + 2) / 3) + 1, '\0');
  const int n = lib.encodeBlock(reinterpret_cast<unsigned char*>(out.data()), digest, static_cast<int>(len));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

// Compresses in a single call. An empty result means failure, since even empty input yields a gzip
// header and trailer.
std::string gzipCompress(const std::string& data) {
  z_stream zs{};
  // 15 + 16: a gzip wrapper rather than zlib's own.
  if (deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
  // deflateBound is asked after deflateInit2 so that it counts the gzip wrapper; a buffer of that
  // size lets one deflate call with Z_FINISH complete.
  std::string out(deflateBound(&zs, data.size()) + 32, '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  zs.avail_in = static_cast<uInt>(data.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  const int rc = deflate(&zs, Z_FINISH);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return rc == Z_STREAM_END ? out : std::string();
}

}  // namespace rt

#endif  // __EMSCRIPTEN__
