// HTTP posts through libcurl, HMAC-SHA256 and base64 through OpenSSL's
// libcrypto, gzip through zlib. The browser build has none of them
// (http_crypto_web.cpp).
#ifndef __EMSCRIPTEN__
#include <curl/curl.h>
#include <dlfcn.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <zlib.h>

#include <string>
#include <type_traits>

#include "platform/analytics/analytics.h"

namespace rt {

namespace {
std::size_t collect(char* data, std::size_t size, std::size_t n, void* out) {
  auto* s = static_cast<std::string*>(out);
  const std::size_t total = size * n;
  if (s->size() + total > 1 << 20) return 0;  // a reply this big is not the collector's
  s->append(data, total);
  return total;
}

int abortCheck(void* flag, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return flag && static_cast<const std::atomic<bool>*>(flag)->load() ? 1 : 0;
}

// libcurl's calls, from the library opened at the first post: it brings a
// dozen libraries of its own (TLS, HTTP/2, Kerberos, LDAP, SSH...) that took
// milliseconds to load at every start, and most runs never post.
struct Curl {
  decltype(&::curl_global_init) global_init;
  decltype(&::curl_easy_init) easy_init;
  decltype(&::curl_easy_setopt) easy_setopt;
  decltype(&::curl_easy_perform) easy_perform;
  decltype(&::curl_easy_getinfo) easy_getinfo;
  decltype(&::curl_easy_strerror) easy_strerror;
  decltype(&::curl_easy_cleanup) easy_cleanup;
  decltype(&::curl_slist_append) slist_append;
  decltype(&::curl_slist_free_all) slist_free_all;
};

// The calls (the library set up once), or nullptr with the reason.
const Curl* curlLibrary(std::string& why) {
  static std::string problem;
  static const Curl* loaded = []() -> const Curl* {
    static const char* const kLibrary = "libcurl.so.4";
    void* lib = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
      const char* e = dlerror();
      problem = e ? e : std::string("cannot open ") + kLibrary;
      return nullptr;
    }
    static Curl c;
    bool ok = true;
    auto get = [&](auto& fn, const char* name) {
      fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(lib, name));
      if (!fn && ok) problem = std::string(kLibrary) + " has no " + name;
      ok = ok && fn;
    };
    get(c.global_init, "curl_global_init");
    get(c.easy_init, "curl_easy_init");
    get(c.easy_setopt, "curl_easy_setopt");
    get(c.easy_perform, "curl_easy_perform");
    get(c.easy_getinfo, "curl_easy_getinfo");
    get(c.easy_strerror, "curl_easy_strerror");
    get(c.easy_cleanup, "curl_easy_cleanup");
    get(c.slist_append, "curl_slist_append");
    get(c.slist_free_all, "curl_slist_free_all");
    if (!ok) return nullptr;
    // Kept loaded to the end of the program, as a linked library would be.
    if (c.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
      problem = "libcurl cannot start";
      return nullptr;
    }
    return &c;
  }();
  if (!loaded) why = problem;
  return loaded;
}

}  // namespace

HttpReply httpPost(const std::string& url, const std::string& body, const std::vector<std::string>& headers,
                   double timeoutSeconds, const std::atomic<bool>* abort) {
  HttpReply reply;
  std::string why;
  const Curl* lib = curlLibrary(why);
  if (!lib) {
    reply.error = "no HTTP library (" + why + ")";
    return reply;
  }
  const Curl& c = *lib;
  CURL* curl = c.easy_init();
  if (!curl) {
    reply.error = "cannot start an HTTP request";
    return reply;
  }
  curl_slist* list = nullptr;
  for (const auto& h : headers) list = c.slist_append(list, h.c_str());
  c.easy_setopt(curl, CURLOPT_URL, url.c_str());
  c.easy_setopt(curl, CURLOPT_POST, 1L);
  c.easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
  c.easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  c.easy_setopt(curl, CURLOPT_HTTPHEADER, list);
  c.easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  c.easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  c.easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  c.easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(timeoutSeconds * 1000));
  c.easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeoutSeconds * 1000));
  c.easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
  c.easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
  // No proxy from the environment: the collector is reached directly.
  c.easy_setopt(curl, CURLOPT_NOPROXY, "*");
  if (abort) {
    c.easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, abortCheck);
    c.easy_setopt(curl, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(abort));
    c.easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  }
  const CURLcode rc = c.easy_perform(curl);
  if (rc == CURLE_OK) c.easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
  else reply.error = c.easy_strerror(rc);
  c.slist_free_all(list);
  c.easy_cleanup(curl);
  return reply;
}

std::string hmacSha256Base64(const std::string& key, const std::string& data) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
       reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest, &len);
  std::string out(4 * ((len + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), digest, static_cast<int>(len));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

std::string gzipCompress(const std::string& data) {
  z_stream zs{};
  // 15 + 16: a gzip wrapper rather than zlib's own.
  if (deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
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
