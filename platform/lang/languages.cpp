/*
 * Holds the language tables, answers lookups from the current one and spreads the word when it
 * changes. loadFolder() or add() fills tables_, whose first entry is the reference, and current_
 * is an index into it. text(), format(), number() and line() read the table at that index, so a
 * switch in choose() takes effect at the next lookup. choose() then tells the components in the
 * world and after them the registered listeners. The free functions turn locale settings into a
 * code that choose() can take.
 */
#include "platform/lang/languages.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>

#include "platform/store/store.h"

namespace rt {

namespace {

std::string lower(std::string s) {
  // tolower is undefined for negative values, which a plain char can hold for UTF-8 bytes, hence
  // the cast.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// "pt_BR.UTF-8@euro" -> "pt-br"; "" for C and POSIX.
std::string normalTag(std::string tag) {
  // The suffix goes first, so that "C.UTF-8" becomes "c" and is caught below as no language.
  tag = tag.substr(0, tag.find_first_of(".@"));
  std::replace(tag.begin(), tag.end(), '_', '-');
  tag = lower(tag);
  if (tag == "c" || tag == "posix") return {};
  return tag;
}

std::string languagePart(const std::string& tag) { return tag.substr(0, tag.find('-')); }

}  // namespace

// All three passes run for one tag before the next tag is tried, so a loose fit for an earlier
// preference beats an exact fit for a later one. With "pt_PT", "en" preferred and "en", "pt-BR"
// available, "pt-pt" and "pt" match nothing, then the language part finds "pt-BR". The code comes
// back spelled as in `available`, which is what choose() compares with.
std::string pickLanguage(const std::vector<std::string>& preferred, const std::vector<std::string>& available) {
  for (const std::string& raw : preferred) {
    const std::string tag = normalTag(raw);
    if (tag.empty()) continue;
    for (const std::string& code : available)
      if (lower(code) == tag) return code;
    const std::string language = languagePart(tag);
    for (const std::string& code : available)
      if (lower(code) == language) return code;
    for (const std::string& code : available)
      if (languagePart(lower(code)) == language) return code;
  }
  return {};
}

std::string localeTag(const std::function<const char*(const char*)>& getenv) {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = getenv(name);
    if (!v || !*v) continue;
    // The first variable that is set decides, even when it means no language: LC_ALL=C with
    // LANG=de_DE gives "". Otherwise the raw value is returned, and pickLanguage() normalizes it.
    return normalTag(v).empty() ? std::string() : std::string(v);
  }
  return {};
}

std::vector<std::string> desktopLanguages() {
  const std::string tag = localeTag([](const char* name) { return std::getenv(name); });
  if (tag.empty()) return {};
  return {tag};
}

// ------------------------------------------------------------ Languages

std::string Languages::loadFolder(const std::string& folder) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const std::string refFile = folder + "/" + kReferenceLanguage + ".json";
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(folder, ec))
    if (entry.path().extension() == ".json" && entry.path().string() != refFile)
      files.push_back(entry.path().string());
  if (ec) return folder + ": the language tables cannot be read (" + ec.message() + ")";
  // Directory order is unspecified; sorting makes the table order and the first problem reported
  // the same on every run.
  std::sort(files.begin(), files.end());
  // The reference is put in front without checking that it exists, so its absence surfaces as
  // Missing in the loop below.
  files.insert(files.begin(), refFile);
  // Tables gather in a local list, so an early return leaves the loaded ones and the current
  // choice untouched.
  std::vector<LanguageTable> read;
  for (const std::string& file : files) {
    std::string text, error;
    if (const ReadResult r = readFile(file, text, &error); r != ReadResult::Ok)
      return file + ": " + (r == ReadResult::Missing ? "missing (every language is checked against it)" : error);
    LanguageTable t;
    // The first file read has nothing to be checked against; the later ones are checked against
    // it.
    if (std::string problem = readLanguageTable(file, text, t, read.empty() ? nullptr : &read.front());
        !problem.empty())
      return problem;
    read.push_back(std::move(t));
  }
  tables_ = std::move(read);
  // The old index may not fit the new tables. Listeners are not told of this reset.
  current_ = 0;
  return {};
}

// Growing the list can move the tables, so pointers from table() or available() must not be kept
// across this call.
void Languages::add(LanguageTable table) { tables_.push_back(std::move(table)); }

const std::string& Languages::text(std::string_view key) const {
  if (!tables_.empty()) {
    // Only the current table is searched, with no fallback to the reference; loadFolder() has
    // checked that the keys agree.
    const auto& texts = tables_[current_].texts;
    if (auto it = texts.find(std::string(key)); it != texts.end()) return it->second;
  }
  // Without tables (a test's small assets folder) keys show as they are.
  if (std::find(warned_.begin(), warned_.end(), key) == warned_.end()) {
    // warned_ both remembers which keys were reported and owns the string returned for them, since
    // `key` is only a view of the caller's text.
    warned_.emplace_back(key);
    if (loaded()) world_.log().warning("language: no text for the key '" + std::string(key) + "'; the key shows instead");
  }
  return *std::find(warned_.begin(), warned_.end(), key);
}

bool Languages::hasKey(std::string_view key) const {
  return !tables_.empty() && tables_.front().texts.count(std::string(key)) != 0;
}

// One pass over the pattern, so braces inside a value are not expanded again. For "Hi {name}!" the
// brace at 3 closes at 8, the value is appended and the scan goes on at 9. An unknown or unclosed
// placeholder is copied character by character.
std::string Languages::format(std::string_view key, const Args& args) const {
  const std::string& pattern = text(key);
  std::string out;
  out.reserve(pattern.size() + 16);
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '{') {
      const std::size_t end = pattern.find('}', i + 1);
      if (end != std::string::npos) {
        const std::string_view name(pattern.data() + i + 1, end - i - 1);
        const auto arg = std::find_if(args.begin(), args.end(), [&](const auto& a) { return a.first == name; });
        if (arg != args.end()) {
          out += arg->second;
          i = end;
          continue;
        }
      }
    }
    out += pattern[i];
  }
  return out;
}

std::string Languages::number(int n) const {
  // -5 and 100 come out as digits. Within the range the table must hold all 100 words, as the
  // index is not checked again.
  if (n < 0 || n > 99 || tables_.empty()) return std::to_string(n);
  return tables_[current_].numbers[static_cast<std::size_t>(n)];
}

const std::string& Languages::line(std::string_view name) const {
  // Static, so that the returned reference outlives the call.
  static const std::string kNone;
  if (tables_.empty()) return kNone;
  const auto& lines = tables_[current_].lines;
  auto it = lines.find(std::string(name));
  return it == lines.end() ? kNone : it->second;
}

const std::string& Languages::current() const {
  static const std::string kReference = kReferenceLanguage;
  return tables_.empty() ? kReference : tables_[current_].code;
}

const LanguageTable* Languages::table(std::string_view code) const {
  for (const auto& t : tables_)
    if (t.code == code) return &t;
  return nullptr;
}

std::vector<const LanguageTable*> Languages::available() const {
  std::vector<const LanguageTable*> out;
  for (const auto& t : tables_) out.push_back(&t);
  // Sorting starts after the reference to keep it first; the size test also keeps begin() + 1
  // valid for an empty list.
  if (out.size() > 1) std::sort(out.begin() + 1, out.end(), [](auto* a, auto* b) { return a->code < b->code; });
  return out;
}

std::vector<std::string> Languages::codes() const {
  std::vector<std::string> out;
  for (const LanguageTable* t : available()) out.push_back(t->code);
  return out;
}

std::string Languages::codeList() const {
  std::vector<std::string> all = codes();
  // Sorted again because codes() puts the reference first, while here it takes its alphabetical
  // place.
  std::sort(all.begin(), all.end());
  std::string out;
  for (const std::string& c : all) out += (out.empty() ? "" : ", ") + c;
  return out;
}

bool Languages::choose(const std::string& code) {
  for (std::size_t i = 0; i < tables_.size(); ++i) {
    if (tables_[i].code != code) continue;
    const bool changed = i != current_;
    // Set before anyone is told, so that components and listeners already read the new table when
    // called. Choosing the current language again succeeds without telling anyone.
    current_ = i;
    if (!changed) return true;
    world_.log().info("language: " + code + " (" + tables_[i].name + ")");
    tellComponents();
    // Copied: a listener may add or remove listeners.
    const auto listeners = listeners_;
    for (const auto& [id, fn] : listeners) fn(code);
    return true;
  }
  return false;
}

int Languages::onChange(std::function<void(const std::string&)> fn) {
  // Ids only grow and the map walks them in ascending order, which is what makes listeners run in
  // the order added.
  listeners_[nextListener_] = std::move(fn);
  return nextListener_++;
}

// Every component that shows words, switched off or not, is told; found
// first and told after the walk, as a listener may change the tree.
void Languages::tellComponents() {
  // Ids are kept instead of pointers: a component removed by an earlier listener is simply not
  // found in the second loop.
  std::vector<std::uint64_t> ids;
  world_.forEachObject([&](Object& o) {
    if (o.isDying()) return;
    for (const auto& c : o.components())
      if (dynamic_cast<LanguageListener*>(c.get())) ids.push_back(c->id());
  });
  for (std::uint64_t id : ids)
    if (Component* c = world_.findComponentById(id))
      if (auto* l = dynamic_cast<LanguageListener*>(c)) l->languageChanged();
}

}  // namespace rt
