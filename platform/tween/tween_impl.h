// The tween service's state, shared by its requests (tween_system.cpp) and
// its frame passes (tween_step.cpp).
//
// Running tweens sit at one index in parallel arrays: the columns the
// frame's timing pass reads (elapsed and requested time, the first frame
// the tween advances in, a byte of state and the curve), what its write
// pass reads (Motion, 48 bytes), and what only requests and completions
// need (Asked: the arguments as asked, the object's record). An object's
// record (a node of a hash map, so its address is stable) holds the index
// of its tween of each kind. Requests, stops and destruction go through
// the record. Finished tweens are marked dead and squeezed out after the
// frame's passes; their completion calls run last, when the tween is
// already gone, so a completion may start a new tween of the same kind.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/tween/tween.h"

namespace rt {

namespace tween_detail {

enum class Op : std::uint8_t { ScaleTo, MoveTo, RotateTo, RotateBy, Shake, Punch };

// Flags of a request: which targets were given.
inline constexpr std::uint8_t kHasTarget = 1;  // scale-to with a target scale
inline constexpr std::uint8_t kHasX = 2;       // move-to with x
inline constexpr std::uint8_t kHasY = 4;       // move-to with y

// Bits of a tween's state.
inline constexpr std::uint8_t kPaused = 1;
inline constexpr std::uint8_t kDead = 2;
inline constexpr std::uint8_t kBackward = 4;  // second half of a ping-pong cycle
inline constexpr std::uint8_t kEnds = 8;      // LoopType::none
inline constexpr std::uint8_t kPingPong = 16;  // LoopType::pingPong (neither bit: loop)
inline constexpr std::uint8_t kPunches = 32;   // Op::Punch

// The curve a tween steps with, as an index of rt::detail::kEaseBatches: a
// value of rt::Ease read from data that names no curve runs linear.
inline std::uint8_t curveIndex(Ease e) {
  const auto i = static_cast<unsigned>(e);
  return static_cast<std::uint8_t>(i < kEaseCount ? i : static_cast<unsigned>(Ease::linear));
}

}  // namespace tween_detail

struct TweenSystem::Impl {
  using Op = tween_detail::Op;

  struct Record {
    Object* obj = nullptr;
    int slot[kTweenKindCount] = {-1, -1, -1, -1, -1};
    int used = 0;
  };

  // What the timing pass reads and writes, a column each.
  struct Timing {
    std::vector<double> elapsed;
    std::vector<double> time;  // the requested time; negative or NaN counts as 0
    // The first frame the tween advances in (the one after its request's),
    // as a double for the vector compare; infinite while paused or dead.
    std::vector<double> advanceFrom;
    std::vector<std::uint8_t> state;  // kPaused, kDead, kBackward, kEnds, kPingPong, kPunches
    std::vector<std::uint8_t> curve;  // curveIndex of the ease
    std::size_t size() const { return elapsed.size(); }
    void add();
    void moveTo(std::size_t from, std::size_t to);
    void resize(std::size_t n);
  };
  // What the write pass reads.
  struct Motion {
    Object* obj = nullptr;
    Vec3 request{};  // the target, turns or amount as asked (for dropping repeats)
    Vec3 from{};     // start value (for shake and punch: the local origin)
    Vec3 to{};       // end value
    Op op = Op::ScaleTo;
    std::uint8_t kind = 0;  // TweenKind
    std::uint8_t flags = 0;
  };
  // What only requests, stops and completions read.
  struct Asked {
    Record* rec = nullptr;
    TweenArgs args;
    ObjectId completeTarget = 0;
    std::uint64_t startFrame = 0;
  };

  struct Completion {
    ObjectId target;
    std::string method;
  };

  // Ancestors of a cached parent matrix, nearest first: a move through a
  // deeper parent computes the matrix each time instead.
  static constexpr int kMaxCachedDepth = 16;

  explicit Impl(World& w) : world(w) {}

  World& world;
  Timing timing;
  std::vector<Motion> motion;  // parallel to timing
  std::vector<Asked> asked;    // parallel to timing
  std::unordered_map<const Object*, Record> records;
  std::vector<Completion> completions;
  std::vector<Completion> firing;
  std::size_t alive = 0;
  std::size_t deadCount = 0;
  // No running tween without a loop has less than this many seconds left
  // (as of the last tween step or request): while a frame's time is
  // shorter, none can end in it and the frame start need not look.
  double soonestEnd = 0;
  // The last parent a move went through, with its world matrix and that
  // matrix's inverse: siblings moved in one pass share it. Forgotten at the
  // start of each pass and whenever a tween changes that parent or one of
  // its ancestors (listed in matrixChain, so the check reads no object).
  const Object* matrixOf = nullptr;
  const Object* matrixChain[kMaxCachedDepth] = {};
  int matrixChainLength = 0;
  Affine parentToWorld, worldToParent;

  // requests and stops (tween_system.cpp)
  bool sameRequest(int i, Op op, std::uint8_t flags, Vec3 request, const TweenArgs& args) const;
  Motion* request(Object& obj, TweenKind kind, Op op, std::uint8_t flags, Vec3 req, const TweenArgs& args);
  void kill(std::size_t i);
  void hold(std::size_t i, bool paused);
  int find(const Object& obj, TweenKind kind) const;
  // Calls fn with the index of every tween of the object (and of its
  // subtree). fn may end the tween: ending marks it dead and never moves
  // the vectors.
  template <class Fn>
  void forEachOn(Object& obj, bool includeChildren, Fn&& fn);

  // the frame (tween_step.cpp)
  void landEnding();
  void step();

 private:
  struct Chunk;
  void timeChunk(std::size_t begin, Chunk& c);
  void lookAtChunk(std::size_t begin, Chunk& c, double& soonest);
  bool advanceAlone(std::size_t i, double elapsed, float& t);
  void curveChunk(std::size_t begin, Chunk& c);
  void writeChunk(std::size_t begin, const Chunk& c);
  [[gnu::always_inline]] inline void apply(const Motion& m, float k);
  void finish(std::size_t i);
  void forgetMatrixIfChanged(const Object* o) {
    for (int j = 0; j < matrixChainLength; ++j)
      if (matrixChain[j] == o) {
        matrixOf = nullptr;
        matrixChainLength = 0;
        return;
      }
  }
  void useParentMatrix(const Object& parent);
  [[gnu::always_inline]] static inline void moveWith(Object& o, Vec3 local, const Motion& m, float k,
                                                     const Affine& toWorld, const Affine& toParent);
  void fireCompletions();
  void compact();
};

template <class Fn>
void TweenSystem::Impl::forEachOn(Object& obj, bool includeChildren, Fn&& fn) {
  if (auto it = records.find(&obj); it != records.end()) {
    int slots[kTweenKindCount];
    std::copy(std::begin(it->second.slot), std::end(it->second.slot), slots);
    for (int i : slots)
      if (i >= 0) fn(static_cast<std::size_t>(i));
  }
  if (!includeChildren) return;
  for (std::size_t i = 0; i < obj.childCount(); ++i) forEachOn(*obj.child(i), true, fn);
}

}  // namespace rt
