// Shared by the fuzz targets: a private scratch folder (on a memory file
// system when there is one, so that saving costs no disk syncs) and whole
// file writes.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fuzz {

inline const std::string& scratchFolder() {
  static const std::string folder = [] {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path base = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::string tmpl = (base / "pawclinic-fuzz-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) std::abort();
    // Removed when the fuzzer ends normally (a crash leaves it for a look).
    static const std::string keep = tmpl;
    std::atexit([] {
      std::error_code e;
      std::filesystem::remove_all(keep, e);
    });
    return tmpl;
  }();
  return folder;
}

// Empties the scratch folder, leaving the folder itself.
inline void clearScratch() {
  std::error_code ec;
  for (auto& e : std::filesystem::directory_iterator(scratchFolder(), ec)) std::filesystem::remove_all(e.path(), ec);
}

inline void putFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  if (!out) std::abort();
}

// Fails the run (libFuzzer reports the input) when a property does not hold.
inline void require(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "fuzz property failed: %s\n", what);
  std::abort();
}

}  // namespace fuzz
