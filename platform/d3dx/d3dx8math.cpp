/*
 * D3DX 8's vector, matrix, quaternion and colour helpers. Matrices follow the row-vector
 * convention: a point is multiplied as v * M, and translation sits in row four (_41 to _43). Each
 * function writes through pOut and returns it, so calls can be chained. Functions that copy their
 * inputs first (Multiply, Transpose, Inverse, Vec4Transform, QuaternionMultiply) allow pOut to be
 * the same object as an input. Matrix inversion and the determinant share one set of
 * double-precision 2x2 minors.
 */
#include "d3dx/d3dx8math.h"

#include <algorithm>
#include <cmath>

// ---- D3DXMATRIX members ----

D3DXMATRIX::D3DXMATRIX(const FLOAT* f) {
  // Reads 16 floats in row-major order, starting at _11, and relies on _11 to _44 lying
  // contiguously in the same storage as m. f must point at 16 floats.
  for (int i = 0; i < 16; ++i) (&_11)[i] = f[i];
}

// The three braces initialise the D3DMATRIX base, its union, and the struct of named fields, in
// that order.
D3DXMATRIX::D3DXMATRIX(FLOAT f11, FLOAT f12, FLOAT f13, FLOAT f14, FLOAT f21, FLOAT f22, FLOAT f23, FLOAT f24,
                       FLOAT f31, FLOAT f32, FLOAT f33, FLOAT f34, FLOAT f41, FLOAT f42, FLOAT f43, FLOAT f44)
    : D3DMATRIX{{{f11, f12, f13, f14, f21, f22, f23, f24, f31, f32, f33, f34, f41, f42, f43, f44}}} {}

// Right-multiplies, so this becomes this * mat. This is safe in place because D3DXMatrixMultiply
// copies its operands before writing.
D3DXMATRIX& D3DXMATRIX::operator*=(const D3DXMATRIX& mat) {
  D3DXMatrixMultiply(this, this, &mat);
  return *this;
}

D3DXMATRIX& D3DXMATRIX::operator+=(const D3DXMATRIX& mat) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) m[r][c] += mat.m[r][c];
  return *this;
}

D3DXMATRIX& D3DXMATRIX::operator-=(const D3DXMATRIX& mat) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) m[r][c] -= mat.m[r][c];
  return *this;
}

D3DXMATRIX& D3DXMATRIX::operator*=(FLOAT f) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) m[r][c] *= f;
  return *this;
}

D3DXMATRIX D3DXMATRIX::operator*(const D3DXMATRIX& mat) const {
  D3DXMATRIX out;
  D3DXMatrixMultiply(&out, this, &mat);
  return out;
}

// Exact float comparison, entry by entry. -0 equals +0, and a matrix holding NaN never equals
// anything, not even itself.
bool D3DXMATRIX::operator==(const D3DXMATRIX& mat) const {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      if (m[r][c] != mat.m[r][c]) return false;
  return true;
}

// ---- D3DXQUATERNION and D3DXCOLOR members ----

D3DXQUATERNION& D3DXQUATERNION::operator*=(const D3DXQUATERNION& q) {
  D3DXQuaternionMultiply(this, this, &q);
  return *this;
}

// Unpacks ARGB bytes to 0..1. For example, 0x80FF0000 gives a = 128/255 (about 0.502), r = 1, g =
// 0 and b = 0.
D3DXCOLOR::D3DXCOLOR(DWORD argb) {
  constexpr FLOAT k = 1.0f / 255.0f;
  r = k * static_cast<FLOAT>((argb >> 16) & 0xff);
  g = k * static_cast<FLOAT>((argb >> 8) & 0xff);
  b = k * static_cast<FLOAT>(argb & 0xff);
  a = k * static_cast<FLOAT>((argb >> 24) & 0xff);
}

namespace {

// Clamps to 0..1 and rounds to nearest. For example, 0.5 gives 0.5*255 + 0.5 = 128.
DWORD ChannelByte(FLOAT f) {
  if (!(f > 0.0f)) return 0;  // also NaN
  if (f >= 1.0f) return 0xff;
  return static_cast<DWORD>(f * 255.0f + 0.5f);
}

}  // namespace

// Packs in the same A, R, G, B order the DWORD constructor reads. Each byte n survives the round
// trip, because n/255*255 + 0.5 truncates back to n.
D3DXCOLOR::operator DWORD() const {
  return (ChannelByte(a) << 24) | (ChannelByte(r) << 16) | (ChannelByte(g) << 8) | ChannelByte(b);
}

// ---- 2D vectors ----

FLOAT D3DXVec2Length(const D3DXVECTOR2* pV) { return std::sqrt(D3DXVec2LengthSq(pV)); }
FLOAT D3DXVec2LengthSq(const D3DXVECTOR2* pV) { return pV->x * pV->x + pV->y * pV->y; }
FLOAT D3DXVec2Dot(const D3DXVECTOR2* pV1, const D3DXVECTOR2* pV2) { return pV1->x * pV2->x + pV1->y * pV2->y; }
// The z part of the 3D cross product of the two vectors. (1,0) and (0,1) give 1, and swapping them
// gives -1.
FLOAT D3DXVec2CCW(const D3DXVECTOR2* pV1, const D3DXVECTOR2* pV2) { return pV1->x * pV2->y - pV1->y * pV2->x; }

D3DXVECTOR2* D3DXVec2Add(D3DXVECTOR2* pOut, const D3DXVECTOR2* pV1, const D3DXVECTOR2* pV2) {
  *pOut = *pV1 + *pV2;
  return pOut;
}

D3DXVECTOR2* D3DXVec2Subtract(D3DXVECTOR2* pOut, const D3DXVECTOR2* pV1, const D3DXVECTOR2* pV2) {
  *pOut = *pV1 - *pV2;
  return pOut;
}

D3DXVECTOR2* D3DXVec2Minimize(D3DXVECTOR2* pOut, const D3DXVECTOR2* pV1, const D3DXVECTOR2* pV2) {
  *pOut = {std::min(pV1->x, pV2->x), std::min(pV1->y, pV2->y)};
  return pOut;
}

D3DXVECTOR2* D3DXVec2Maximize(D3DXVECTOR2* pOut, const D3DXVECTOR2* pV1, const D3DXVECTOR2* pV2) {
  *pOut = {std::max(pV1->x, pV2->x), std::max(pV1->y, pV2->y)};
  return pOut;
}

D3DXVECTOR2* D3DXVec2Scale(D3DXVECTOR2* pOut, const D3DXVECTOR2* pV, FLOAT s) {
  *pOut = *pV * s;
  return pOut;
}

D3DXVECTOR2* D3DXVec2Lerp(D3DXVECTOR2* pOut, const D3DXVECTOR2* pV1, const D3DXVECTOR2* pV2, FLOAT s) {
  *pOut = {pV1->x + s * (pV2->x - pV1->x), pV1->y + s * (pV2->y - pV1->y)};
  return pOut;
}

// A zero-length input gives (0,0) instead of dividing by zero.
D3DXVECTOR2* D3DXVec2Normalize(D3DXVECTOR2* pOut, const D3DXVECTOR2* pV) {
  FLOAT len = D3DXVec2Length(pV);
  *pOut = len > 0.0f ? *pV / len : D3DXVECTOR2(0.0f, 0.0f);
  return pOut;
}

// w = 1 makes the vector a point, so row four's translation is applied.
D3DXVECTOR4* D3DXVec2Transform(D3DXVECTOR4* pOut, const D3DXVECTOR2* pV, const D3DXMATRIX* pM) {
  D3DXVECTOR4 v(pV->x, pV->y, 0.0f, 1.0f);
  return D3DXVec4Transform(pOut, &v, pM);
}

// Divides by the transformed w. With an affine matrix, w stays 1 and the divide changes nothing.
D3DXVECTOR2* D3DXVec2TransformCoord(D3DXVECTOR2* pOut, const D3DXVECTOR2* pV, const D3DXMATRIX* pM) {
  D3DXVECTOR4 t;
  D3DXVec2Transform(&t, pV, pM);
  *pOut = {t.x / t.w, t.y / t.w};
  return pOut;
}

// Only the upper 2x2 block is used, so translation is ignored, which suits directions.
D3DXVECTOR2* D3DXVec2TransformNormal(D3DXVECTOR2* pOut, const D3DXVECTOR2* pV, const D3DXMATRIX* pM) {
  const FLOAT x = pV->x, y = pV->y;
  *pOut = {x * pM->_11 + y * pM->_21, x * pM->_12 + y * pM->_22};
  return pOut;
}

// ---- 3D vectors ----

FLOAT D3DXVec3Length(const D3DXVECTOR3* pV) { return std::sqrt(D3DXVec3LengthSq(pV)); }
FLOAT D3DXVec3LengthSq(const D3DXVECTOR3* pV) { return D3DXVec3Dot(pV, pV); }

FLOAT D3DXVec3Dot(const D3DXVECTOR3* pV1, const D3DXVECTOR3* pV2) {
  return pV1->x * pV2->x + pV1->y * pV2->y + pV1->z * pV2->z;
}

// For example, (1,0,0) x (0,1,0) = (0,0,1).
D3DXVECTOR3* D3DXVec3Cross(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV1, const D3DXVECTOR3* pV2) {
  *pOut = {pV1->y * pV2->z - pV1->z * pV2->y, pV1->z * pV2->x - pV1->x * pV2->z,
           pV1->x * pV2->y - pV1->y * pV2->x};
  return pOut;
}

D3DXVECTOR3* D3DXVec3Add(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV1, const D3DXVECTOR3* pV2) {
  *pOut = *pV1 + *pV2;
  return pOut;
}

D3DXVECTOR3* D3DXVec3Subtract(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV1, const D3DXVECTOR3* pV2) {
  *pOut = *pV1 - *pV2;
  return pOut;
}

D3DXVECTOR3* D3DXVec3Minimize(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV1, const D3DXVECTOR3* pV2) {
  *pOut = {std::min(pV1->x, pV2->x), std::min(pV1->y, pV2->y), std::min(pV1->z, pV2->z)};
  return pOut;
}

D3DXVECTOR3* D3DXVec3Maximize(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV1, const D3DXVECTOR3* pV2) {
  *pOut = {std::max(pV1->x, pV2->x), std::max(pV1->y, pV2->y), std::max(pV1->z, pV2->z)};
  return pOut;
}

D3DXVECTOR3* D3DXVec3Scale(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV, FLOAT s) {
  *pOut = *pV * s;
  return pOut;
}

D3DXVECTOR3* D3DXVec3Lerp(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV1, const D3DXVECTOR3* pV2, FLOAT s) {
  *pOut = {pV1->x + s * (pV2->x - pV1->x), pV1->y + s * (pV2->y - pV1->y), pV1->z + s * (pV2->z - pV1->z)};
  return pOut;
}

D3DXVECTOR3* D3DXVec3Normalize(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV) {
  FLOAT len = D3DXVec3Length(pV);
  *pOut = len > 0.0f ? *pV / len : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
  return pOut;
}

D3DXVECTOR4* D3DXVec3Transform(D3DXVECTOR4* pOut, const D3DXVECTOR3* pV, const D3DXMATRIX* pM) {
  D3DXVECTOR4 v(pV->x, pV->y, pV->z, 1.0f);
  return D3DXVec4Transform(pOut, &v, pM);
}

D3DXVECTOR3* D3DXVec3TransformCoord(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV, const D3DXMATRIX* pM) {
  D3DXVECTOR4 t;
  D3DXVec3Transform(&t, pV, pM);
  *pOut = {t.x / t.w, t.y / t.w, t.z / t.w};
  return pOut;
}

// Uses the upper 3x3 block alone, leaving out row four's translation.
D3DXVECTOR3* D3DXVec3TransformNormal(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV, const D3DXMATRIX* pM) {
  const FLOAT x = pV->x, y = pV->y, z = pV->z;
  *pOut = {x * pM->_11 + y * pM->_21 + z * pM->_31, x * pM->_12 + y * pM->_22 + z * pM->_32,
           x * pM->_13 + y * pM->_23 + z * pM->_33};
  return pOut;
}

// ---- 4D vectors ----

FLOAT D3DXVec4Length(const D3DXVECTOR4* pV) { return std::sqrt(D3DXVec4LengthSq(pV)); }
FLOAT D3DXVec4LengthSq(const D3DXVECTOR4* pV) { return D3DXVec4Dot(pV, pV); }

FLOAT D3DXVec4Dot(const D3DXVECTOR4* pV1, const D3DXVECTOR4* pV2) {
  return pV1->x * pV2->x + pV1->y * pV2->y + pV1->z * pV2->z + pV1->w * pV2->w;
}

D3DXVECTOR4* D3DXVec4Add(D3DXVECTOR4* pOut, const D3DXVECTOR4* pV1, const D3DXVECTOR4* pV2) {
  *pOut = *pV1 + *pV2;
  return pOut;
}

D3DXVECTOR4* D3DXVec4Subtract(D3DXVECTOR4* pOut, const D3DXVECTOR4* pV1, const D3DXVECTOR4* pV2) {
  *pOut = *pV1 - *pV2;
  return pOut;
}

D3DXVECTOR4* D3DXVec4Minimize(D3DXVECTOR4* pOut, const D3DXVECTOR4* pV1, const D3DXVECTOR4* pV2) {
  *pOut = {std::min(pV1->x, pV2->x), std::min(pV1->y, pV2->y), std::min(pV1->z, pV2->z),
           std::min(pV1->w, pV2->w)};
  return pOut;
}

D3DXVECTOR4* D3DXVec4Maximize(D3DXVECTOR4* pOut, const D3DXVECTOR4* pV1, const D3DXVECTOR4* pV2) {
  *pOut = {std::max(pV1->x, pV2->x), std::max(pV1->y, pV2->y), std::max(pV1->z, pV2->z),
           std::max(pV1->w, pV2->w)};
  return pOut;
}

D3DXVECTOR4* D3DXVec4Scale(D3DXVECTOR4* pOut, const D3DXVECTOR4* pV, FLOAT s) {
  *pOut = *pV * s;
  return pOut;
}

D3DXVECTOR4* D3DXVec4Lerp(D3DXVECTOR4* pOut, const D3DXVECTOR4* pV1, const D3DXVECTOR4* pV2, FLOAT s) {
  *pOut = *pV1 + (*pV2 - *pV1) * s;
  return pOut;
}

D3DXVECTOR4* D3DXVec4Normalize(D3DXVECTOR4* pOut, const D3DXVECTOR4* pV) {
  FLOAT len = D3DXVec4Length(pV);
  *pOut = len > 0.0f ? *pV / len : D3DXVECTOR4(0.0f, 0.0f, 0.0f, 0.0f);
  return pOut;
}

// Computes out[c] = sum over i of v[i] * m[i][c]. For example, (1,2,3,1) with row four set to
// (10,0,0) gives (11,2,3,1). The input is copied first, so pOut may equal pV.
D3DXVECTOR4* D3DXVec4Transform(D3DXVECTOR4* pOut, const D3DXVECTOR4* pV, const D3DXMATRIX* pM) {
  const D3DXVECTOR4 v = *pV;
  FLOAT r[4];
  for (int c = 0; c < 4; ++c) r[c] = v.x * pM->m[0][c] + v.y * pM->m[1][c] + v.z * pM->m[2][c] + v.w * pM->m[3][c];
  *pOut = D3DXVECTOR4(r);
  return pOut;
}

// ---- matrices ----

D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* pOut) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) pOut->m[r][c] = r == c ? 1.0f : 0.0f;
  return pOut;
}

// Exact comparison, so a matrix computed to within rounding of the identity returns FALSE.
BOOL D3DXMatrixIsIdentity(const D3DXMATRIX* pM) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      if (pM->m[r][c] != (r == c ? 1.0f : 0.0f)) return FALSE;
  return TRUE;
}

namespace {

// Cofactor expansion in double: the 2×2 minors of the upper and lower row pairs.
struct Minors {
  // s holds the 2x2 minors of rows 0 and 1, and c those of rows 2 and 3, each over the same column
  // pairs in mirrored order.
  double s[6];
  double c[6];
  explicit Minors(const D3DMATRIX& a) {
    const auto& m = a.m;
    s[0] = double(m[0][0]) * m[1][1] - double(m[1][0]) * m[0][1];
    s[1] = double(m[0][0]) * m[1][2] - double(m[1][0]) * m[0][2];
    s[2] = double(m[0][0]) * m[1][3] - double(m[1][0]) * m[0][3];
    s[3] = double(m[0][1]) * m[1][2] - double(m[1][1]) * m[0][2];
    s[4] = double(m[0][1]) * m[1][3] - double(m[1][1]) * m[0][3];
    s[5] = double(m[0][2]) * m[1][3] - double(m[1][2]) * m[0][3];
    c[5] = double(m[2][2]) * m[3][3] - double(m[3][2]) * m[2][3];
    c[4] = double(m[2][1]) * m[3][3] - double(m[3][1]) * m[2][3];
    c[3] = double(m[2][1]) * m[3][2] - double(m[3][1]) * m[2][2];
    c[2] = double(m[2][0]) * m[3][3] - double(m[3][0]) * m[2][3];
    c[1] = double(m[2][0]) * m[3][2] - double(m[3][0]) * m[2][2];
    c[0] = double(m[2][0]) * m[3][1] - double(m[3][0]) * m[2][1];
  }
  // Laplace expansion across the two row pairs. For the identity, only s[0] and c[5] are 1, so the
  // result is 1.
  double Determinant() const {
    return s[0] * c[5] - s[1] * c[4] + s[2] * c[3] + s[3] * c[2] - s[4] * c[1] + s[5] * c[0];
  }
};

}  // namespace

FLOAT D3DXMatrixDeterminant(const D3DXMATRIX* pM) { return static_cast<FLOAT>(Minors(*pM).Determinant()); }

// Copies the input first, so an in-place transpose does not read entries it has already
// overwritten.
D3DXMATRIX* D3DXMatrixTranspose(D3DXMATRIX* pOut, const D3DXMATRIX* pM) {
  const D3DXMATRIX a = *pM;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) pOut->m[r][c] = a.m[c][r];
  return pOut;
}

// Entry (r, c) is row r of the first matrix dotted with column c of the second. In the row-vector
// convention, the result applies pM1 first and then pM2.
D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* pOut, const D3DXMATRIX* pM1, const D3DXMATRIX* pM2) {
  const D3DXMATRIX a = *pM1;
  const D3DXMATRIX b = *pM2;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      pOut->m[r][c] = a.m[r][0] * b.m[0][c] + a.m[r][1] * b.m[1][c] + a.m[r][2] * b.m[2][c] + a.m[r][3] * b.m[3][c];
  return pOut;
}

// Gives the transpose of pM1 * pM2, computed in place in pOut.
D3DXMATRIX* D3DXMatrixMultiplyTranspose(D3DXMATRIX* pOut, const D3DXMATRIX* pM1, const D3DXMATRIX* pM2) {
  D3DXMatrixMultiply(pOut, pM1, pM2);
  return D3DXMatrixTranspose(pOut, pOut);
}

// Builds the adjugate from the shared minors and scales it by 1/det. For example, scaling by 2 has
// det 8 and inverts to scaling by 0.5.
D3DXMATRIX* D3DXMatrixInverse(D3DXMATRIX* pOut, FLOAT* pDeterminant, const D3DXMATRIX* pM) {
  const D3DXMATRIX a = *pM;
  const Minors k(a);
  const double det = k.Determinant();
  if (pDeterminant) *pDeterminant = static_cast<FLOAT>(det);
  // *pDeterminant is written before this test, so callers see the determinant even for a singular
  // matrix; on this path pOut is left untouched and null is returned.
  if (det == 0.0 || !std::isfinite(det)) return nullptr;
  const double inv = 1.0 / det;
  const auto& m = a.m;
  const double* s = k.s;
  const double* c = k.c;
  double r[4][4];
  // Each entry of r is a cofactor already transposed into place, rebuilt from one row's entries
  // and three of the stored minors.
  r[0][0] = (m[1][1] * c[5] - m[1][2] * c[4] + m[1][3] * c[3]);
  r[0][1] = (-m[0][1] * c[5] + m[0][2] * c[4] - m[0][3] * c[3]);
  r[0][2] = (m[3][1] * s[5] - m[3][2] * s[4] + m[3][3] * s[3]);
  r[0][3] = (-m[2][1] * s[5] + m[2][2] * s[4] - m[2][3] * s[3]);
  r[1][0] = (-m[1][0] * c[5] + m[1][2] * c[2] - m[1][3] * c[1]);
  r[1][1] = (m[0][0] * c[5] - m[0][2] * c[2] + m[0][3] * c[1]);
  r[1][2] = (-m[3][0] * s[5] + m[3][2] * s[2] - m[3][3] * s[1]);
  r[1][3] = (m[2][0] * s[5] - m[2][2] * s[2] + m[2][3] * s[1]);
  r[2][0] = (m[1][0] * c[4] - m[1][1] * c[2] + m[1][3] * c[0]);
  r[2][1] = (-m[0][0] * c[4] + m[0][1] * c[2] - m[0][3] * c[0]);
  r[2][2] = (m[3][0] * s[4] - m[3][1] * s[2] + m[3][3] * s[0]);
  r[2][3] = (-m[2][0] * s[4] + m[2][1] * s[2] - m[2][3] * s[0]);
  r[3][0] = (-m[1][0] * c[3] + m[1][1] * c[1] - m[1][2] * c[0]);
  r[3][1] = (m[0][0] * c[3] - m[0][1] * c[1] + m[0][2] * c[0]);
  r[3][2] = (-m[3][0] * s[3] + m[3][1] * s[1] - m[3][2] * s[0]);
  r[3][3] = (m[2][0] * s[3] - m[2][1] * s[1] + m[2][2] * s[0]);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) pOut->m[i][j] = static_cast<FLOAT>(r[i][j] * inv);
  return pOut;
}

D3DXMATRIX* D3DXMatrixScaling(D3DXMATRIX* pOut, FLOAT sx, FLOAT sy, FLOAT sz) {
  D3DXMatrixIdentity(pOut);
  pOut->_11 = sx;
  pOut->_22 = sy;
  pOut->_33 = sz;
  return pOut;
}

// Translation goes in row four because points are multiplied as row vectors.
D3DXMATRIX* D3DXMatrixTranslation(D3DXMATRIX* pOut, FLOAT x, FLOAT y, FLOAT z) {
  D3DXMatrixIdentity(pOut);
  pOut->_41 = x;
  pOut->_42 = y;
  pOut->_43 = z;
  return pOut;
}

// For a positive angle, y turns toward z. A 90-degree turn takes (0,1,0) to (0,0,1).
D3DXMATRIX* D3DXMatrixRotationX(D3DXMATRIX* pOut, FLOAT angle) {
  const FLOAT s = std::sin(angle), c = std::cos(angle);
  D3DXMatrixIdentity(pOut);
  pOut->_22 = c;
  pOut->_23 = s;
  pOut->_32 = -s;
  pOut->_33 = c;
  return pOut;
}

// A 90-degree turn takes (1,0,0) to (0,0,-1).
D3DXMATRIX* D3DXMatrixRotationY(D3DXMATRIX* pOut, FLOAT angle) {
  const FLOAT s = std::sin(angle), c = std::cos(angle);
  D3DXMatrixIdentity(pOut);
  pOut->_11 = c;
  pOut->_13 = -s;
  pOut->_31 = s;
  pOut->_33 = c;
  return pOut;
}

// A 90-degree turn takes (1,0,0) to (0,1,0).
D3DXMATRIX* D3DXMatrixRotationZ(D3DXMATRIX* pOut, FLOAT angle) {
  const FLOAT s = std::sin(angle), c = std::cos(angle);
  D3DXMatrixIdentity(pOut);
  pOut->_11 = c;
  pOut->_12 = s;
  pOut->_21 = -s;
  pOut->_22 = c;
  return pOut;
}

// The axis is normalised first, so any nonzero length gives the same rotation.
D3DXMATRIX* D3DXMatrixRotationAxis(D3DXMATRIX* pOut, const D3DXVECTOR3* pV, FLOAT angle) {
  D3DXVECTOR3 v;
  D3DXVec3Normalize(&v, pV);
  const FLOAT s = std::sin(angle), c = std::cos(angle), t = 1.0f - c;
  D3DXMatrixIdentity(pOut);
  pOut->_11 = t * v.x * v.x + c;
  pOut->_12 = t * v.x * v.y + s * v.z;
  pOut->_13 = t * v.x * v.z - s * v.y;
  pOut->_21 = t * v.x * v.y - s * v.z;
  pOut->_22 = t * v.y * v.y + c;
  pOut->_23 = t * v.y * v.z + s * v.x;
  pOut->_31 = t * v.x * v.z + s * v.y;
  pOut->_32 = t * v.y * v.z - s * v.x;
  pOut->_33 = t * v.z * v.z + c;
  return pOut;
}

// The formula assumes a unit quaternion. The identity (0,0,0,1) yields the identity matrix.
D3DXMATRIX* D3DXMatrixRotationQuaternion(D3DXMATRIX* pOut, const D3DXQUATERNION* pQ) {
  const FLOAT x = pQ->x, y = pQ->y, z = pQ->z, w = pQ->w;
  D3DXMatrixIdentity(pOut);
  pOut->_11 = 1.0f - 2.0f * (y * y + z * z);
  pOut->_12 = 2.0f * (x * y + z * w);
  pOut->_13 = 2.0f * (x * z - y * w);
  pOut->_21 = 2.0f * (x * y - z * w);
  pOut->_22 = 1.0f - 2.0f * (x * x + z * z);
  pOut->_23 = 2.0f * (y * z + x * w);
  pOut->_31 = 2.0f * (x * z + y * w);
  pOut->_32 = 2.0f * (y * z - x * w);
  pOut->_33 = 1.0f - 2.0f * (x * x + y * y);
  return pOut;
}

// For row vectors the result is v * Z * X * Y: roll about z first, then pitch about x, then yaw
// about y.
D3DXMATRIX* D3DXMatrixRotationYawPitchRoll(D3DXMATRIX* pOut, FLOAT yaw, FLOAT pitch, FLOAT roll) {
  D3DXMATRIX z, x, y;
  D3DXMatrixRotationZ(&z, roll);
  D3DXMatrixRotationX(&x, pitch);
  D3DXMatrixRotationY(&y, yaw);
  D3DXMatrixMultiply(pOut, &z, &x);
  return D3DXMatrixMultiply(pOut, pOut, &y);
}

// The rows of the 3x3 block hold the camera axes as columns, and row four is minus each axis
// dotted with the eye. For example, eye (0,0,-5), at the origin and up +y give row four (0,0,5),
// which moves the eye to the origin.
D3DXMATRIX* D3DXMatrixLookAtLH(D3DXMATRIX* pOut, const D3DXVECTOR3* pEye, const D3DXVECTOR3* pAt,
                               const D3DXVECTOR3* pUp) {
  const D3DXVECTOR3 eye = *pEye;
  D3DXVECTOR3 zaxis = *pAt - eye;
  D3DXVec3Normalize(&zaxis, &zaxis);
  D3DXVECTOR3 xaxis;
  D3DXVec3Cross(&xaxis, pUp, &zaxis);
  D3DXVec3Normalize(&xaxis, &xaxis);
  D3DXVECTOR3 yaxis;
  D3DXVec3Cross(&yaxis, &zaxis, &xaxis);
  *pOut = D3DXMATRIX(xaxis.x, yaxis.x, zaxis.x, 0.0f,  //
                     xaxis.y, yaxis.y, zaxis.y, 0.0f,  //
                     xaxis.z, yaxis.z, zaxis.z, 0.0f,  //
                     -D3DXVec3Dot(&xaxis, &eye), -D3DXVec3Dot(&yaxis, &eye), -D3DXVec3Dot(&zaxis, &eye), 1.0f);
  return pOut;
}

namespace {

// The perspective builders start from all zeros because their _44 must be 0 and _34 carries view z
// into w.
D3DXMATRIX* Zero(D3DXMATRIX* pOut) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) pOut->m[r][c] = 0.0f;
  return pOut;
}

}  // namespace

// w and h are the view size at the near plane. Depth goes from zn to 0 and from zf to 1 after the
// divide by w. For example, zn = 1 and zf = 101 give _33 = 1.01 and _43 = -1.01, so z = 101 maps
// to (1.01*101 - 1.01) / 101 = 1.
D3DXMATRIX* D3DXMatrixPerspectiveLH(D3DXMATRIX* pOut, FLOAT w, FLOAT h, FLOAT zn, FLOAT zf) {
  Zero(pOut);
  pOut->_11 = 2.0f * zn / w;
  pOut->_22 = 2.0f * zn / h;
  pOut->_33 = zf / (zf - zn);
  pOut->_34 = 1.0f;
  pOut->_43 = zn * zf / (zn - zf);
  return pOut;
}

// yScale is cot(fovy/2). For example, fovy = pi/2 gives yScale = 1, and aspect 4/3 then sets _11
// to 0.75.
D3DXMATRIX* D3DXMatrixPerspectiveFovLH(D3DXMATRIX* pOut, FLOAT fovy, FLOAT aspect, FLOAT zn, FLOAT zf) {
  const FLOAT yScale = 1.0f / std::tan(fovy / 2.0f);
  Zero(pOut);
  pOut->_11 = yScale / aspect;
  pOut->_22 = yScale;
  pOut->_33 = zf / (zf - zn);
  pOut->_34 = 1.0f;
  pOut->_43 = -zn * zf / (zf - zn);
  return pOut;
}

// _31 and _32 shift the frustum centre. They are zero when l = -r and b = -t.
D3DXMATRIX* D3DXMatrixPerspectiveOffCenterLH(D3DXMATRIX* pOut, FLOAT l, FLOAT r, FLOAT b, FLOAT t, FLOAT zn,
                                             FLOAT zf) {
  Zero(pOut);
  pOut->_11 = 2.0f * zn / (r - l);
  pOut->_22 = 2.0f * zn / (t - b);
  pOut->_31 = (l + r) / (l - r);
  pOut->_32 = (t + b) / (b - t);
  pOut->_33 = zf / (zf - zn);
  pOut->_34 = 1.0f;
  pOut->_43 = zn * zf / (zn - zf);
  return pOut;
}

// Depth becomes (z - zn) / (zf - zn), with no divide by w. For example, zn = 1 and zf = 11 give
// _33 = 0.1 and _43 = -0.1, so z = 11 maps to 1.
D3DXMATRIX* D3DXMatrixOrthoLH(D3DXMATRIX* pOut, FLOAT w, FLOAT h, FLOAT zn, FLOAT zf) {
  D3DXMatrixIdentity(pOut);
  pOut->_11 = 2.0f / w;
  pOut->_22 = 2.0f / h;
  pOut->_33 = 1.0f / (zf - zn);
  pOut->_43 = zn / (zn - zf);
  return pOut;
}

// Maps x = l to -1 and x = r to +1. For example, at l the result is 2l/(r-l) + (l+r)/(l-r) = -1.
D3DXMATRIX* D3DXMatrixOrthoOffCenterLH(D3DXMATRIX* pOut, FLOAT l, FLOAT r, FLOAT b, FLOAT t, FLOAT zn, FLOAT zf) {
  D3DXMatrixIdentity(pOut);
  pOut->_11 = 2.0f / (r - l);
  pOut->_22 = 2.0f / (t - b);
  pOut->_33 = 1.0f / (zf - zn);
  pOut->_41 = (l + r) / (l - r);
  pOut->_42 = (t + b) / (b - t);
  pOut->_43 = zn / (zn - zf);
  return pOut;
}

// ---- quaternions ----

FLOAT D3DXQuaternionLength(const D3DXQUATERNION* pQ) { return std::sqrt(D3DXQuaternionLengthSq(pQ)); }
FLOAT D3DXQuaternionLengthSq(const D3DXQUATERNION* pQ) { return D3DXQuaternionDot(pQ, pQ); }

FLOAT D3DXQuaternionDot(const D3DXQUATERNION* pQ1, const D3DXQUATERNION* pQ2) {
  return pQ1->x * pQ2->x + pQ1->y * pQ2->y + pQ1->z * pQ2->z + pQ1->w * pQ2->w;
}

D3DXQUATERNION* D3DXQuaternionIdentity(D3DXQUATERNION* pOut) {
  *pOut = {0.0f, 0.0f, 0.0f, 1.0f};
  return pOut;
}

BOOL D3DXQuaternionIsIdentity(const D3DXQUATERNION* pQ) {
  return pQ->x == 0.0f && pQ->y == 0.0f && pQ->z == 0.0f && pQ->w == 1.0f;
}

// For a unit quaternion this equals the inverse.
D3DXQUATERNION* D3DXQuaternionConjugate(D3DXQUATERNION* pOut, const D3DXQUATERNION* pQ) {
  *pOut = {-pQ->x, -pQ->y, -pQ->z, pQ->w};
  return pOut;
}

// The axis is the vector part as it stands. For a unit quaternion its length is sin(angle/2), and
// it is not scaled to 1.
void D3DXQuaternionToAxisAngle(const D3DXQUATERNION* pQ, D3DXVECTOR3* pAxis, FLOAT* pAngle) {
  if (pAxis) *pAxis = {pQ->x, pQ->y, pQ->z};
  // w drifts just past ±1 after many products; acos would give NaN there.
  if (pAngle) *pAngle = 2.0f * std::acos(std::clamp(pQ->w, -1.0f, 1.0f));
}

// The branch is chosen to keep s well away from zero. The identity has trace 3, giving s = 4 and w
// = 1. A 180-degree turn about x has diagonal (1,-1,-1) and trace -1, so the second branch gives s
// = 4 and x = 1.
D3DXQUATERNION* D3DXQuaternionRotationMatrix(D3DXQUATERNION* pOut, const D3DXMATRIX* pM) {
  const auto& m = pM->m;
  const FLOAT trace = m[0][0] + m[1][1] + m[2][2];
  D3DXQUATERNION q;
  if (trace > 0.0f) {
    const FLOAT s = 2.0f * std::sqrt(trace + 1.0f);
    q.w = 0.25f * s;
    q.x = (m[1][2] - m[2][1]) / s;
    q.y = (m[2][0] - m[0][2]) / s;
    q.z = (m[0][1] - m[1][0]) / s;
  } else if (m[0][0] >= m[1][1] && m[0][0] >= m[2][2]) {
    const FLOAT s = 2.0f * std::sqrt(1.0f + m[0][0] - m[1][1] - m[2][2]);
    q.x = 0.25f * s;
    q.y = (m[0][1] + m[1][0]) / s;
    q.z = (m[0][2] + m[2][0]) / s;
    q.w = (m[1][2] - m[2][1]) / s;
  } else if (m[1][1] >= m[2][2]) {
    const FLOAT s = 2.0f * std::sqrt(1.0f + m[1][1] - m[0][0] - m[2][2]);
    q.y = 0.25f * s;
    q.x = (m[0][1] + m[1][0]) / s;
    q.z = (m[1][2] + m[2][1]) / s;
    q.w = (m[2][0] - m[0][2]) / s;
  } else {
    const FLOAT s = 2.0f * std::sqrt(1.0f + m[2][2] - m[0][0] - m[1][1]);
    q.z = 0.25f * s;
    q.x = (m[0][2] + m[2][0]) / s;
    q.y = (m[1][2] + m[2][1]) / s;
    q.w = (m[0][1] - m[1][0]) / s;
  }
  *pOut = q;
  return pOut;
}

// Uses half the angle. For example, 90 degrees about z gives (0, 0, 0.7071, 0.7071).
D3DXQUATERNION* D3DXQuaternionRotationAxis(D3DXQUATERNION* pOut, const D3DXVECTOR3* pV, FLOAT angle) {
  D3DXVECTOR3 v;
  D3DXVec3Normalize(&v, pV);
  const FLOAT s = std::sin(angle / 2.0f);
  *pOut = {v.x * s, v.y * s, v.z * s, std::cos(angle / 2.0f)};
  return pOut;
}

// For example, yaw = pi with no pitch or roll gives (0,1,0,0), a half turn about y.
D3DXQUATERNION* D3DXQuaternionRotationYawPitchRoll(D3DXQUATERNION* pOut, FLOAT yaw, FLOAT pitch, FLOAT roll) {
  // The same order as the matrix form: roll, then pitch, then yaw.
  const FLOAT sy = std::sin(yaw / 2.0f), cy = std::cos(yaw / 2.0f);
  const FLOAT sp = std::sin(pitch / 2.0f), cp = std::cos(pitch / 2.0f);
  const FLOAT sr = std::sin(roll / 2.0f), cr = std::cos(roll / 2.0f);
  *pOut = {cy * sp * cr + sy * cp * sr, sy * cp * cr - cy * sp * sr, cy * cp * sr - sy * sp * cr,
           cy * cp * cr + sy * sp * sr};
  return pOut;
}

// Rotating by the result turns by q1 first and then by q2, the same order as
// D3DXMatrixMultiply(M1, M2). Both inputs are copied, so pOut may alias either.
D3DXQUATERNION* D3DXQuaternionMultiply(D3DXQUATERNION* pOut, const D3DXQUATERNION* pQ1,
                                       const D3DXQUATERNION* pQ2) {
  const D3DXQUATERNION a = *pQ2;  // Hamilton product a b with a = q2, b = q1
  const D3DXQUATERNION b = *pQ1;
  *pOut = {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
           a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
  return pOut;
}

// A zero quaternion stays zero instead of dividing by zero.
D3DXQUATERNION* D3DXQuaternionNormalize(D3DXQUATERNION* pOut, const D3DXQUATERNION* pQ) {
  const FLOAT len = D3DXQuaternionLength(pQ);
  *pOut = len > 0.0f ? *pQ / len : D3DXQUATERNION(0.0f, 0.0f, 0.0f, 0.0f);
  return pOut;
}

// The conjugate over the squared length. A zero input gives zero.
D3DXQUATERNION* D3DXQuaternionInverse(D3DXQUATERNION* pOut, const D3DXQUATERNION* pQ) {
  const FLOAT lenSq = D3DXQuaternionLengthSq(pQ);
  D3DXQUATERNION c;
  D3DXQuaternionConjugate(&c, pQ);
  *pOut = lenSq > 0.0f ? c / lenSq : D3DXQUATERNION(0.0f, 0.0f, 0.0f, 0.0f);
  return pOut;
}

D3DXQUATERNION* D3DXQuaternionSlerp(D3DXQUATERNION* pOut, const D3DXQUATERNION* pQ1, const D3DXQUATERNION* pQ2,
                                    FLOAT t) {
  const D3DXQUATERNION a = *pQ1;
  D3DXQUATERNION b = *pQ2;
  FLOAT cosom = D3DXQuaternionDot(&a, &b);
  // q and -q are the same rotation. Flipping b when the dot product is negative makes the blend
  // take the shorter arc.
  if (cosom < 0.0f) {
    cosom = -cosom;
    b = -b;
  }
  // Nearly equal quaternions keep the straight blend: sin(omega) would vanish.
  FLOAT k0 = 1.0f - t, k1 = t;
  if (1.0f - cosom > 1e-5f) {
    // min keeps acos inside its domain when rounding pushes cosom slightly above 1.
    const FLOAT omega = std::acos(std::min(cosom, 1.0f));
    const FLOAT sinom = std::sin(omega);
    k0 = std::sin((1.0f - t) * omega) / sinom;
    k1 = std::sin(t * omega) / sinom;
  }
  *pOut = a * k0 + b * k1;
  return pOut;
}

// ---- colours ----

D3DXCOLOR* D3DXColorNegative(D3DXCOLOR* pOut, const D3DXCOLOR* pC) {
  *pOut = {1.0f - pC->r, 1.0f - pC->g, 1.0f - pC->b, pC->a};
  return pOut;
}

D3DXCOLOR* D3DXColorAdd(D3DXCOLOR* pOut, const D3DXCOLOR* pC1, const D3DXCOLOR* pC2) {
  *pOut = *pC1 + *pC2;
  return pOut;
}

D3DXCOLOR* D3DXColorSubtract(D3DXCOLOR* pOut, const D3DXCOLOR* pC1, const D3DXCOLOR* pC2) {
  *pOut = *pC1 - *pC2;
  return pOut;
}

D3DXCOLOR* D3DXColorScale(D3DXCOLOR* pOut, const D3DXCOLOR* pC, FLOAT s) {
  *pOut = *pC * s;
  return pOut;
}

// Multiplies channel by channel, including alpha.
D3DXCOLOR* D3DXColorModulate(D3DXCOLOR* pOut, const D3DXCOLOR* pC1, const D3DXCOLOR* pC2) {
  *pOut = {pC1->r * pC2->r, pC1->g * pC2->g, pC1->b * pC2->b, pC1->a * pC2->a};
  return pOut;
}

// Results are not clamped. Values outside 0..1 are clamped only on conversion to DWORD by
// ChannelByte.
D3DXCOLOR* D3DXColorLerp(D3DXCOLOR* pOut, const D3DXCOLOR* pC1, const D3DXCOLOR* pC2, FLOAT s) {
  *pOut = *pC1 + (*pC2 - *pC1) * s;
  return pOut;
}
