// Small value types shared by every platform module: vectors, colours and a
// 2D affine transform. World units are reference pixels, y points up.
#pragma once

#include <cmath>

namespace rt {

// Equality is exact on each component, with no tolerance for rounding.
struct Vec2 {
  float x = 0, y = 0;
  constexpr Vec2() = default;
  constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
  constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
  constexpr bool operator==(const Vec2&) const = default;
};

struct Vec3 {
  float x = 0, y = 0, z = 0;
  constexpr Vec3() = default;
  constexpr Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
  constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
  constexpr bool operator==(const Vec3&) const = default;
  constexpr Vec2 xy() const { return {x, y}; }
};

struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  constexpr bool operator==(const Color&) const = default;
};

// Row-major 2x3 affine matrix: [a b tx; c d ty].
struct Affine {
  float a = 1, b = 0, tx = 0;
  float c = 0, d = 1, ty = 0;

  static Affine translate(Vec2 t) { return {1, 0, t.x, 0, 1, t.y}; }
  // Positive angles turn counter-clockwise with y up: 90 degrees takes (1, 0) to about (0, 1).
  static Affine rotateDeg(float deg) {
    const float r = deg * 3.14159265358979f / 180.f;
    const float cs = std::cos(r), sn = std::sin(r);
    return {cs, -sn, 0, sn, cs, 0};
  }
  static Affine scale(Vec2 s) { return {s.x, 0, 0, 0, s.y, 0}; }

  // The right-hand operand acts first: translate({10, 0}) * scale({2, 2}) takes (1, 0) to (12, 0),
  // while the swapped order gives (22, 0).
  Affine operator*(const Affine& o) const {
    return {a * o.a + b * o.c, a * o.b + b * o.d, a * o.tx + b * o.ty + tx,
            c * o.a + d * o.c, c * o.b + d * o.d, c * o.tx + d * o.ty + ty};
  }
  Vec2 apply(Vec2 p) const { return {a * p.x + b * p.y + tx, c * p.x + d * p.y + ty}; }
  // Leaves out the translation, for directions and offsets rather than positions.
  Vec2 applyVector(Vec2 v) const { return {a * v.x + b * v.y, c * v.x + d * v.y}; }
  float det() const { return a * d - b * c; }
  Affine inverse() const {
    const float k = det();
    // Avoids dividing by a determinant near zero; the result then maps every point to (-tx, -ty).
    // Scaling both axes by 1e-7 gives about 1e-14 and lands here.
    if (std::fabs(k) < 1e-12f) return {0, 0, -tx, 0, 0, -ty};
    const float ia = d / k, ib = -b / k, ic = -c / k, id = a / k;
    // The translation is undone through the inverted linear part: scale 2 with tx 10 gives ia 0.5
    // and offset -5, so 14 goes back to 2.
    return {ia, ib, -(ia * tx + ib * ty), ic, id, -(ic * tx + id * ty)};
  }
};

}  // namespace rt
