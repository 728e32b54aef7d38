#include "platform/capture/capture.h"
#include "platform/drawing_libraries/drawing_libraries.h"

#include <SDL.h>
#include <SDL_image.h>
#ifndef __EMSCRIPTEN__
#include <zlib.h>
#endif

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/store/store.h"
#include "platform/threads/threads.h"

namespace rt {

void ScreenCapture::frameDrawn(const Reader& read) {
  if (!pending_) return;
  pending_ = false;
  takers_ = std::exchange(wanted_, 0);
  Picture p;
  error_.clear();
  if (read && read(p, &error_) && !p.empty()) {
    last_ = std::move(p);
    ++count_;
  } else if (error_.empty()) {
    error_ = "the frame could not be read";
  }
}

#ifndef __EMSCRIPTEN__
namespace {

void putU32(std::string& out, std::uint32_t v) {
  const char b[4] = {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                     static_cast<char>(v)};
  out.append(b, 4);
}

// A PNG chunk: its length, type, data and the CRC of type and data.
void putChunk(std::string& out, const char* type, std::string_view data) {
  putU32(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t at = out.size();
  out.append(type, 4);
  out.append(data);
  putU32(out, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(out.data() + at),
                                               static_cast<uInt>(data.size() + 4))));
}

// Rows [y0, y1) of the picture as PNG scanlines (each behind its filter
// byte, 0: none), deflated on their own: ended by a flush to a byte
// boundary, or by the stream's last block when `last`. `adler` is set to
// the scanlines' Adler-32.
struct Strip {
  int y0 = 0, y1 = 0;
  bool last = false;
  std::string deflated;
  uLong adler = 0;
  std::size_t rawBytes = 0;
  bool ok = false;
};

void deflateStrip(const Picture& p, Strip& s) {
  z_stream z{};
  // Light compression, as libpng's own fast setting: flat art packs well
  // at it.
  if (deflateInit2(&z, 3, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return;
  const std::size_t row = static_cast<std::size_t>(p.width) * 3;
  s.rawBytes = (row + 1) * static_cast<std::size_t>(s.y1 - s.y0);
  s.deflated.resize(deflateBound(&z, static_cast<uLong>(s.rawBytes)) + 16);
  z.next_out = reinterpret_cast<Bytef*>(s.deflated.data());
  z.avail_out = static_cast<uInt>(s.deflated.size());
  s.adler = adler32(0, nullptr, 0);
  Bytef none = 0;
  bool ok = true;
  for (int y = s.y0; y < s.y1 && ok; ++y) {
    const Bytef* pixels = p.rgb.data() + static_cast<std::size_t>(y) * row;
    s.adler = adler32(s.adler, &none, 1);
    s.adler = adler32(s.adler, pixels, static_cast<uInt>(row));
    z.next_in = &none;
    z.avail_in = 1;
    ok = deflate(&z, Z_NO_FLUSH) == Z_OK;
    z.next_in = const_cast<Bytef*>(pixels);
    z.avail_in = static_cast<uInt>(row);
    ok = ok && deflate(&z, Z_NO_FLUSH) == Z_OK;
  }
  if (ok) {
    const int rc = deflate(&z, s.last ? Z_FINISH : Z_SYNC_FLUSH);
    ok = s.last ? rc == Z_STREAM_END : rc == Z_OK;
  }
  ok = ok && z.avail_in == 0 && z.avail_out > 0;
  s.deflated.resize(s.deflated.size() - z.avail_out);
  deflateEnd(&z);
  s.ok = ok;
}

}  // namespace
#endif

#ifndef __EMSCRIPTEN__
namespace {

// The picture's rows as a zlib stream, for its IDAT chunk. No filtering and
// light compression (as libpng's fast setting), the rows cut into a few
// strips deflated side by side, each flushed to a byte boundary so that
// they follow each other as one stream: a photo of the screen comes out
// about a sixth larger than with the adaptive filters and default
// compression, in a small part of the time; the pixels are the same. False
// when the compressor failed.
bool deflateRows(const Picture& picture, std::string* idat) {
  constexpr int kRowsPerStrip = 96;
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const int strips = std::clamp(picture.height / kRowsPerStrip, 1, static_cast<int>(std::min(cores, 4u)));
  std::vector<Strip> parts(static_cast<std::size_t>(strips));
  for (int k = 0; k < strips; ++k) {
    parts[k].y0 = picture.height * k / strips;
    parts[k].y1 = picture.height * (k + 1) / strips;
    parts[k].last = k + 1 == strips;
  }
  // A strip no thread could be started for is deflated here.
  std::vector<std::thread> helpers;
  int started = 1;
  helpers.reserve(static_cast<std::size_t>(strips));
  for (; started < strips; ++started) {
    std::thread t = startThread([&, k = started] { deflateStrip(picture, parts[k]); });
    if (!t.joinable()) break;
    helpers.push_back(std::move(t));
  }
  for (int k = started; k < strips; ++k) deflateStrip(picture, parts[k]);
  deflateStrip(picture, parts[0]);
  for (auto& t : helpers) t.join();
  std::size_t size = 6;
  for (const Strip& s : parts) {
    if (!s.ok) return false;
    size += s.deflated.size();
  }
  idat->reserve(size);
  idat->append("\x78\x5e", 2);  // deflate, 32 KB window, fast
  uLong adler = adler32(0, nullptr, 0);
  for (const Strip& s : parts) {
    idat->append(s.deflated);
    adler = adler32_combine(adler, s.adler, static_cast<z_off_t>(s.rawBytes));
  }
  putU32(*idat, static_cast<std::uint32_t>(adler));
  return true;
}

// The PNG file around the picture's deflated rows.
std::string pngFile(const Picture& picture, const std::string& idat) {
  std::string out("\x89PNG\r\n\x1a\n", 8);
  out.reserve(idat.size() + 64);
  std::string header;
  putU32(header, static_cast<std::uint32_t>(picture.width));
  putU32(header, static_cast<std::uint32_t>(picture.height));
  header.append("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, no filter choice, not interlaced
  putChunk(out, "IHDR", header);
  putChunk(out, "sRGB", std::string_view("\x00", 1));  // the screen's colours, perceptual
  putChunk(out, "IDAT", idat);
  putChunk(out, "IEND", {});
  return out;
}

}  // namespace
#else
namespace {

std::string failWith(std::string* error, std::string why) {
  if (error) *error = std::move(why);
  return std::string();
}

// The browser's encoder: SDL_image's, into a growing memory buffer.
std::string encodeThroughSdl(const Picture& picture, std::string* error) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(picture.rgb.data()), picture.width,
                                                      picture.height, 24, picture.width * 3, SDL_PIXELFORMAT_RGB24);
  if (!s) return failWith(error, std::string("cannot encode the picture: ") + SDL_GetError());
  // Encoded into a growing memory buffer.
  std::string out;
  SDL_RWops* rw = SDL_AllocRW();
  if (!rw) {
    SDL_FreeSurface(s);
    return failWith(error, "cannot encode the picture: out of memory");
  }
  rw->type = SDL_RWOPS_UNKNOWN;
  rw->hidden.unknown.data1 = &out;
  rw->size = [](SDL_RWops* c) -> Sint64 { return static_cast<Sint64>(static_cast<std::string*>(c->hidden.unknown.data1)->size()); };
  rw->seek = [](SDL_RWops* c, Sint64, int) -> Sint64 { return static_cast<Sint64>(static_cast<std::string*>(c->hidden.unknown.data1)->size()); };
  rw->read = [](SDL_RWops*, void*, size_t, size_t) -> size_t { return 0; };
  rw->write = [](SDL_RWops* c, const void* data, size_t size, size_t n) -> size_t {
    static_cast<std::string*>(c->hidden.unknown.data1)->append(static_cast<const char*>(data), size * n);
    return n;
  };
  rw->close = [](SDL_RWops* c) -> int {
    SDL_FreeRW(c);
    return 0;
  };
  const int rc = libs::image().SavePNG_RW(s, rw, 1);
  SDL_FreeSurface(s);
  if (rc != 0) return failWith(error, std::string("cannot encode the picture: ") + IMG_GetError());
  return out;
}

}  // namespace
#endif

std::string encodePng(const Picture& picture, std::string* error) {
  auto fail = [&](std::string why) {
    if (error) *error = std::move(why);
    return std::string();
  };
  if (picture.empty() || picture.rgb.size() < static_cast<std::size_t>(picture.width) * picture.height * 3)
    return fail("no picture to encode");
#ifndef __EMSCRIPTEN__
  std::string idat;
  if (!deflateRows(picture, &idat)) return fail("cannot encode the picture: the compressor failed");
  return pngFile(picture, idat);
#else
  return encodeThroughSdl(picture, error);
#endif
}

namespace {
// Encodes and writes one picture: empty, or why it failed.
std::string encodeAndWrite(const Picture& picture, const std::string& path) {
  std::string error;
  const std::string png = encodePng(picture, &error);
  if (png.empty()) return error;
  if (!writeFileAtomic(path, png, &error)) return "cannot save " + path + ": " + error;
  return {};
}
}  // namespace

struct PngWriter::State {
  struct Job {
    Ticket ticket;
    Picture picture;
    std::string path;
  };
  std::map<Ticket, double> due;  // given, not finished
  mutable std::mutex mutex;
  std::condition_variable wake;  // a job, or stop
  std::condition_variable done;  // a job finished
  std::deque<Job> queue;
  std::map<Ticket, std::string> paths;    // given, not finished
  std::map<Ticket, std::string> results;  // finished, not taken
  Ticket next = 1;
  bool stop = false;
  std::thread thread;

  void run() {
    std::unique_lock lock(mutex);
    for (;;) {
      wake.wait(lock, [&] { return stop || !queue.empty(); });
      if (queue.empty()) return;  // stopping, and everything is written
      Job job = std::move(queue.front());
      queue.pop_front();
      lock.unlock();
      std::string result = encodeAndWrite(job.picture, job.path);
      job.picture = {};
      lock.lock();
      paths.erase(job.ticket);
      due.erase(job.ticket);
      results[job.ticket] = std::move(result);
      done.notify_all();
    }
  }
};

PngWriter::PngWriter(World&) : state_(std::make_unique<State>()) {}

PngWriter::~PngWriter() {
  {
    std::lock_guard lock(state_->mutex);
    state_->stop = true;
  }
  state_->wake.notify_all();
  if (state_->thread.joinable()) state_->thread.join();
}

PngWriter::Ticket PngWriter::write(Picture picture, std::string path, double due) {
  std::lock_guard lock(state_->mutex);
  const Ticket ticket = state_->next++;
#ifdef __EMSCRIPTEN__
  (void)due;
  state_->results[ticket] = encodeAndWrite(picture, path);
#else
  if (!state_->thread.joinable()) state_->thread = startThread([s = state_.get()] { s->run(); });
  if (!state_->thread.joinable()) {
    // No writer thread: written here, as the browser does (the next write
    // tries to start one again).
    state_->results[ticket] = encodeAndWrite(picture, path);
    return ticket;
  }
  state_->paths[ticket] = path;
  state_->due[ticket] = due;
  state_->queue.push_back({ticket, std::move(picture), std::move(path)});
  state_->wake.notify_one();
#endif
  return ticket;
}

void PngWriter::waitForDue(double until) {
  std::unique_lock lock(state_->mutex);
  state_->done.wait(lock, [&] {
    for (const auto& [ticket, at] : state_->due)
      if (at <= until) return false;
    return true;
  });
}

bool PngWriter::writing(const std::string& path) const {
  std::lock_guard lock(state_->mutex);
  for (const auto& [ticket, p] : state_->paths)
    if (p == path) return true;
  return false;
}

std::string PngWriter::finish(Ticket ticket) {
  std::unique_lock lock(state_->mutex);
  if (!state_->paths.count(ticket) && !state_->results.count(ticket)) return "no such picture is being written";
  state_->done.wait(lock, [&] { return state_->results.count(ticket) > 0; });
  std::string result = std::move(state_->results[ticket]);
  state_->results.erase(ticket);
  return result;
}

DateTime WallClock::now() const {
  std::tm local{};
  if (fixed_) {
    // Calendar arithmetic only (as if the moment were UTC): the same fixed
    // moment and game time give the same date in every time zone, summer
    // time changes included.
    std::tm tm{};
    tm.tm_year = fixed_->year - 1900;
    tm.tm_mon = fixed_->month - 1;
    tm.tm_mday = fixed_->day;
    tm.tm_hour = fixed_->hour;
    tm.tm_min = fixed_->minute;
    tm.tm_sec = fixed_->second;
    const std::time_t t = ::timegm(&tm) + static_cast<std::time_t>(world_.clock().time() - fixedAtGameTime_ + 1e-6);
    gmtime_r(&t, &local);
  } else {
    const std::time_t t = std::time(nullptr);
    localtime_r(&t, &local);
  }
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
}

void WallClock::fix(const DateTime& at) {
  fixed_ = at;
  fixedAtGameTime_ = world_.clock().time();
}

std::optional<DateTime> parseDateTime(const std::string& text) {
  DateTime d;
  char tail = 0;
  // The extra %c catches trailing text: an 'x' after the seconds makes seven conversions, not six.
  if (std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d%c", &d.year, &d.month, &d.day, &d.hour, &d.minute, &d.second,
                  &tail) != 6)
    return std::nullopt;
  if (d.month < 1 || d.month > 12 || d.day < 1 || d.day > 31 || d.hour < 0 || d.hour > 23 || d.minute < 0 ||
      d.minute > 59 || d.second < 0 || d.second > 60)
    return std::nullopt;
  return d;
}

bool pathExists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}

}  // namespace rt
