// The language tables the game ships (assets/lang/*.json) and the font the
// game draws with, for the tests that check every text against them.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/lib/asset_paths.h"

namespace game_test {

struct LanguageTable {
  std::string code;  // the file's stem: en, de, pt-BR ...
  std::string file;
  nlohmann::json json;
  const nlohmann::json& texts() const { return json.at("texts"); }
};

// Every table under `folder`, by code; a file that is not JSON fails the
// test that asked, naming it.
inline std::vector<LanguageTable> languageTables(const std::string& folder) {
  std::vector<LanguageTable> tables;
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    if (e.path().extension() != ".json") continue;
    std::ifstream in(e.path());
    std::stringstream text;
    text << in.rdbuf();
    LanguageTable t{e.path().stem().string(), e.path().string(), {}};
    try {
      t.json = nlohmann::json::parse(text.str());
    } catch (const std::exception& ex) {
      ADD_FAILURE() << t.file << ": not JSON: " << ex.what();
      continue;
    }
    tables.push_back(std::move(t));
  }
  std::sort(tables.begin(), tables.end(), [](const auto& a, const auto& b) { return a.code < b.code; });
  return tables;
}

inline std::vector<LanguageTable> shippedLanguages() {
  return languageTables(std::string(TEST_SOURCE_DIR) + "/assets/lang");
}

// The font file the game loads, found the way the game finds it: the hand
// written assets first, then what the build copies.
inline std::string gameFont() {
  return app::findFont({std::string(TEST_SOURCE_DIR) + "/assets", std::string(TEST_BUILD_DIR) + "/assets"});
}

// `text` with every "{name}" of `values` filled in.
inline std::string filled(std::string text, const std::map<std::string, std::string>& values) {
  for (const auto& [name, value] : values) {
    const std::string mark = "{" + name + "}";
    for (std::size_t at; (at = text.find(mark)) != std::string::npos;) text.replace(at, mark.size(), value);
  }
  return text;
}

}  // namespace game_test
