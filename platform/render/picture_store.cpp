// Rasterised pictures kept on disk between runs (picture_store.h).
#include "platform/render/picture_store.h"
#include "platform/drawing_libraries/drawing_libraries.h"

#ifdef PAWCLINIC_PACKED_PICTURES
#include <lz4.h>
#endif
#include <SDL_image.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace rt::render_detail {

namespace {
namespace fs = std::filesystem;

// Raised whenever what a key stands for changes: the rasterising (the part
// cut out of the view box, the shapes left out under a covering rectangle)
// or this file's layout. Entries of another version are never read.
constexpr std::uint32_t kFormatVersion = 1;
constexpr char kMagic[8] = {'P', 'A', 'W', 'P', 'I', 'X', '\r', '\n'};
constexpr const char* kSuffix = ".pix";

// Written and read back as raw bytes, so the field order leaves no padding: the 8-byte fields
// start at offsets 0, 8 and 64, and the two unused bytes round the flags up to 8. Numbers are in
// the machine's own byte order.
struct Header {
  char magic[8];
  std::uint64_t key;
  std::uint32_t version;
  std::int32_t width, height, pitch;
  std::uint32_t format;
  std::int32_t partX, partY, partW, partH;
  std::uint8_t opaque, solid, r, g, b, a, unused[2];
  std::uint32_t packedBytes;
  std::uint64_t checksum;  // of the packed bytes
};
static_assert(sizeof(Header) == 72, "the header's layout is part of the file format");

// A 64-bit FNV-1a hash: each byte is XORed in before the multiply. File names and checksums both
// come from it, so changing it orphans the entries already on disk.
struct Fnv {
  std::uint64_t h = 14695981039346656037ull;
  void add(const void* data, std::size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  }
  // Hashes the value's bytes as they lie in memory, so the type's width counts too; a type with
  // padding would bring in indeterminate bytes.
  template <class T>
  void addValue(T v) {
    add(&v, sizeof v);
  }
};

std::uint64_t checksumOf(const std::vector<char>& bytes) {
  Fnv f;
  f.add(bytes.data(), bytes.size());
  return f.h;
}

// Sixteen zero-padded digits and the terminator fill the 17 chars: key 255 gives 00000000000000ff.
// The fixed length gives each key exactly one name.
std::string hex(std::uint64_t key) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(key));
  return text;
}

// A temporary name such as KEY.pix.tmp.12.0 has the extension .0, so it never counts as an entry.
bool isEntryName(const fs::path& p) { return p.extension() == kSuffix; }
bool isTemporaryName(const fs::path& p) { return p.filename().string().find(".tmp.") != std::string::npos; }
}  // namespace

PictureStore::PictureStore(std::string folder, std::size_t boundBytes) : folder_(std::move(folder)), bound_(boundBytes) {
#ifdef PAWCLINIC_PACKED_PICTURES
  if (folder_.empty()) return;
  std::error_code ec;
  fs::create_directories(folder_, ec);
  if (ec || !fs::is_directory(folder_, ec)) {
    say("pictures: no store of rasterised pictures: cannot make " + folder_ + ": " + ec.message(), true);
    return;
  }
  on_ = true;
  // Also sets bytes_ to what the folder already holds, the base that keep() adds to.
  trim(true);
#endif
}

std::uint64_t PictureStore::keyOf(std::string_view svg, int width, SDL_Rect part) {
  Fnv f;
  f.addValue(kFormatVersion);
  // Another SDL_image may rasterise differently.
  const SDL_version* image = libs::image().Linked_Version();
  f.addValue(image->major);
  f.addValue(image->minor);
  f.addValue(image->patch);
  // The length goes in ahead of the text, so the end of the text cannot be confused with the
  // numbers hashed after it.
  f.addValue(static_cast<std::uint64_t>(svg.size()));
  f.add(svg.data(), svg.size());
  for (int v : {width, part.x, part.y, part.w, part.h}) f.addValue(static_cast<std::int32_t>(v));
  return f.h;
}

std::string PictureStore::fileOf(std::uint64_t key) const {
  return (fs::path(folder_) / (hex(key) + kSuffix)).string();
}

void PictureStore::say(std::string text, bool warning) {
  // The lock is not recursive: code that already holds mutex_, as trim() does, must append to
  // messages_ itself.
  std::lock_guard lock(mutex_);
  messages_.push_back({warning, std::move(text)});
}

std::vector<PictureStore::Message> PictureStore::takeMessages() {
  std::lock_guard lock(mutex_);
  return std::exchange(messages_, {});
}

std::optional<PictureStore::Entry> PictureStore::find(std::uint64_t key) {
#ifdef PAWCLINIC_PACKED_PICTURES
  if (!on_) return std::nullopt;
  const std::string file = fileOf(key);
  std::FILE* in = std::fopen(file.c_str(), "rb");
  if (!in) return std::nullopt;
  // Shared by every failure after the open: closes the file if it is still open, removes it, takes
  // its size off bytes_ and returns nullopt, so the caller sees a plain miss. The size is read
  // before the removal, and the comparison keeps the unsigned count from wrapping below zero.
  auto reject = [&](const char* why) -> std::optional<Entry> {
    if (in) std::fclose(in);
    std::error_code ec;
    const auto size = fs::file_size(file, ec);
    if (fs::remove(file, ec) && size != static_cast<std::uintmax_t>(-1) && bytes_ >= size) bytes_ -= size;
    say("pictures: stored picture " + hex(key) + " ignored and removed (" + why + ")");
    return std::nullopt;
  };
  Header h{};
  if (std::fread(&h, sizeof h, 1, in) != 1) return reject("short header");
  if (std::memcmp(h.magic, kMagic, sizeof kMagic) != 0) return reject("not a stored picture");
  if (h.version != kFormatVersion || h.key != key) return reject("another version or key");
  // Checked before any size from the header is used to allocate or unpack. A row needs at least 4
  // bytes a pixel, so width 100 needs a pitch of 400 or more. Both byte counts stay within LZ4's
  // input limit, which also lets them fit the int arguments of the unpacking call. A part must be
  // exactly as large as the pixels held.
  const bool shaped = h.width > 0 && h.height > 0 && SDL_BITSPERPIXEL(h.format) == 32 &&
                      SDL_BYTESPERPIXEL(h.format) == 4 &&
                      static_cast<std::int64_t>(h.pitch) >= static_cast<std::int64_t>(h.width) * 4 &&
                      static_cast<std::uint64_t>(h.pitch) * h.height <= static_cast<std::uint64_t>(LZ4_MAX_INPUT_SIZE) &&
                      h.packedBytes > 0 && h.packedBytes <= static_cast<std::uint32_t>(LZ4_MAX_INPUT_SIZE) &&
                      (h.partW == 0 || (h.partW == h.width && h.partH == h.height)) && h.opaque <= 1 && h.solid <= 1;
  if (!shaped) return reject("an impossible header");
  auto packed = std::make_shared<PackedPixels>();
  packed->bytes.resize(h.packedBytes);
  if (std::fread(packed->bytes.data(), 1, h.packedBytes, in) != h.packedBytes) return reject("truncated");
  if (std::fgetc(in) != EOF) return reject("longer than its header says");
  std::fclose(in);
  in = nullptr;
  if (checksumOf(packed->bytes) != h.checksum) return reject("checksum mismatch");
  const std::size_t size = static_cast<std::size_t>(h.pitch) * h.height;
  // The unpacked pixels are thrown away, since the entry is handed on packed. This trial run shows
  // that the data fills exactly pitch times height bytes.
  std::unique_ptr<char[]> scratch(new char[size]);
  if (LZ4_decompress_safe(packed->bytes.data(), scratch.get(), static_cast<int>(h.packedBytes),
                          static_cast<int>(size)) != static_cast<int>(size))
    return reject("the pixels do not unpack");
  packed->width = h.width;
  packed->height = h.height;
  packed->pitch = h.pitch;
  packed->format = h.format;
  Entry e;
  e.packed = std::move(packed);
  e.part = SDL_Rect{h.partX, h.partY, h.partW, h.partH};
  e.opaque = h.opaque;
  e.solid = h.solid;
  e.colour = SDL_Color{h.r, h.g, h.b, h.a};
  // Used: the last to go when the folder is trimmed.
  std::error_code ec;
  fs::last_write_time(file, fs::file_time_type::clock::now(), ec);
  return e;
#else
  (void)key;
  return std::nullopt;
#endif
}

void PictureStore::keep(std::uint64_t key, const Entry& e) {
#ifdef PAWCLINIC_PACKED_PICTURES
  // A picture of one colour carries no packed pixels and so is never written.
  if (!on_ || !e.packed || e.packed->bytes.empty()) return;
  const PackedPixels& p = *e.packed;
  // Zeroed first, so the unused bytes are written as zeros too.
  Header h{};
  std::memcpy(h.magic, kMagic, sizeof kMagic);
  h.key = key;
  h.version = kFormatVersion;
  h.width = p.width;
  h.height = p.height;
  h.pitch = p.pitch;
  h.format = p.format;
  h.partX = e.part.x;
  h.partY = e.part.y;
  h.partW = e.part.w;
  h.partH = e.part.h;
  h.opaque = e.opaque;
  h.solid = e.solid;
  h.r = e.colour.r;
  h.g = e.colour.g;
  h.b = e.colour.b;
  h.a = e.colour.a;
  h.packedBytes = static_cast<std::uint32_t>(p.bytes.size());
  h.checksum = checksumOf(p.bytes);
  const std::string file = fileOf(key);
  // Another run or worker may write the same entry at the same time: each
  // writes a name of its own, and the last rename wins with a whole file.
  const std::string temporary = file + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(serial_++);
  std::FILE* out = std::fopen(temporary.c_str(), "wb");
  bool ok = out && std::fwrite(&h, sizeof h, 1, out) == 1 &&
            std::fwrite(p.bytes.data(), 1, p.bytes.size(), out) == p.bytes.size();
  // Buffered data may only reach the disk here, so a failing close counts as a failed write.
  if (out && std::fclose(out) != 0) ok = false;
  std::error_code ec;
  if (ok) fs::rename(temporary, file, ec);
  if (!ok || ec) {
    fs::remove(temporary, ec);
    // The exchange lets only the thread that actually turns the store off write the message, even
    // if several fail together.
    if (on_.exchange(false))
      say("pictures: the store of rasterised pictures is off: cannot write in " + folder_, true);
    return;
  }
  // An entry with 100000 packed bytes adds 100072. This running count avoids going through the
  // folder on each write; trim() replaces it with a fresh sum.
  if ((bytes_ += sizeof h + p.bytes.size()) > bound_) trim(false);
#else
  (void)key, (void)e;
#endif
}

void PictureStore::trim(bool atStart) {
  std::lock_guard lock(mutex_);
  struct File {
    fs::path path;
    fs::file_time_type time;
    std::uintmax_t size;
  };
  std::vector<File> files;
  std::size_t total = 0;
  std::error_code ec;
  const auto now = fs::file_time_type::clock::now();
  for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
    // Errors of a single file go here, not into ec, which would end the whole loop: a file that
    // vanishes meanwhile is just skipped.
    std::error_code fec;
    if (!it->is_regular_file(fec)) continue;
    const fs::path& p = it->path();
    const auto time = it->last_write_time(fec);
    if (fec) continue;
    // A temporary file a stopped run left behind (one still being written
    // by another run is young).
    if (atStart && isTemporaryName(p)) {
      if (now - time > std::chrono::minutes(1)) fs::remove(p, fec);
      continue;
    }
    if (!isEntryName(p)) continue;
    const auto size = it->file_size(fec);
    if (fec) continue;
    files.push_back({p, time, size});
    total += size;
  }
  // Oldest first; find() renews an entry's time on each hit, so this is the order of last use.
  std::sort(files.begin(), files.end(), [](const File& a, const File& b) { return a.time < b.time; });
  std::size_t removed = 0, freed = 0;
  for (const File& f : files) {
    // With a bound of 32 MB and entries of 20, 10 and 5 MB, oldest first, the total of 35 drops to
    // 15 after one removal and the loop stops. A file that cannot be removed stays in the total,
    // and the next oldest is tried.
    if (total <= bound_) break;
    std::error_code rec;
    if (!fs::remove(f.path, rec)) continue;
    total -= f.size;
    freed += f.size;
    ++removed;
  }
  bytes_ = total;
  if (removed)
    messages_.push_back({false, "pictures: the store of rasterised pictures went past " + std::to_string(bound_ >> 20) +
                        " MB: removed the " + std::to_string(removed) + " least recently used (" +
                        std::to_string(freed >> 10) + " KB)"});
}

}  // namespace rt::render_detail
