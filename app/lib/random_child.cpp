/*
 * Writes a scenario script of random gestures from a seed, adding up the game time it will take.
 * Each round picks a point and a kind of gesture, writes its commands and ends in a pause with the
 * pointer released. The same seed and settings give the same script, and one added draw changes
 * all that follows it.
 */
#include "app/lib/random_child.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "platform/scene/world.h"

namespace app {

const char* const kGateAtConsent = "until gate showing within 5\n";
// The last line has to end in a newline, because gateTryScript puts the child's first command
// straight after it.
const char* const kGateAtMenu =
    "set-pref PolicyLink 1\n"
    "until view == MainView within 10\n"
    "until playButton.on within 3\n"
    "wait 0.7\n"
    "tap privacyButton\n"
    "until gate showing within 1\n";

namespace {

// Frames of one scenario step at the headless default of 60 a second.
constexpr double kFrame = 1.0 / 60;

std::string num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.0f", v);
  return buf;
}

std::string secs(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  return buf;
}

}  // namespace

std::string randomChildScript(const RandomChild& child) {
  rt::Random random(child.seed);
  std::ostringstream out;
  double t = 0;
  // One pixel inside the edge, so the points pass ScenarioRunner::onScreen when the camera shows
  // this size.
  const float w = child.halfWidth - 1, h = child.halfHeight - 1;
  // The braces fix the order of the draws, x before y, which a call with parentheses would leave
  // open.
  auto point = [&] { return std::pair{random.rangef(-w, w), random.rangef(-h, h)}; };
  // The time is checked between gestures, so the last one may run past child.seconds.
  while (t < child.seconds) {
    const auto [fx, fy] = point();
    const float x = std::round(fx), y = std::round(fy);
    const int kind = random.range(0, 100);
    if (kind < 40) {  // a tap
      out << "tap-at " << num(x) << " " << num(y) << "\n";
      t += 2 * kFrame;
    } else if (kind < 75) {  // a press held still for a while, often longer than the gate's ring
      const double hold = random.rangef(0.3f, 6.f);
      out << "press-at " << num(x) << " " << num(y) << "\nwait " << secs(hold) << "\nrelease\n";
      t += 2 * kFrame + hold;
    } else {  // a scribble: a press and a few strokes
      out << "press-at " << num(x) << " " << num(y) << "\n";
      float px = x, py = y;
      const int strokes = random.range(1, 5);
      for (int i = 0; i < strokes; ++i) {
        const float nx = std::clamp(px + random.rangef(-400, 400), -w, w);
        const float ny = std::clamp(py + random.rangef(-300, 300), -h, h);
        const int steps = random.range(3, 20);
        const float dx = std::round(nx - px), dy = std::round(ny - py);
        out << "move-by " << num(dx) << " " << num(dy) << " steps " << steps << "\n";
        // Adds the rounded step written to the script, so px stays where the runner's pointer will
        // be: from 900, a draw of +300 is clamped to 959 and written as 59.
        px += dx;
        py += dy;
        t += steps * kFrame;
      }
      out << "release\n";
      t += 2 * kFrame;
    }
    const double pause = random.rangef(0.05f, 1.2f);
    out << "wait " << secs(pause) << "\n";
    t += pause;
  }
  return out.str();
}

std::string gateTryScript(const RandomChild& child, const std::string& opening) {
  return opening + randomChildScript(child);
}

}  // namespace app
