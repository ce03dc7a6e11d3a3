#include "d3dx/d3dx8math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr float kHalfPi = 1.5707963f;
const float kRootHalf = std::sqrt(0.5f);

D3DXMATRIX M(std::initializer_list<float> v) {
  std::vector<float> f(v);
  return D3DXMATRIX(f.data());
}

void ExpectNear(const D3DXMATRIX& got, const D3DXMATRIX& want, const std::string& what, float tol = 1e-5f) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      EXPECT_NEAR(got(r, c), want(r, c), tol) << what << " at (" << r << ", " << c << ")";
}

D3DXMATRIX LookAt(D3DXVECTOR3 eye, D3DXVECTOR3 at, D3DXVECTOR3 up) {
  D3DXMATRIX m;
  D3DXMatrixLookAtLH(&m, &eye, &at, &up);
  return m;
}
D3DXMATRIX Fov(float fovy, float aspect, float zn, float zf) {
  D3DXMATRIX m;
  D3DXMatrixPerspectiveFovLH(&m, fovy, aspect, zn, zf);
  return m;
}
D3DXMATRIX OffCenter(float l, float r, float b, float t, float zn, float zf) {
  D3DXMATRIX m;
  D3DXMatrixPerspectiveOffCenterLH(&m, l, r, b, t, zn, zf);
  return m;
}
D3DXMATRIX RotX(float a) { D3DXMATRIX m; return *D3DXMatrixRotationX(&m, a); }
D3DXMATRIX RotY(float a) { D3DXMATRIX m; return *D3DXMatrixRotationY(&m, a); }
D3DXMATRIX RotZ(float a) { D3DXMATRIX m; return *D3DXMatrixRotationZ(&m, a); }
D3DXMATRIX Axis(D3DXVECTOR3 v, float a) { D3DXMATRIX m; return *D3DXMatrixRotationAxis(&m, &v, a); }
D3DXMATRIX Ypr(float y, float p, float r) { D3DXMATRIX m; return *D3DXMatrixRotationYawPitchRoll(&m, y, p, r); }
D3DXMATRIX Trans(float x, float y, float z) { D3DXMATRIX m; return *D3DXMatrixTranslation(&m, x, y, z); }
D3DXMATRIX Scale(float x, float y, float z) { D3DXMATRIX m; return *D3DXMatrixScaling(&m, x, y, z); }
D3DXMATRIX FromQ(D3DXQUATERNION q) { D3DXMATRIX m; return *D3DXMatrixRotationQuaternion(&m, &q); }

}  // namespace

TEST(D3DXMath, TypesKeepTheirBinaryLayout) {
  EXPECT_EQ(sizeof(D3DXVECTOR2), 8u);
  EXPECT_EQ(sizeof(D3DXVECTOR3), 12u);
  EXPECT_EQ(sizeof(D3DXVECTOR4), 16u);
  EXPECT_EQ(sizeof(D3DXMATRIX), 64u);
  EXPECT_EQ(alignof(D3DXMATRIXA16), 16u);
  EXPECT_EQ(sizeof(D3DXQUATERNION), 16u);
  EXPECT_EQ(sizeof(D3DXCOLOR), 16u);
  D3DXMATRIXA16 a[3];
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(&a[1]) % 16, 0u);
  // Element access is (row, column), and the float cast walks the rows.
  D3DXMATRIX m = M({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
  EXPECT_EQ(m(1, 2), 7.0f);
  EXPECT_EQ(m._23, 7.0f);
  EXPECT_EQ(static_cast<const float*>(m)[6], 7.0f);
}

// Every matrix below was worked out by hand from D3DX's conventions: row vectors,
// v' = v × M, left-handed camera looking along +z.
TEST(D3DXMath, MatrixBuildersMatchHandComputedValues) {
  const float cot15 = 1.0f / std::tan(3.14159265f / 12.0f);
  struct Case {
    const char* what;
    D3DXMATRIX got;
    D3DXMATRIX want;
  } cases[] = {
      {"look-at from -z", LookAt({0, 0, -10}, {0, 0, 0}, {0, 1, 0}),
       M({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 10, 1})},
      // Camera on +x looking at the origin: world +z is to its right, the origin 5 ahead.
      {"look-at from +x", LookAt({5, 0, 0}, {0, 0, 0}, {0, 1, 0}),
       M({0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 5, 1})},
      {"perspective fov 90 deg", Fov(kHalfPi, 2.0f, 1.0f, 3.0f),
       M({0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1.5f, 1, 0, 0, -1.5f, 0})},
      {"perspective fov pi/6 as the layers use it", Fov(3.14159265f / 6.0f, 4.0f / 3.0f, 0.1f, 500.0f),
       M({cot15 * 0.75f, 0, 0, 0, 0, cot15, 0, 0, 0, 0, 500.0f / 499.9f, 1, 0, 0, -50.0f / 499.9f, 0})},
      {"off-centre symmetric", OffCenter(-0.6f, 0.6f, -0.45f, 0.45f, 1.0f, 300.0f),
       M({2.0f / 1.2f, 0, 0, 0, 0, 2.0f / 0.9f, 0, 0, 0, 0, 300.0f / 299.0f, 1, 0, 0, -300.0f / 299.0f, 0})},
      {"off-centre asymmetric", OffCenter(0, 2, 0, 1, 1, 2), M({1, 0, 0, 0, 0, 2, 0, 0, -1, -1, 2, 1, 0, 0, -2, 0})},
      // x = 90 deg: y turns into z; y = 90 deg: x turns into -z; z = 90 deg: x turns into y.
      {"rotation x", RotX(kHalfPi), M({1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1})},
      {"rotation y", RotY(kHalfPi), M({0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1})},
      {"rotation z", RotZ(kHalfPi), M({0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1})},
      {"axis is normalised", Axis({0, 0, 2}, kHalfPi), RotZ(kHalfPi)},
      {"axis (1,1,1) by 120 deg cycles x, y, z", Axis({1, 1, 1}, 2.0943951f),
       M({0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 1})},
      // Roll first, then pitch, then yaw.
      {"yaw-pitch-roll yaw only", Ypr(kHalfPi, 0, 0), RotY(kHalfPi)},
      {"yaw-pitch-roll yaw and pitch", Ypr(kHalfPi, kHalfPi, 0),
       M({0, 0, -1, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 0, 1})},
      {"yaw-pitch-roll roll before pitch", Ypr(0, kHalfPi, kHalfPi),
       M({0, 0, 1, 0, -1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 0, 1})},
      // Translate, then scale: the translation is scaled too.
      {"product translation x scaling", Trans(1, 2, 3) * Scale(2, 2, 2),
       M({2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 2, 4, 6, 1})},
      {"quaternion about x", FromQ({kRootHalf, 0, 0, kRootHalf}), RotX(kHalfPi)},
  };
  for (const auto& c : cases) ExpectNear(c.got, c.want, c.what);
}

TEST(D3DXMath, ProjectionsMapTheFrustumToDirect3DClipSpace) {
  D3DXMATRIX p = Fov(kHalfPi, 1.0f, 1.0f, 3.0f);
  D3DXVECTOR3 nearPt(0, 0, 1), farPt(1, 1, 3), out;
  D3DXVec3TransformCoord(&out, &nearPt, &p);
  EXPECT_NEAR(out.z, 0.0f, 1e-6f);
  D3DXVec3TransformCoord(&out, &farPt, &p);
  EXPECT_NEAR(out.x, 1.0f / 3.0f, 1e-6f);
  EXPECT_NEAR(out.z, 1.0f, 1e-6f);
  // The top right corner of an off-centre near plane lands on (1, 1, 0).
  D3DXMATRIX oc = OffCenter(0, 2, 0, 1, 1, 2);
  D3DXVECTOR3 corner(2, 1, 1);
  D3DXVec3TransformCoord(&out, &corner, &oc);
  EXPECT_NEAR(out.x, 1.0f, 1e-6f);
  EXPECT_NEAR(out.y, 1.0f, 1e-6f);
  EXPECT_NEAR(out.z, 0.0f, 1e-6f);
  // A normal ignores the translation row.
  D3DXMATRIX t = Trans(5, 6, 7);
  D3DXVECTOR3 n(0, 1, 0);
  D3DXVec3TransformNormal(&out, &n, &t);
  EXPECT_EQ(out, D3DXVECTOR3(0, 1, 0));
}

TEST(D3DXMath, InverseAndDeterminant) {
  D3DXMATRIX m = Trans(1, 2, 3) * Scale(2, 2, 2), inv;
  float det = 0;
  ASSERT_EQ(D3DXMatrixInverse(&inv, &det, &m), &inv);
  EXPECT_NEAR(det, 8.0f, 1e-5f);
  ExpectNear(inv, M({0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0.5f, 0, -1, -2, -3, 1}), "inverse");

  // A general matrix, inverted in place: M × M⁻¹ = I.
  D3DXMATRIX g = M({2, 1, 0, 3, 0, 1, 4, 1, 5, 0, 1, 2, 1, 2, 3, 4}), gi = g;
  ASSERT_NE(D3DXMatrixInverse(&gi, nullptr, &gi), nullptr);
  D3DXMATRIX id;
  D3DXMatrixIdentity(&id);
  ExpectNear(g * gi, id, "M x inverse");
  EXPECT_NEAR(D3DXMatrixDeterminant(&g), 4.0f, 1e-4f);  // Laplace expansion along row 1

  // A singular matrix gives null and leaves the output as it was.
  D3DXMATRIX flat = Scale(1, 0, 1), keep = Trans(9, 9, 9);
  det = 1;
  EXPECT_EQ(D3DXMatrixInverse(&keep, &det, &flat), nullptr);
  EXPECT_EQ(det, 0.0f);
  EXPECT_EQ(keep, Trans(9, 9, 9));
}

TEST(D3DXMath, MultiplyAndTransposeMayWriteOverTheirInputs) {
  D3DXMATRIX a = M({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
  D3DXMATRIX t;
  D3DXMatrixTranspose(&t, &a);
  D3DXMATRIX aa = a;
  D3DXMatrixTranspose(&aa, &aa);
  EXPECT_EQ(aa, t);
  EXPECT_EQ(t(0, 1), 5.0f);
  D3DXMATRIX prod = a * t;
  D3DXMATRIX inPlace = a;
  D3DXMatrixMultiply(&inPlace, &inPlace, &t);
  EXPECT_EQ(inPlace, prod);
  EXPECT_EQ(prod(0, 0), 30.0f);  // 1 + 4 + 9 + 16
  D3DXMATRIX sum = a + a - a * 0.5f;
  EXPECT_EQ(sum(3, 3), 24.0f);
  EXPECT_EQ((2.0f * a)(0, 1), 4.0f);
}

TEST(D3DXMath, NormalizeLeavesZeroAtZero) {
  D3DXVECTOR3 z3(0, 0, 0), v3(3, 0, 4);
  D3DXVec3Normalize(&z3, &z3);
  EXPECT_EQ(z3, D3DXVECTOR3(0, 0, 0));
  D3DXVec3Normalize(&v3, &v3);
  EXPECT_NEAR(v3.x, 0.6f, 1e-6f);
  EXPECT_NEAR(v3.z, 0.8f, 1e-6f);
  D3DXVECTOR2 z2(0, 0);
  EXPECT_EQ(*D3DXVec2Normalize(&z2, &z2), D3DXVECTOR2(0, 0));
  D3DXVECTOR4 z4(0, 0, 0, 0);
  EXPECT_EQ(*D3DXVec4Normalize(&z4, &z4), D3DXVECTOR4(0, 0, 0, 0));
  D3DXQUATERNION zq(0, 0, 0, 0);
  EXPECT_EQ(*D3DXQuaternionNormalize(&zq, &zq), D3DXQUATERNION(0, 0, 0, 0));
  // A camera placed on its own target gives a finite matrix, not NaNs.
  D3DXMATRIX m = LookAt({1, 1, 1}, {1, 1, 1}, {0, 1, 0});
  for (int i = 0; i < 16; ++i) EXPECT_TRUE(std::isfinite(static_cast<const float*>(m)[i]));
}

TEST(D3DXMath, VectorHelpers) {
  D3DXVECTOR3 x(1, 0, 0), y(0, 1, 0), out;
  EXPECT_EQ(*D3DXVec3Cross(&out, &x, &y), D3DXVECTOR3(0, 0, 1));
  EXPECT_EQ(D3DXVec3Dot(&x, &y), 0.0f);
  D3DXVECTOR3 a(1, 2, 3), b(3, 2, 1);
  EXPECT_EQ(*D3DXVec3Lerp(&out, &a, &b, 0.25f), D3DXVECTOR3(1.5f, 2, 2.5f));
  EXPECT_EQ(*D3DXVec3Minimize(&out, &a, &b), D3DXVECTOR3(1, 2, 1));
  EXPECT_EQ(*D3DXVec3Maximize(&out, &a, &b), D3DXVECTOR3(3, 2, 3));
  EXPECT_NEAR(D3DXVec3Length(&a), std::sqrt(14.0f), 1e-6f);
  // The cross product may be written over an input.
  D3DXVec3Cross(&x, &x, &y);
  EXPECT_EQ(x, D3DXVECTOR3(0, 0, 1));
  D3DXVECTOR4 h;
  D3DXMATRIX t = Trans(1, 2, 3);
  D3DXVec3Transform(&h, &a, &t);
  EXPECT_EQ(h, D3DXVECTOR4(2, 4, 6, 1));
}

TEST(D3DXMath, QuaternionMultiplyRotatesByTheFirstThenTheSecond) {
  D3DXQUATERNION qx, qy, q;
  D3DXVECTOR3 ax(1, 0, 0), ay(0, 1, 0);
  D3DXQuaternionRotationAxis(&qx, &ax, kHalfPi);
  D3DXQuaternionRotationAxis(&qy, &ay, kHalfPi);
  D3DXQuaternionMultiply(&q, &qx, &qy);
  // Worked by hand: the Hamilton product qy qx.
  EXPECT_NEAR(q.x, 0.5f, 1e-6f);
  EXPECT_NEAR(q.y, 0.5f, 1e-6f);
  EXPECT_NEAR(q.z, -0.5f, 1e-6f);
  EXPECT_NEAR(q.w, 0.5f, 1e-6f);
  // Its matrix is the product of the two matrices in the same order: y goes to z, then to x.
  ExpectNear(FromQ(q), RotX(kHalfPi) * RotY(kHalfPi), "quaternion product");
  ExpectNear(FromQ(qx * qy), FromQ(q), "operator*");
  // The yaw-pitch-roll quaternion agrees with the matrix of the same angles.
  D3DXQUATERNION ypr;
  D3DXQuaternionRotationYawPitchRoll(&ypr, 0.3f, -1.1f, 2.0f);
  ExpectNear(FromQ(ypr), Ypr(0.3f, -1.1f, 2.0f), "yaw-pitch-roll quaternion");
  // The arcball's quaternion turning +z into +x: (from × half, from · half).
  D3DXQUATERNION turn(0, kRootHalf, 0, kRootHalf);
  D3DXMATRIX m = FromQ(turn);
  D3DXVECTOR3 z(0, 0, 1), out;
  D3DXVec3TransformNormal(&out, &z, &m);
  EXPECT_NEAR(out.x, 1.0f, 1e-6f);
  EXPECT_NEAR(out.z, 0.0f, 1e-6f);
}

TEST(D3DXMath, QuaternionFromMatrixAxisAngleAndSlerp) {
  const D3DXMATRIX rotations[] = {RotX(3.14159265f), RotY(3.0f), RotZ(-2.5f), Ypr(0.3f, 1.2f, -2.9f),
                                  Axis({1, -2, 0.5f}, 1.0f)};
  for (const auto& r : rotations) {
    D3DXQUATERNION q;
    D3DXQuaternionRotationMatrix(&q, &r);
    ExpectNear(FromQ(q), r, "matrix to quaternion and back");
  }
  D3DXQUATERNION q;
  D3DXVECTOR3 axis(0, 0, 3), gotAxis;
  float angle = 0;
  D3DXQuaternionRotationAxis(&q, &axis, 1.0f);
  D3DXQuaternionToAxisAngle(&q, &gotAxis, &angle);
  EXPECT_NEAR(angle, 1.0f, 1e-6f);
  EXPECT_NEAR(gotAxis.z, std::sin(0.5f), 1e-6f);  // the stored axis, not normalised
  // w just past 1 from rounding still gives angle 0.
  D3DXQUATERNION worn(0, 0, 0, 1.0000001f);
  D3DXQuaternionToAxisAngle(&worn, nullptr, &angle);
  EXPECT_EQ(angle, 0.0f);

  // Halfway from identity to 90 deg about z is 45 deg, also when the end is given as -q.
  D3DXQUATERNION id, end, mid;
  D3DXQuaternionIdentity(&id);
  D3DXQuaternionRotationAxis(&end, &axis, kHalfPi);
  D3DXQuaternionSlerp(&mid, &id, &end, 0.5f);
  ExpectNear(FromQ(mid), RotZ(kHalfPi / 2), "slerp");
  D3DXQUATERNION negEnd = -end;
  D3DXQuaternionSlerp(&mid, &id, &negEnd, 0.5f);
  ExpectNear(FromQ(mid), RotZ(kHalfPi / 2), "slerp the short way");
  D3DXQuaternionSlerp(&mid, &id, &id, 0.3f);
  EXPECT_TRUE(D3DXQuaternionIsIdentity(&mid));
  D3DXQUATERNION inv, prod;
  D3DXQuaternionInverse(&inv, &end);
  D3DXQuaternionMultiply(&prod, &end, &inv);
  EXPECT_NEAR(prod.w, 1.0f, 1e-6f);
}

TEST(D3DXMath, ColourConversionsClampAndRound) {
  D3DXCOLOR c(0x80FF4000u);
  EXPECT_FLOAT_EQ(c.r, 1.0f);
  EXPECT_FLOAT_EQ(c.g, 64.0f / 255.0f);
  EXPECT_FLOAT_EQ(c.b, 0.0f);
  EXPECT_FLOAT_EQ(c.a, 128.0f / 255.0f);
  EXPECT_EQ(static_cast<DWORD>(c), 0x80FF4000u);
  EXPECT_EQ(static_cast<DWORD>(D3DXCOLOR(1.5f, -0.2f, 0.5f, 1.0f)), 0xFFFF0080u);
  EXPECT_EQ(static_cast<DWORD>(D3DXCOLOR(NAN, 0, 0, 0)), 0u);
  D3DCOLORVALUE v = D3DXCOLOR(0.1f, 0.2f, 0.3f, 0.4f);
  EXPECT_EQ(v.b, 0.3f);
  D3DXCOLOR a(0, 0, 0, 0), b(1, 0.5f, 0.25f, 1), out;
  D3DXColorLerp(&out, &a, &b, 0.5f);
  EXPECT_EQ(out, D3DXCOLOR(0.5f, 0.25f, 0.125f, 0.5f));
  D3DXColorNegative(&out, &b);
  EXPECT_EQ(out, D3DXCOLOR(0, 0.5f, 0.75f, 1));
  D3DXColorModulate(&out, &b, &b);
  EXPECT_EQ(out, D3DXCOLOR(1, 0.25f, 0.0625f, 1));
}
