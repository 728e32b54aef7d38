// The game's words in every language it speaks: one table per language
// (assets/lang/<code>.json, docs/languages.md), the one chosen now, and
// the switch between them. Every text the player sees and every spoken
// line comes from the current table; names the game stores, log lines and
// analytics events stay English.
//
// A table holds the shown texts by key (with {name} placeholders the code
// fills in), the number words 0 to 99 (the gate's sum) and the spoken
// lines by name. English (en.json) is the reference: every other table has
// exactly its keys and lines, only placeholders it has, and 100 numbers.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/scene/world.h"

namespace rt {

// The code of the reference table, and the language when nothing else fits.
inline constexpr const char* kReferenceLanguage = "en";

struct VoiceSettings {
  std::string name;  // espeak-ng's voice ("de+f3")
  int speed = 140;   // words a minute
  int pitch = 50;    // 0 to 99
};

struct LanguageTable {
  std::string code;  // "de", "pt-BR": the file's stem
  std::string name;  // in the language itself ("Deutsch")
  std::string flag;  // the flag picture's name ("flag-de")
  VoiceSettings voice;
  std::map<std::string, std::string> texts;
  std::vector<std::string> numbers;  // 0 to 99
  std::map<std::string, std::string> lines;
};

// Reads a table from `text` (the file `file`, named in every problem) and,
// when `reference` is given, checks it against it: the same text keys and
// line names, no placeholder the reference's entry lacks, 100 numbers.
// Returns "" or one line naming the file, the key and what is wrong.
std::string readLanguageTable(const std::string& file, const std::string& text, LanguageTable& out,
                              const LanguageTable* reference = nullptr);

// The {name} placeholders of a text, in order of appearance.
std::vector<std::string> placeholdersOf(std::string_view text);

// The language a table of `available` codes offers for a list of
// preferred language tags, best first ("de-DE", "pt_BR.UTF-8", "fr"):
// the first tag whose code (exact, then its language part, then a table of
// that language: "pt" -> "pt-BR") has a table. "" when none fits.
std::string pickLanguage(const std::vector<std::string>& preferred, const std::vector<std::string>& available);

// The desktop's language tag from the locale variables as POSIX reads them
// (LC_ALL, then LC_MESSAGES, then LANG: the first that is set and not
// empty); "" for none, "C" and "POSIX".
std::string localeTag(const std::function<const char*(const char*)>& getenv);

// The desktop's language tags, best first: localeTag of the process's
// environment (none for C and POSIX). In the browser, emscripten fills
// LANG from the page's first preferred language.
std::vector<std::string> desktopLanguages();

// A component that shows words of the table: told when the language
// changes, whether or not its object is active (a switched-off text is
// right when it is switched on).
class LanguageListener {
 public:
  virtual ~LanguageListener() = default;
  virtual void languageChanged() = 0;
};

class Languages : public WorldSystem {
 public:
  explicit Languages(World& world) : world_(world) {}

  // Reads every <folder>/*.json, en.json first as the reference; English is
  // current afterwards. Returns "" or the first problem (one line naming
  // the file and the key); nothing is kept then.
  std::string loadFolder(const std::string& folder);
  // Adds a table already read (tests); the first one added is the
  // reference and the current one.
  void add(LanguageTable table);
  bool loaded() const { return !tables_.empty(); }

  // The current table's text for a key; the key itself (and one warning)
  // for a key no table has.
  const std::string& text(std::string_view key) const;
  using Args = std::vector<std::pair<std::string, std::string>>;
  // The text with each {name} replaced by its value; a placeholder without
  // a value stays as it is.
  std::string format(std::string_view key, const Args& args) const;
  // The number word (0 to 99) of the current table; digits beyond.
  std::string number(int n) const;
  // The current table's spoken line (its text), "" when there is none.
  const std::string& line(std::string_view name) const;
  bool hasKey(std::string_view key) const;

  const std::string& current() const;
  const LanguageTable* table(std::string_view code) const;
  // Every table, reference first, then by code.
  std::vector<const LanguageTable*> available() const;
  std::vector<std::string> codes() const;
  bool has(std::string_view code) const { return table(code) != nullptr; }
  // "de, en, es" for messages.
  std::string codeList() const;

  // Makes `code` current: every text on screen shows it at once and the
  // voice speaks it. False (nothing changes) for a code with no table.
  bool choose(const std::string& code);
  // Told after each change, with the new code, in the order added.
  int onChange(std::function<void(const std::string&)> fn);
  void removeListener(int id) { listeners_.erase(id); }

 private:
  void tellComponents();
  World& world_;
  std::vector<LanguageTable> tables_;
  std::size_t current_ = 0;
  std::map<int, std::function<void(const std::string&)>> listeners_;
  int nextListener_ = 1;
  mutable std::vector<std::string> warned_;
};

}  // namespace rt
