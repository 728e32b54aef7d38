// The game in a window, next to the bare SDL program in a window
// (bare_sdl_window), in one run: from starting the process to its first
// whole frame on screen, its peak memory then, and its peak memory over a
// windowed autoplay of a few seconds. Rounds alternate the programs; a
// first round is not counted (it fills the page cache and the game's
// picture store). The game runs twice a round: with SDL's dummy sound
// device (it holds its sound clips as with a real one) and with none. The
// bare program runs twice a round too: with the renderer
// SDL picks for a window (on a machine without a GPU, GL drawn on the
// processor), and with SDL's software renderer and no GL at all.
//
// It needs a display: an X server of its own (Xvfb, when installed, on a
// display it picks, listening on no network), else the one in DISPLAY;
// with neither it says so and ends with exit code 0.
//
//   build/bench/window_bench [--rounds N] [--seconds S]
//
// The game counts its first frame when it logs "first whole frame on
// screen" (the splash drawn with every picture at its size); the bare
// program when it prints "first frame" after its first present.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// One start of a program: to its first frame, and its peaks.
struct Run {
  double firstFrameMs = 0;
  double peakAtFirstFrameMb = 0;
  double peakMb = 0;
  std::string note;  // what the program said of itself (its renderer)
};

struct Child {
  pid_t pid = -1;
  int out = -1;  // its output, when asked for
};

// Starts argv with the environment changed by `set` (an empty value
// removes the variable); its output to a pipe when `pipeOut`.
Child spawn(const std::vector<std::string>& argv, const std::map<std::string, std::string>& set, bool pipeOut) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    if (!set.count(entry.substr(0, entry.find('=')))) env.push_back(entry);
  }
  for (const auto& [key, value] : set)
    if (!value.empty()) env.push_back(key + "=" + value);
  std::vector<char*> args, envp;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  int fds[2] = {-1, -1};
  if (pipeOut && pipe(fds) == 0) {
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
  }
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  Child c;
  if (posix_spawnp(&c.pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0) c.pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  if (fds[1] >= 0) close(fds[1]);
  c.out = fds[0];
  return c;
}

double peakSoFarMb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
  return 0;
}

// Waits for the child to end; its peak resident memory in MB, or nullopt
// when it failed.
std::optional<double> reap(pid_t pid, int* code) {
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return std::nullopt;
  *code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return usage.ru_maxrss / 1024.0;
}

// An X server of our own: Xvfb picks a free display and names it.
struct OwnDisplay {
  pid_t pid = -1;
  std::string name;
  ~OwnDisplay() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }
  bool start() {
    int fds[2];
    if (pipe(fds) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const std::string fd = std::to_string(fds[1]);
    std::vector<std::string> argv = {"Xvfb", "-displayfd", fd, "-nolisten", "tcp", "-screen", "0", "1920x1080x24"};
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    const bool spawned = posix_spawnp(&pid, "Xvfb", &actions, nullptr, args.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (!spawned) {
      pid = -1;
      close(fds[0]);
      return false;
    }
    pollfd p{fds[0], POLLIN, 0};
    char buf[32] = {};
    const bool named = poll(&p, 1, 10000) > 0 && read(fds[0], buf, sizeof buf - 1) > 0;
    close(fds[0]);
    if (!named) return false;
    name = ":" + std::string(buf, std::strcspn(buf, "\n"));
    return true;
  }
};

// Whether the file holds `text`.
bool fileHolds(const fs::path& file, const std::string& text) {
  std::ifstream in(file);
  std::stringstream s;
  s << in.rdbuf();
  return s.str().find(text) != std::string::npos;
}

constexpr int kTimeoutMs = 30000;

std::optional<Run> runBare(const std::string& display, bool software, double seconds) {
  const std::string program = BENCH_BUILD_DIR "/bench/bare_sdl_window";
  // SDL's software renderer on the window's plain surface: without the
  // second variable, SDL 2.26 still opens GL to ask whether the surface
  // should be a texture of an accelerated renderer.
  std::map<std::string, std::string> env = {{"DISPLAY", display},
                                            {"SDL_VIDEODRIVER", "x11"},
                                            {"SDL_RENDER_DRIVER", software ? "software" : ""},
                                            {"SDL_FRAMEBUFFER_ACCELERATION", software ? "0" : ""}};
  const auto start = Clock::now();
  Child c = spawn({program, std::to_string(seconds)}, env, true);
  if (c.pid < 0) return std::nullopt;
  Run run;
  std::string said;
  pollfd p{c.out, POLLIN, 0};
  while (said.find('\n') == std::string::npos && poll(&p, 1, kTimeoutMs) > 0) {
    char buf[256];
    const ssize_t n = read(c.out, buf, sizeof buf);
    if (n <= 0) break;
    said.append(buf, static_cast<std::size_t>(n));
  }
  run.firstFrameMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  run.peakAtFirstFrameMb = peakSoFarMb(c.pid);
  run.note = said.substr(0, said.find('\n'));
  close(c.out);
  int code = 0;
  const auto peak = reap(c.pid, &code);
  if (!peak || code != 0 || run.note.rfind("first frame", 0) != 0) {
    std::fprintf(stderr, "window_bench: %s ended with code %d, having said '%s'\n", program.c_str(), code,
                 run.note.c_str());
    return std::nullopt;
  }
  run.peakMb = *peak;
  return run;
}

// `sound`: SDL's dummy sound device, which takes every clip as a player's
// does; else a driver that does not exist, so that the game runs silent
// (a machine without sound).
std::optional<Run> runGame(const std::string& display, double seconds, bool sound) {
  const std::string program = BENCH_BUILD_DIR "/pawclinic";
  const fs::path data = BENCH_BUILD_DIR "/window-bench-data";
  std::error_code ec;
  fs::create_directories(data, ec);
  // One game per data folder: the log is this run's once the old one is gone.
  fs::remove(data / "pawclinic.log", ec);
  const int watch = inotify_init1(IN_CLOEXEC);
  inotify_add_watch(watch, data.c_str(), IN_CREATE | IN_MODIFY);
  std::map<std::string, std::string> env = {
      {"DISPLAY", display}, {"SDL_VIDEODRIVER", "x11"}, {"SDL_AUDIODRIVER", sound ? "dummy" : "no-sound-device"}};
  const auto start = Clock::now();
  Child c = spawn({program, "--data-dir", data.string(), "--autoplay", "--max-seconds", std::to_string(seconds)}, env,
                  false);
  if (c.pid < 0) return std::nullopt;
  Run run;
  bool seen = false;
  pollfd p{watch, POLLIN, 0};
  while (!seen && poll(&p, 1, kTimeoutMs) > 0) {
    char buf[4096];
    if (read(watch, buf, sizeof buf) <= 0) break;
    seen = fileHolds(data / "pawclinic.log", "first whole frame on screen");
  }
  run.firstFrameMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  run.peakAtFirstFrameMb = peakSoFarMb(c.pid);
  close(watch);
  if (!seen) kill(c.pid, SIGTERM);
  int code = 0;
  const auto peak = reap(c.pid, &code);
  if (!seen || !peak || code != 0) {
    std::fprintf(stderr, "window_bench: %s ended with code %d%s (its log: %s)\n", program.c_str(), code,
                 seen ? "" : " before its first whole frame", (data / "pawclinic.log").c_str());
    return std::nullopt;
  }
  run.peakMb = *peak;
  std::ifstream log(data / "pawclinic.log");
  for (std::string line; std::getline(log, line);)
    if (line.find("accelerated renderer") != std::string::npos) {
      run.note = line.substr(line.find(": ") + 2);
      break;
    }
  return run;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  if (v.empty()) return 0;
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

void report(const char* name, const std::vector<Run>& runs) {
  std::vector<double> first, peakFirst, peak;
  for (const Run& r : runs) {
    first.push_back(r.firstFrameMs);
    peakFirst.push_back(r.peakAtFirstFrameMb);
    peak.push_back(r.peakMb);
  }
  auto range = [](const std::vector<double>& v) {
    char s[64];
    std::snprintf(s, sizeof s, "%.1f (%.1f-%.1f)", median(v), *std::min_element(v.begin(), v.end()),
                  *std::max_element(v.begin(), v.end()));
    return std::string(s);
  };
  std::printf("%-30s %-24s %-22s %-22s\n", name, range(first).c_str(), range(peakFirst).c_str(), range(peak).c_str());
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 5;
  double seconds = 10;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--rounds") == 0) rounds = std::max(1, std::atoi(argv[i + 1]));
    else if (std::strcmp(argv[i], "--seconds") == 0) seconds = std::max(0.5, std::atof(argv[i + 1]));
  }
  OwnDisplay own;
  std::string display;
  if (own.start()) {
    display = own.name;
  } else if (const char* d = std::getenv("DISPLAY"); d && *d) {
    display = d;
  } else {
    std::printf("window_bench: skipped: no display (install xvfb, or set DISPLAY)\n");
    return 0;
  }
  std::printf("window_bench: display %s%s, %d rounds, the game's autoplay %.0f s\n", display.c_str(),
              own.pid > 0 ? " (Xvfb of its own)" : "", rounds, seconds);
  std::vector<Run> bare, bareSoftware, game, silentGame;
  std::vector<double> ratio, ratioSoftware;
  std::string bareNote, bareSoftwareNote, gameNote;
  for (int round = 0; round <= rounds; ++round) {
    const auto b = runBare(display, false, 1.0);
    const auto g = runGame(display, seconds, true);
    const auto s = runBare(display, true, 1.0);
    const auto q = runGame(display, seconds, false);
    if (!b || !g || !s || !q) {
      std::fprintf(stderr, "window_bench: round %d failed (%s did not show a first frame or ended badly)\n", round,
                   !b   ? "the bare program"
                   : !g ? "the game"
                   : !s ? "the bare program on SDL's software renderer"
                        : "the game without a sound device");
      return 1;
    }
    if (round == 0) continue;  // the warm-up
    bare.push_back(*b);
    game.push_back(*g);
    bareSoftware.push_back(*s);
    silentGame.push_back(*q);
    ratio.push_back(g->firstFrameMs / b->firstFrameMs);
    ratioSoftware.push_back(g->firstFrameMs / s->firstFrameMs);
    bareNote = b->note;
    bareSoftwareNote = s->note;
    gameNote = g->note;
  }
  std::printf("\n%-30s %-24s %-22s %-22s\n", "median (min-max)", "start to first frame ms", "peak then MB",
              "peak over the run MB");
  report("bare SDL, SDL's choice", bare);
  report("bare SDL, software renderer", bareSoftware);
  report("game", game);
  report("game, no sound device", silentGame);
  std::printf("\ngame / bare start, paired by round: %.2fx (SDL's choice), %.2fx (software renderer)\n",
              median(ratio), median(ratioSoftware));
  std::printf("bare SDL, SDL's choice: %s\nbare SDL, software: %s\ngame: %s\n", bareNote.c_str(),
              bareSoftwareNote.c_str(), gameNote.c_str());
  return 0;
}
