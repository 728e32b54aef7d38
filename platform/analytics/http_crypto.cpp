// HTTP posts through libcurl, HMAC-SHA256 and base64 through OpenSSL's
// libcrypto, gzip through zlib. The browser build has none of them
// (http_crypto_web.cpp).
#ifndef __EMSCRIPTEN__
#include <curl/curl.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <zlib.h>

#include <mutex>

#include "platform/analytics/analytics.h"

namespace rt {

namespace {
// libcurl may deliver a reply in several pieces, so the limit applies to the running total:
// 1048576 bytes still pass, one more does not. Returning less than was offered makes libcurl end
// the transfer with an error.
std::size_t collect(char* data, std::size_t size, std::size_t n, void* out) {
  auto* s = static_cast<std::string*>(out);
  const std::size_t total = size * n;
  if (s->size() + total > 1 << 20) return 0;  // a reply this big is not the collector's
  s->append(data, total);
  return total;
}

// A nonzero result makes libcurl give up the transfer, so another thread can cut a post short by
// setting the flag.
int abortCheck(void* flag, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return flag && static_cast<const std::atomic<bool>*>(flag)->load() ? 1 : 0;
}

}  // namespace

HttpReply httpPost(const std::string& url, const std::string& body, const std::vector<std::string>& headers,
                   double timeoutSeconds, const std::atomic<bool>* abort) {
  static std::once_flag once;
  // Global setup must happen once, even if the first posts come from several threads together.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  HttpReply reply;
  CURL* curl = curl_easy_init();
  if (!curl) {
    reply.error = "cannot start an HTTP request";
    return reply;
  }
  curl_slist* list = nullptr;
  for (const auto& h : headers) list = curl_slist_append(list, h.c_str());
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_POST, 1L);
  // libcurl keeps only this pointer, so body must stay alive until perform returns. The explicit
  // size lets a compressed body contain zero bytes.
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
  curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  // Keeps libcurl from using signals for timeouts, which is unsuitable in a program with threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  // Limits the whole transfer, connecting included: 2.5 seconds becomes 2500. A value that
  // truncates to 0 means no limit to libcurl.
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(timeoutSeconds * 1000));
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeoutSeconds * 1000));
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
  // No proxy from the environment: the collector is reached directly.
  curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
  if (abort) {
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, abortCheck);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(abort));
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  }
  const CURLcode rc = curl_easy_perform(curl);
  // An HTTP status such as 500 still counts as CURLE_OK, so callers need to look at status as well
  // as error.
  if (rc == CURLE_OK) curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
  else reply.error = curl_easy_strerror(rc);
  curl_slist_free_all(list);
  curl_easy_cleanup(curl);
  return reply;
}

std::string hmacSha256Base64(const std::string& key, const std::string& data) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
       reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest, &len);
  // Base64 writes 4 characters for every 3 bytes begun, and EVP_EncodeBlock adds a terminating
  // zero. The 32-byte digest needs 4 * 11 + 1 = 45 bytes, and the resize below trims that to 44.
  std::string out(4 * ((len + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), digest, static_cast<int>(len));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

// An empty result means failure, because even empty input compresses to a gzip header and trailer.
std::string gzipCompress(const std::string& data) {
  z_stream zs{};
  // 15 + 16: a gzip wrapper rather than zlib's own.
  if (deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
  // The output is sized for the worst case up front, so a single deflate call can finish the
  // stream.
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
