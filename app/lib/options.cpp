/*
 * Turns the arguments after the program name into an Options struct, or into one line of error
 * text. parseOptions builds two tables over the same Options: switches as pointers to bool, and
 * valued options as setters that check a text and store it. It walks the arguments from left to
 * right, so a repeated option keeps its last value, and it stops at the first error. Options read
 * before an error stay filled in, so a caller has to check ok() first.
 */
#include "app/lib/options.h"

#include <charconv>
#include <cmath>
#include <functional>
#include <map>

#include "app/lib/usage_text.h"
#include "platform/math/parse_number.h"

#ifndef PAWCLINIC_VERSION
#define PAWCLINIC_VERSION "0.0.0"
#endif

namespace app {
namespace {

// Succeeds only when the whole text is a number that fits T: "12x" leaves a character over and
// fails. The sign test is needed because from_chars would take "-5" for a signed T. After a
// failure out may still have changed, as "12x" stores 12.
template <class T>
bool parseWhole(const std::string& s, T& out) {
  if (s.empty() || s[0] == '+' || s[0] == '-') return false;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size();
}

// Zero is allowed, while a sign, left-over characters, infinity and not-a-number are refused.
bool parseSeconds(const std::string& s, double& out) {
  if (s.empty() || s[0] == '+' || s[0] == '-') return false;
  auto [p, ec] = rt::fromChars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size() && std::isfinite(out);
}

// For "1280x720" the x is at index 4, which gives "1280" and "720". A second x, as in "1x2x3",
// fails because "2x3" is not wholly a number. w may already be stored when h turns out wrong.
bool parseWindow(const std::string& s, int& w, int& h) {
  const auto x = s.find('x');
  if (x == std::string::npos) return false;
  return parseWhole(s.substr(0, x), w) && parseWhole(s.substr(x + 1), h) && w >= 1 && h >= 1 &&
         w <= 16384 && h <= 16384;
}

}  // namespace

namespace {
// What the user typed, as it may appear in a one-line message: control
// bytes as '?' (no new line, no terminal escape), a long text cut short.
std::string shown(const std::string& s) {
  std::string out;
  for (char c : s.substr(0, 100)) {
    // Through the cast, bytes from 0x80 up count as large values, so UTF-8 letters stay; as a
    // signed char they would be negative and become '?'.
    const auto u = static_cast<unsigned char>(c);
    out += (u < 0x20 || u == 0x7f) ? '?' : c;
  }
  if (s.size() > 100) out += "...";
  return out;
}

using Setter = std::function<std::string(const std::string&)>;  // returns an error or ""

// The options that take no value, each with the switch it turns on.
std::map<std::string, bool*> flagsOf(Options& o) {
  // The pointers lead into o, so o has to outlive the map.
  return {
      {"--help", &o.help},           {"-h", &o.help},
      {"--version", &o.version},     {"--headless", &o.headless},
      {"--sandbox", &o.sandbox},     {"--fullscreen", &o.fullscreen},
      {"--list-pictures", &o.listPictures}, {"--list-sounds", &o.listSounds},
      {"--autoplay", &o.autoplay},
      {"--ad-inspector", &o.adInspector},   {"--real-ping", &o.realPing},
  };
}

// The options that take a value, each with what reads it into its field.
std::map<std::string, Setter> valuedOf(Options& o) {
  auto path = [](std::string& field) {
    return Setter([&field](const std::string& v) -> std::string {
      if (v.empty()) return "needs a path";
      field = v;
      return "";
    });
  };
  // The setters write through references into the caller's Options, so the map must not be used
  // once that is gone.
  return {
      {"--fps",
       [&](const std::string& v) -> std::string {
         int n = 0;
         if (!parseWhole(v, n) || n < 1 || n > 1000) return "'" + shown(v) + "' is not a whole number from 1 to 1000";
         o.fps = n;
         return "";
       }},
      {"--seed",
       [&](const std::string& v) -> std::string {
         std::uint64_t n = 0;
         if (!parseWhole(v, n)) return "'" + shown(v) + "' is not a whole number from 0 to 18446744073709551615";
         o.seed = n;
         return "";
       }},
      {"--motion-every",
       [&](const std::string& v) -> std::string {
         int n = 0;
         if (!parseWhole(v, n) || n < 1 || n > 1000000)
           return "'" + shown(v) + "' is not a whole number of frames from 1 to 1000000";
         o.motionEvery = n;
         return "";
       }},
      {"--max-seconds",
       [&](const std::string& v) -> std::string {
         double s = 0;
         if (!parseSeconds(v, s)) return "'" + shown(v) + "' is not a number of seconds (0 or more)";
         o.maxSeconds = s;
         return "";
       }},
      {"--window",
       [&](const std::string& v) -> std::string {
         if (!parseWindow(v, o.windowWidth, o.windowHeight))
           return "'" + shown(v) + "' is not a size like 1280x720";
         return "";
       }},
      {"--accelerated",
       [&](const std::string& v) -> std::string {
         if (v != "auto" && v != "on" && v != "off") return "'" + shown(v) + "' is not auto, on or off";
         o.accelerated = v;
         return "";
       }},
      {"--lang",
       [&](const std::string& v) -> std::string {
         // Checks only the form, 1 to 16 letters, digits and hyphens; whether the game has the
         // language is not looked up here.
         const bool code = !v.empty() && v.size() <= 16 && v.find_first_not_of(
             "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-") == std::string::npos;
         if (!code) return "'" + shown(v) + "' is not a language code like de or pt-BR";
         o.language = v;
         return "";
       }},
      {"--data-dir", path(o.dataDir)},
      {"--assets", path(o.assetsDir)},
      {"--script", path(o.script)},
      {"--state-out", path(o.stateOut)},
      {"--frame-stats", path(o.frameStats)},
  };
}
}  // namespace

ParsedOptions parseOptions(const std::vector<std::string>& args) {
  ParsedOptions out;
  Options& o = out.options;
  const std::map<std::string, bool*> flags = flagsOf(o);
  const std::map<std::string, Setter> valued = valuedOf(o);

  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    std::optional<std::string> inlineValue;
    // Only names with two dashes are split, at the first '=': "--data-dir=a=b" gives the value
    // "a=b", while "-h=1" stays whole and is unknown.
    if (name.rfind("--", 0) == 0) {
      if (auto eq = name.find('='); eq != std::string::npos) {
        inlineValue = name.substr(eq + 1);
        name = name.substr(0, eq);
      }
    }
    if (auto f = flags.find(name); f != flags.end()) {
      if (inlineValue) {
        out.error = shown(name) + ": takes no value";
        return out;
      }
      *f->second = true;
      continue;
    }
    auto v = valued.find(name);
    if (v == valued.end()) {
      out.error = name.rfind("-", 0) == 0 ? "unknown option '" + shown(name) + "'"
                                          : "unexpected argument '" + shown(name) + "'";
      return out;
    }
    std::string value;
    if (inlineValue) {
      value = *inlineValue;
    } else if (i + 1 < args.size()) {
      // Takes the next argument whatever it looks like, and ++i keeps the loop from reading it
      // again as an option: in "--fps --headless", "--headless" becomes the value and fails as a
      // number.
      value = args[++i];
    } else {
      out.error = name + ": needs a value";
      return out;
    }
    if (std::string err = v->second(value); !err.empty()) {
      out.error = name + ": " + err;
      return out;
    }
  }
  return out;
}

std::string versionText() { return std::string("pawclinic ") + PAWCLINIC_VERSION + "\n"; }

std::string helpText() { return kUsageText; }

}  // namespace app
