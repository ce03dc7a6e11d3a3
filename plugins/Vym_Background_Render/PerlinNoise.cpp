/*
 * Gradient noise on a 256-cell lattice. InitPerlinTables draws random gradients and shuffles a
 * permutation, then copies both past entry 256 so that sums of two indices need no wrapping.
 * PerlinNoise3 hashes the eight corners of the cell around a point and dots each corner's gradient
 * with the offset to that corner. It then blends the eight results with a smooth curve along x, y
 * and z. The tables are shared by every caller.
 */
#include "PerlinNoise.h"

#include <cmath>

#include "win/crt.h"

namespace {

constexpr int kB = 256;
constexpr int kMask = kB - 1;
// The offset makes truncation act like floor for inputs above −4096. For example, v = −0.25 gives
// t = 4095.75, so b0 = 4095 & 255 = 255 and r0 = 0.75.
constexpr float kOffset = 4096.0f;
// There are 514 entries, because a hashed index plus a lattice index can reach 255 + 255 = 510.
constexpr int kTable = kB + kB + 2;

int g_permutation[kTable];
float g_gradient1[kTable];
float g_gradient2[kTable][2];
float g_gradient3[kTable][3];

// rand() % 512 − 256 lies in −256..255, so each component lies in [−1, 0.996].
float RandomComponent() { return static_cast<float>(win::rand() % (kB + kB) - kB) / static_cast<float>(kB); }

template <int N>
void Normalise(float (&v)[N]) {
  float length = 0.0f;
  for (float c : v) length += c * c;
  length = std::sqrt(length);
  if (length == 0.0f) return;  // all components drew 0: the gradient stays flat
  for (float& c : v) c /= length;
}

// The curve is 3t² − 2t³, whose slope is zero at 0 and 1, so neighbouring cells join without
// creases.
float SCurve(float t) { return t * t * (3.0f - 2.0f * t); }
float Lerp(float t, float a, float b) { return a + t * (b - a); }

struct Axis {
  int b0, b1;
  float r0, r1;
};

Axis Setup(float v) {
  const float t = v + kOffset;
  const int whole = static_cast<int>(t);
  Axis a;
  a.b0 = whole & kMask;
  a.b1 = (a.b0 + 1) & kMask;
  a.r0 = t - static_cast<float>(whole);
  a.r1 = a.r0 - 1.0f;
  return a;
}

float At3(const float* q, float rx, float ry, float rz) { return rx * q[0] + ry * q[1] + rz * q[2]; }

}  // namespace

void InitPerlinTables() {
  int i = 0;
  for (; i < kB; ++i) {
    g_permutation[i] = i;
    g_gradient1[i] = RandomComponent();
    for (float& c : g_gradient2[i]) c = RandomComponent();
    Normalise(g_gradient2[i]);
    for (float& c : g_gradient3[i]) c = RandomComponent();
    Normalise(g_gradient3[i]);
  }
  // Entries 255 down to 1 are each swapped with an entry drawn from the whole table.
  while (--i) {
    const int j = win::rand() % kB;
    const int k = g_permutation[i];
    g_permutation[i] = g_permutation[j];
    g_permutation[j] = k;
  }
  // Copying kB + 2 entries fills indices 256..513, which mirror entries 0..257.
  for (i = 0; i < kB + 2; ++i) {
    g_permutation[kB + i] = g_permutation[i];
    g_gradient1[kB + i] = g_gradient1[i];
    for (int j = 0; j < 2; ++j) g_gradient2[kB + i][j] = g_gradient2[i][j];
    for (int j = 0; j < 3; ++j) g_gradient3[kB + i][j] = g_gradient3[i][j];
  }
}

float PerlinNoise3(float x, float y, float z) {
  const Axis ax = Setup(x), ay = Setup(y), az = Setup(z);
  const int i = g_permutation[ax.b0];
  const int j = g_permutation[ax.b1];
  // Each corner's index hashes x first, then adds the y lattice index and hashes again. The z
  // index is added at the gradient lookup.
  const int b00 = g_permutation[i + ay.b0];
  const int b10 = g_permutation[j + ay.b0];
  const int b01 = g_permutation[i + ay.b1];
  const int b11 = g_permutation[j + ay.b1];
  const float t = SCurve(ax.r0);
  const float sy = SCurve(ay.r0);
  const float sz = SCurve(az.r0);

  float u = At3(g_gradient3[b00 + az.b0], ax.r0, ay.r0, az.r0);
  float v = At3(g_gradient3[b10 + az.b0], ax.r1, ay.r0, az.r0);
  float a = Lerp(t, u, v);
  u = At3(g_gradient3[b01 + az.b0], ax.r0, ay.r1, az.r0);
  v = At3(g_gradient3[b11 + az.b0], ax.r1, ay.r1, az.r0);
  float b = Lerp(t, u, v);
  // c blends the four corners of the lower z plane, first along x and then along y. d below does
  // the same for the upper plane.
  const float c = Lerp(sy, a, b);

  u = At3(g_gradient3[b00 + az.b1], ax.r0, ay.r0, az.r1);
  v = At3(g_gradient3[b10 + az.b1], ax.r1, ay.r0, az.r1);
  a = Lerp(t, u, v);
  u = At3(g_gradient3[b01 + az.b1], ax.r0, ay.r1, az.r1);
  v = At3(g_gradient3[b11 + az.b1], ax.r1, ay.r1, az.r1);
  b = Lerp(t, u, v);
  const float d = Lerp(sy, a, b);

  return Lerp(sz, c, d);
}
