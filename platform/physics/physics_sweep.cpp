// The contacts looked for along the path a body that sweeps its path was moved by between two steps.
#include <algorithm>
#include <cmath>

#include "platform/physics/physics_impl.h"

namespace rt {

using namespace phys;

// Finds the colliders a fast body passed over within one step and queues a Begin and an End report
// for each. For every body marked as swept, the path from its old pose to its new one goes through
// metAlong, which tests poses in between, and then reportMet, which drops pairs seenThisStep
// already knows. That check reads the pending queue, so this has to run before the step's reports
// are delivered.
void Physics::Impl::sweepPaths() {
  for (auto& [id, rec] : bodies) {
    if (!rec.swept) continue;
    rec.swept = false;
    const Pose from = rec.sweptFrom, to = rec.pose;
    const float dx = to.position.x - from.position.x, dy = to.position.y - from.position.y;
    const float dist = std::hypot(dx, dy);
    // Wrapped into -pi to pi so the box turns the short way: from 3 to -3 radians is +0.28, not
    // -6.
    float dAngle = to.angle - from.angle;
    while (dAngle > b2_pi) dAngle -= 2 * b2_pi;
    while (dAngle < -b2_pi) dAngle += 2 * b2_pi;
    for (auto& f : rec.fixtures) {
      const float half = std::min(f->box.half.x, f->box.half.y);
      if (half <= 0 || dist <= half) continue;
      // Poses lie a quarter of the box's smaller side apart: with half 20 and a path of 100, n is
      // 10, so nine poses are tried. The cap of 64 bounds the work on a very long path.
      const int n = std::min(64, static_cast<int>(std::ceil(dist / (0.5f * half))));
      b2Fixture* mine = f->fixture;
      reportMet(mine, metAlong(rec, mine, from, dx, dy, dAngle, n));
    }
  }
}

std::vector<std::pair<b2Fixture*, Vec2>> Physics::Impl::metAlong(const BodyRec& rec, b2Fixture* mine,
                                                                 const Pose& from, float dx, float dy,
                                                                 float dAngle, int n) {
  std::vector<std::pair<b2Fixture*, Vec2>> met;
  for (int i = 1; i < n; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(n);
    const float angle = from.angle + dAngle * t;
    const Vec2 at{from.position.x + dx * t, from.position.y + dy * t};
    const b2Transform xf(toB2(at), b2Rot(angle));
    b2AABB box;
    mine->GetShape()->ComputeAABB(&box, xf, 0);
    struct Finder : b2QueryCallback {
      std::vector<b2Fixture*> found;
      const b2Body* self = nullptr;
      bool ReportFixture(b2Fixture* g) override {
        if (g->GetBody() != self) found.push_back(g);
        return true;
      }
    } finder;
    finder.self = rec.body;
    b2.QueryAABB(&finder, box);
    for (b2Fixture* g : finder.found) {
      if (std::any_of(met.begin(), met.end(), [&](auto& m) { return m.first == g; })) continue;
      // The query only compares bounding boxes, so the shapes themselves are tested here, the
      // other one where it stands now.
      if (!b2TestOverlap(mine->GetShape(), 0, g->GetShape(), 0, xf, g->GetBody()->GetTransform()))
        continue;
      const b2Vec2 c = b2Mul(xf, static_cast<const b2PolygonShape*>(mine->GetShape())->m_centroid);
      met.emplace_back(g, fromB2(c));
    }
  }
  return met;
}

void Physics::Impl::reportMet(b2Fixture* mine, const std::vector<std::pair<b2Fixture*, Vec2>>& met) {
  for (auto& [g, point] : met) {
    // The Begin queued below counts as seen too, so two sweeping bodies that cross are reported
    // once, not once from each side.
    if (!recOf(g) || seenThisStep(mine, g)) continue;
    const FixtureRec* a = recOf(mine);
    const FixtureRec* b = recOf(g);
    Report begin{Kind::Begin, a->object, b->object, a->collider, b->collider, {}};
    ContactPoint p;
    p.point = point;
    const Vec2 towards = fromB2(g->GetBody()->GetWorldPoint(
                             static_cast<const b2PolygonShape*>(g->GetShape())->m_centroid)) - point;
    const float len = std::hypot(towards.x, towards.y);
    // Unit vector from the box to the other collider's centre: (30, 40) gives (0.6, 0.8).
    // Coinciding centres have no direction, so up is used.
    p.normal = len > 0 ? Vec2{towards.x / len, towards.y / len} : Vec2{0, 1};
    begin.points.push_back(p);
    pending.push_back(begin);
    pending.push_back({Kind::End, a->object, b->object, a->collider, b->collider, {}});
  }
}

bool Physics::Impl::seenThisStep(b2Fixture* a, b2Fixture* b) const {
  for (b2ContactEdge* e = a->GetBody()->GetContactList(); e; e = e->next) {
    const b2Contact* c = e->contact;
    const bool pair = (c->GetFixtureA() == a && c->GetFixtureB() == b) ||
                      (c->GetFixtureA() == b && c->GetFixtureB() == a);
    // Box2D also lists contacts whose bounding boxes merely come near, hence the touching test.
    if (pair && c->IsTouching()) return true;
  }
  // Contacts that ended have left the list above, but their reports are still pending. Either
  // order of the two colliders matches. Both fixtures need a record here.
  const std::uint64_t ca = recOf(a)->collider, cb = recOf(b)->collider;
  return std::any_of(pending.begin(), pending.end(), [&](const Report& r) {
    return (r.colliderA == ca && r.colliderB == cb) || (r.colliderA == cb && r.colliderB == ca);
  });
}

}  // namespace rt
