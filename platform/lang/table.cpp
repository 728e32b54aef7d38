// Reading one language table and checking it against the reference.
#include <algorithm>
#include <cctype>

#include <nlohmann/json.hpp>

#include "platform/json/json_read.h"
#include "platform/lang/languages.h"

namespace rt {

// Turns the JSON text of a language table into a LanguageTable and, when a reference table is
// given, holds the two against each other. readLanguageTable drives it: the text is parsed,
// unknown top-level keys are refused, a Reader fills the parts one by one, the language code is
// matched with the file name, and compareWith runs last. An empty string means success; otherwise
// the result describes the first problem found, and the output table may be only partly filled.
// placeholdersOf serves compareWith, which needs it for both the reference entry and the one being
// checked.
std::vector<std::string> placeholdersOf(std::string_view text) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '{') continue;
    const std::size_t end = text.find('}', i + 1);
    // With no '}' after this point no later '{' can be closed either, so the scan ends.
    if (end == std::string_view::npos) break;
    const std::string_view name = text.substr(i + 1, end - i - 1);
    const bool word = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
      return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
    });
    // Only letters, digits and '_' make a placeholder. On any other content the scan goes on from
    // the next character rather than past the '}', so "{a {b}" skips the name "a {b" and still
    // finds "b".
    if (word) {
      out.emplace_back(name);
      i = end;
    }
  }
  return out;
}

namespace {

using Json = nlohmann::json;

// Checks and copies the parts of one document. The methods return false at their first problem,
// which lets the caller chain them with &&, and `problem` then holds the message. It keeps
// references to file and text, so both must outlive it.
struct Reader {
  const std::string& file;
  const std::string& text;
  std::string problem;

  bool fail(const std::vector<std::string>& at, const std::string& what) {
    // The first problem wins; a later one never overwrites it.
    if (problem.empty()) problem = jsonFieldProblem(file, text, at, what);
    return false;
  }
  bool word(const Json& doc, const char* key, std::string& out) {
    // The order matters: operator[] on a const Json needs the key to exist, and get<std::string>
    // throws on a value that is not a string.
    if (!doc.contains(key) || !doc[key].is_string() || doc[key].get<std::string>().empty())
      return fail({key}, "must be a text that is not empty");
    out = doc[key].get<std::string>();
    return true;
  }
  bool voice(const Json& doc, VoiceSettings& out) {
    if (!doc.contains("voice") || !doc["voice"].is_object())
      return fail({"voice"}, "must be an object of name, speed and pitch");
    const Json& v = doc["voice"];
    if (!v.contains("name") || !v["name"].is_string() || v["name"].get<std::string>().empty())
      return fail({"voice", "name"}, "must be the name of an espeak-ng voice");
    out.name = v["name"].get<std::string>();
    // A missing field becomes the same empty optional as a value jsonIntegerIn does not accept, so
    // one test covers both.
    const auto speed = v.contains("speed") ? jsonIntegerIn<int>(v["speed"], 80, 450) : std::nullopt;
    if (!speed) return fail({"voice", "speed"}, "must be a whole number of words a minute from 80 to 450");
    const auto pitch = v.contains("pitch") ? jsonIntegerIn<int>(v["pitch"], 0, 99) : std::nullopt;
    if (!pitch) return fail({"voice", "pitch"}, "must be a whole number from 0 to 99");
    out.speed = *speed;
    out.pitch = *pitch;
    return true;
  }
  bool words(const Json& doc, const char* key, std::map<std::string, std::string>& out) {
    if (!doc.contains(key) || !doc[key].is_object() || doc[key].empty())
      return fail({key}, "must be an object of key: text");
    for (auto it = doc[key].begin(); it != doc[key].end(); ++it) {
      if (!it.value().is_string() || it.value().get<std::string>().empty())
        return fail({key, it.key()}, "must be a text that is not empty");
      out[it.key()] = it.value().get<std::string>();
    }
    return true;
  }
  bool numbers(const Json& doc, std::vector<std::string>& out) {
    // The list is used by position, entry 0 for zero up to entry 99, so the exact size is checked
    // before any index is read. The actual size is added to the message only when there is a list
    // to count.
    if (!doc.contains("numbers") || !doc["numbers"].is_array() || doc["numbers"].size() != 100)
      return fail({"numbers"}, "must be a list of exactly 100 number words, zero to ninety-nine" +
                                   std::string(doc.contains("numbers") && doc["numbers"].is_array()
                                                   ? " (it has " + std::to_string(doc["numbers"].size()) + ")"
                                                   : ""));
    for (std::size_t i = 0; i < 100; ++i) {
      const Json& n = doc["numbers"][i];
      if (!n.is_string() || n.get<std::string>().empty())
        return fail({"numbers", std::to_string(i)}, "must be the word for " + std::to_string(i));
      out.push_back(n.get<std::string>());
    }
    return true;
  }
};

std::string stemOf(const std::string& file) {
  std::string name = file.substr(file.find_last_of('/') + 1);
  // A name that is nothing but ".json" stays whole, since the size must exceed 5. "lang/en.json"
  // gives "en"; without a '/' the npos + 1 above wraps to 0 and the whole name is taken.
  if (name.size() > 5 && name.compare(name.size() - 5, 5, ".json") == 0) name.resize(name.size() - 5);
  return name;
}

// The same keys as the reference, and no placeholder its entry lacks.
std::string compareWith(const std::string& file, const std::string& text, const LanguageTable& t,
                        const LanguageTable& ref) {
  const std::string refFile = ref.code + ".json";
  for (const auto& [group, mine, theirs] :
       {std::tuple{"texts", &t.texts, &ref.texts}, std::tuple{"lines", &t.lines, &ref.lines}}) {
    for (const auto& [key, value] : *theirs)
      if (!mine->count(key))
        return jsonFieldProblem(file, text, {group, key}, "is missing (" + refFile + " has it)");
    for (const auto& [key, value] : *mine) {
      if (!theirs->count(key))
        return jsonFieldProblem(file, text, {group, key}, "is not a key of " + refFile);
      // The key is known to be in the reference by now, so at() cannot throw. The check runs one
      // way: an entry may leave out or repeat a placeholder of the reference, but not bring in a
      // new one.
      const std::vector<std::string> known = placeholdersOf(theirs->at(key));
      for (const std::string& p : placeholdersOf(value))
        if (std::find(known.begin(), known.end(), p) == known.end())
          return jsonFieldProblem(file, text, {group, key},
                                  "has the placeholder {" + p + "}, which " + refFile + "'s entry does not");
    }
  }
  return {};
}

}  // namespace

std::string readLanguageTable(const std::string& file, const std::string& text, LanguageTable& out,
                              const LanguageTable* reference) {
  // The number words are appended, so a table passed in twice would otherwise end up with 200 of
  // them.
  out = LanguageTable{};
  const JsonRead read = readJson(text);
  if (!read.ok()) return file + ": " + read.problem;
  const Json& doc = read.value;
  if (!doc.is_object()) return file + ": expected a JSON object (a language table, docs/languages.md)";
  Reader r{file, text, {}};
  // Unknown keys are looked for before the required ones, so a misspelt "txts" is reported as such
  // and not as a missing "texts".
  for (auto it = doc.begin(); it != doc.end(); ++it) {
    static const char* const kKeys[] = {"language", "name", "flag", "voice", "texts", "numbers", "lines"};
    if (std::find_if(std::begin(kKeys), std::end(kKeys), [&](const char* k) { return it.key() == k; }) ==
        std::end(kKeys))
      return jsonFieldProblem(file, text, {it.key()}, "is not a part of a language table");
  }
  // && stops at the first part that fails, so this order decides which problem is reported and
  // which fields of `out` are already filled.
  const bool ok = r.word(doc, "language", out.code) && r.word(doc, "name", out.name) &&
                  r.word(doc, "flag", out.flag) && r.voice(doc, out.voice) && r.words(doc, "texts", out.texts) &&
                  r.numbers(doc, out.numbers) && r.words(doc, "lines", out.lines);
  if (!ok) return r.problem;
  // A file "de.json" must hold the language "de"; the code is known to be non-empty here.
  if (const std::string stem = stemOf(file); out.code != stem)
    return jsonFieldProblem(file, text, {"language"}, "is \"" + out.code + "\" but the file is " + stem + ".json");
  if (reference) return compareWith(file, text, out, *reference);
  return {};
}

}  // namespace rt
