/*
 * Checks CDX8ArcBall by sending it mouse messages and comparing its quaternions and matrices with
 * numbers worked by hand for a 640 x 480 window. TestArcBall makes ScreenToVector callable, so a
 * second ball can compute the sphere point a drag should end on. Drag sends a left press, one move
 * and a release, so each left drag turns the ball once, from the press point to the end point; the
 * right and middle cases press and move without releasing. Cases cover the start state, the point
 * mapping, turning, accumulating, panning, dollying, unhandled messages, an unsized window and
 * deletion through the base.
 */
#include "DX8ArcBall.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Adds nothing but access: the using declaration makes the base's ScreenToVector public, so the
// object otherwise behaves exactly as a CDX8ArcBall.
class TestArcBall : public CDX8ArcBall {
 public:
  using CDX8ArcBall::ScreenToVector;
};

// Packs client coordinates the way mouse messages carry them, x in the low word and y in the high
// word; every coordinate used here fits in 16 bits.
LPARAM At(int x, int y) { return MAKELONG(x, y); }

// Turns v as a direction: D3DXVec3TransformNormal skips the matrix's translation row, so only the
// rotation part decides where (0, 0, 1) lands.
D3DXVECTOR3 Apply(const D3DXMATRIX* m, const D3DXVECTOR3& v) {
  D3DXVECTOR3 out;
  D3DXVec3TransformNormal(&out, &v, m);
  return out;
}

void ExpectVec(const D3DXVECTOR3& got, const D3DXVECTOR3& want, const char* what) {
  EXPECT_NEAR(got.x, want.x, 1e-5f) << what;
  EXPECT_NEAR(got.y, want.y, 1e-5f) << what;
  EXPECT_NEAR(got.z, want.z, 1e-5f) << what;
}

void ExpectQuat(const D3DXQUATERNION& got, const D3DXQUATERNION& want) {
  EXPECT_NEAR(got.x, want.x, 1e-5f);
  EXPECT_NEAR(got.y, want.y, 1e-5f);
  EXPECT_NEAR(got.z, want.z, 1e-5f);
  EXPECT_NEAR(got.w, want.w, 1e-5f);
}

void ExpectIdentity(const D3DXMATRIX& m) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(m.m[r][c], r == c ? 1.0f : 0.0f, 1e-5f) << r << "," << c;
}

// The release carries no button flags, and after it the tests expect IsBeingDragged() to report 0.
void Drag(CDX8ArcBall& ball, int x0, int y0, int x1, int y1) {
  ball.HandleMouseMessages(nullptr, WM_LBUTTONDOWN, MK_LBUTTON, At(x0, y0));
  ball.HandleMouseMessages(nullptr, WM_MOUSEMOVE, MK_LBUTTON, At(x1, y1));
  ball.HandleMouseMessages(nullptr, WM_LBUTTONUP, 0, At(x1, y1));
}

TEST(DX8ArcBall, StartsAtRestWithIdentityMatrices) {
  CDX8ArcBall ball;
  ExpectQuat(ball.m_qNow, D3DXQUATERNION(0, 0, 0, 1));
  ExpectQuat(ball.m_qDown, D3DXQUATERNION(0, 0, 0, 1));
  EXPECT_FLOAT_EQ(ball.m_fRadiusTranslation, 1.0f);
  EXPECT_EQ(ball.IsBeingDragged(), 0);
  ExpectIdentity(*ball.GetRotationMatrix());
  ExpectIdentity(*ball.GetTranslationMatrix());
  // The rotation matrix must start on a 16-byte boundary.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(ball.GetRotationMatrix()) % 16, 0u);
}

// Worked cases for a 640 x 480 window with radius 1: x = 160 lies half way from the centre to the
// left edge, giving 0.5 and z = sqrt(1 - 0.25) = sqrt(0.75). The corner (0, 0) maps to (1, -1),
// longer than 1, so it is normalised onto the rim as (h, -h, 0) while the last screen values keep
// the unnormalised (1, -1). Radius 0.5 doubles the scaled offset, so the same x = 160 reaches the
// rim at 1.
TEST(DX8ArcBall, ScreenPointsMapOntoTheBall) {
  const float h = std::sqrt(0.5f);
  struct Case {
    int x, y, rightHanded;
    float radius;
    D3DXVECTOR3 want;
    float lastX, lastY;
  } cases[] = {
      {320, 240, 0, 1.0f, {0, 0, 1}, 0, 0},           // centre
      {0, 240, 0, 1.0f, {1, 0, 0}, 1, 0},             // left edge: x grows to the left
      {0, 240, 1, 1.0f, {-1, 0, 0}, -1, 0},           // right-handed flips
      {320, 480, 0, 1.0f, {0, 1, 0}, 0, 1},           // bottom edge: y grows downwards
      {0, 0, 0, 1.0f, {h, -h, 0}, 1, -1},             // outside the ball: on its rim
      {160, 240, 0, 1.0f, {0.5f, 0, std::sqrt(0.75f)}, 0.5f, 0},
      {160, 240, 0, 0.5f, {1, 0, 0}, 1, 0},           // a smaller ball
  };
  for (const Case& c : cases) {
    // A fresh ball for each case, so one case's handedness or radius cannot carry into the next.
    TestArcBall ball;
    ball.SetWindow(640, 480, c.radius);
    ball.SetRightHanded(c.rightHanded);
    ExpectVec(ball.ScreenToVector(c.x, c.y), c.want, "sphere point");
    EXPECT_NEAR(ball.m_fLastScreenX, c.lastX, 1e-6f) << c.x << "," << c.y;
    EXPECT_NEAR(ball.m_fLastScreenY, c.lastY, 1e-6f) << c.x << "," << c.y;
  }
}

// Worked turns from the centre, sphere point (0, 0, 1): to the left edge (1, 0, 0) the axis is (0,
// 0, 1) x (1, 0, 0) = (0, 1, 0) and the angle 90 degrees, so the quaternion is (0, sin 45, 0, cos
// 45) = (0, s, 0, s); to the bottom edge (0, 1, 0) the axis is (-1, 0, 0).
TEST(DX8ArcBall, LeftDragsTurnTheDownPointIntoTheCurrentPoint) {
  const float s = std::sqrt(0.5f);
  struct Case {
    int x1, y1;
    D3DXQUATERNION q;
  } cases[] = {
      {0, 240, {0, s, 0, s}},      // centre to left edge: a quarter turn about y
      {320, 480, {-s, 0, 0, s}},   // centre to bottom edge: a quarter turn about -x
      {320, 240, {0, 0, 0, 1}},    // back to the centre: no turn
  };
  for (const Case& c : cases) {
    CDX8ArcBall ball;
    ball.SetWindow(640, 480, 1.0f);
    Drag(ball, 320, 240, c.x1, c.y1);
    ExpectQuat(ball.m_qNow, c.q);
    // The rotation takes the sphere point under the press to the one under the cursor.
    TestArcBall probe;
    probe.SetWindow(640, 480, 1.0f);
    // Both the full rotation and the delta must match here, since each ball starts unturned and
    // takes a single drag.
    ExpectVec(Apply(ball.GetRotationMatrix(), D3DXVECTOR3(0, 0, 1)), probe.ScreenToVector(c.x1, c.y1), "turned");
    ExpectVec(Apply(ball.GetRotationDeltaMatrix(), D3DXVECTOR3(0, 0, 1)), probe.ScreenToVector(c.x1, c.y1),
              "delta");
    EXPECT_EQ(ball.IsBeingDragged(), 0);
  }
}

TEST(DX8ArcBall, RotationAccumulatesAcrossDrags) {
  CDX8ArcBall ball;
  ball.SetWindow(640, 480, 1.0f);
  Drag(ball, 320, 240, 0, 240);
  // Squaring (0, s, 0, s) gives (0, 2s², 0, s² - s²) = (0, 1, 0, 0), and a half turn about y sends
  // (0, 0, 1) to (0, 0, -1).
  Drag(ball, 320, 240, 0, 240);
  // Two quarter turns about y: half a turn.
  ExpectQuat(ball.m_qNow, D3DXQUATERNION(0, 1, 0, 0));
  ExpectVec(Apply(ball.GetRotationMatrix(), D3DXVECTOR3(0, 0, 1)), D3DXVECTOR3(0, 0, -1), "half turn");
  // The delta is only the last drag's quarter turn.
  ExpectVec(Apply(ball.GetRotationDeltaMatrix(), D3DXVECTOR3(0, 0, 1)), D3DXVECTOR3(1, 0, 0), "delta");

  // A drag that ends where it began keeps what was accumulated.
  Drag(ball, 100, 100, 100, 100);
  ExpectQuat(ball.m_qNow, D3DXQUATERNION(0, 1, 0, 0));
}

TEST(DX8ArcBall, LeftMoveWithoutAPressStartsADragFromTheLastDownPoint) {
  CDX8ArcBall ball;
  ball.SetWindow(640, 480, 1.0f);
  Drag(ball, 320, 240, 0, 240);
  const D3DXQUATERNION afterFirst = ball.m_qNow;

  // The first move only rebuilds the matrix, with no delta, and starts the drag.
  EXPECT_EQ(ball.HandleMouseMessages(nullptr, WM_MOUSEMOVE, MK_LBUTTON, At(320, 480)), TRUE);
  EXPECT_EQ(ball.IsBeingDragged(), 1);
  ExpectIdentity(ball.m_matRotationDelta);
  ExpectQuat(ball.m_qNow, afterFirst);

  // The next move turns from the centre again (the old down point) on top of the old down
  // rotation (identity), not of the current one.
  ball.HandleMouseMessages(nullptr, WM_MOUSEMOVE, MK_LBUTTON, At(320, 480));
  const float s = std::sqrt(0.5f);
  // This is the same quarter turn a fresh drag from the centre to the bottom edge gives, so
  // afterFirst plays no part in it.
  ExpectQuat(ball.m_qNow, D3DXQUATERNION(-s, 0, 0, s));
}

// Worked pans for 640 x 480: 10 pixels up is 2 x 10 / 480 ≈ 0.0417 along +y (screen y grows
// downwards) and 20 pixels right is 2 x 20 / 640 = 0.0625 along +x; radius 2 doubles both. A
// middle drag moves along z by 5 x 10 / 480 for 10 pixels up and the opposite way for 10 down,
// ignoring x. With both buttons held only the pan is expected.
TEST(DX8ArcBall, RightButtonPansAndMiddleButtonDollies) {
  struct Case {
    WPARAM buttons;
    int dx, dy;  // cursor movement
    float radius;
    D3DXVECTOR3 want;
  } cases[] = {
      {MK_RBUTTON, 0, -10, 1.0f, {0, 2.0f * 10 / 480, 0}},
      {MK_RBUTTON, 20, 0, 1.0f, {2.0f * 20 / 640, 0, 0}},
      {MK_RBUTTON, 20, -10, 2.0f, {2.0f * 20 * 2 / 640, 2.0f * 10 * 2 / 480, 0}},
      {MK_MBUTTON, 0, -10, 1.0f, {0, 0, 5.0f * 10 / 480}},
      {MK_MBUTTON, 30, 10, 1.0f, {0, 0, -5.0f * 10 / 480}},    // sideways moves do not dolly
      {MK_RBUTTON | MK_MBUTTON, 0, -10, 1.0f, {0, 2.0f * 10 / 480, 0}},  // right wins
  };
  for (const Case& c : cases) {
    CDX8ArcBall ball;
    ball.SetWindow(640, 480, 1.0f);
    ball.SetRadius(c.radius);
    // The press follows the held buttons, so the case with both right and middle sends a right
    // press.
    const UINT down = (c.buttons & MK_RBUTTON) ? WM_RBUTTONDOWN : WM_MBUTTONDOWN;
    EXPECT_EQ(ball.HandleMouseMessages(nullptr, down, c.buttons, At(100, 200)), TRUE);
    EXPECT_EQ(ball.HandleMouseMessages(nullptr, WM_MOUSEMOVE, c.buttons, At(100 + c.dx, 200 + c.dy)), TRUE);
    const D3DXMATRIX& t = *ball.GetTranslationMatrix();
    ExpectVec(D3DXVECTOR3(t._41, t._42, t._43), c.want, "translation");
    const D3DXMATRIX& d = *ball.GetTranslationDeltaMatrix();
    // Only one move follows the press, so the step held in the delta equals the whole translation.
    ExpectVec(D3DXVECTOR3(d._41, d._42, d._43), c.want, "delta");
    ExpectIdentity(*ball.GetRotationMatrix());
  }
}

// Each move pans from the one before, not from the press: two 10-pixel moves add up to 20 pixels
// in the translation while the delta holds only the last 10.
TEST(DX8ArcBall, PanningAccumulatesFromTheLastPosition) {
  CDX8ArcBall ball;
  ball.SetWindow(640, 480, 1.0f);
  ball.HandleMouseMessages(nullptr, WM_RBUTTONDOWN, MK_RBUTTON, At(100, 200));
  ball.HandleMouseMessages(nullptr, WM_MOUSEMOVE, MK_RBUTTON, At(100, 190));
  ball.HandleMouseMessages(nullptr, WM_MOUSEMOVE, MK_RBUTTON, At(100, 180));
  EXPECT_NEAR(ball.GetTranslationMatrix()->_42, 2.0f * 20 / 480, 1e-6f);
  EXPECT_NEAR(ball.GetTranslationDeltaMatrix()->_42, 2.0f * 10 / 480, 1e-6f);
}

// Handled: left press and release, right and middle press, and every move whatever flags it
// carries. Double clicks, right and middle releases and a key down are left to the caller with
// FALSE.
TEST(DX8ArcBall, MessagesItDoesNotHandleReturnFalse) {
  struct Case {
    UINT msg;
    WPARAM wParam;
    LRESULT want;
  } cases[] = {
      {WM_LBUTTONDOWN, MK_LBUTTON, TRUE}, {WM_LBUTTONUP, 0, TRUE},       {WM_RBUTTONDOWN, MK_RBUTTON, TRUE},
      {WM_MBUTTONDOWN, MK_MBUTTON, TRUE}, {WM_MOUSEMOVE, 0, TRUE},       {WM_MOUSEMOVE, MK_SHIFT, TRUE},
      {WM_LBUTTONDBLCLK, 0, FALSE},       {WM_RBUTTONUP, 0, FALSE},      {WM_RBUTTONDBLCLK, 0, FALSE},
      {WM_MBUTTONUP, 0, FALSE},           {0x0100 /* key down */, 0, FALSE},
  };
  for (const Case& c : cases) {
    CDX8ArcBall ball;
    ball.SetWindow(640, 480, 1.0f);
    EXPECT_EQ(ball.HandleMouseMessages(nullptr, c.msg, c.wParam, At(10, 20)), c.want) << std::hex << c.msg;
    // Apart from a left press, each message must leave the ball unturned and unmoved.
    if (c.msg != WM_LBUTTONDOWN) {
      ExpectQuat(ball.m_qNow, D3DXQUATERNION(0, 0, 0, 1));
      ExpectIdentity(*ball.GetTranslationMatrix());
    }
  }
}

// Without SetWindow the ball has no width or height; left, right and middle drags must still leave
// every matrix entry finite, and the left drag must not turn the ball.
TEST(DX8ArcBall, WindowWithoutSizeKeepsTheViewFinite) {
  CDX8ArcBall ball;  // no SetWindow yet
  Drag(ball, 10, 10, 50, 60);
  ball.HandleMouseMessages(nullptr, WM_RBUTTONDOWN, MK_RBUTTON, At(10, 10));
  ball.HandleMouseMessages(nullptr, WM_MOUSEMOVE, MK_RBUTTON, At(30, 40));
  ball.HandleMouseMessages(nullptr, WM_MBUTTONDOWN, MK_MBUTTON, At(10, 10));
  ball.HandleMouseMessages(nullptr, WM_MOUSEMOVE, MK_MBUTTON, At(30, 40));
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      EXPECT_TRUE(std::isfinite(ball.GetRotationMatrix()->m[r][c]));
      EXPECT_TRUE(std::isfinite(ball.GetTranslationMatrix()->m[r][c]));
    }
  ExpectQuat(ball.m_qNow, D3DXQUATERNION(0, 0, 0, 1));
}

// The override keywords only compile if the base's destructor and HandleMouseMessages are virtual;
// the call returning 7 and the flag set by the destructor show that both reach the subclass
// through a CDX8ArcBall pointer.
TEST(DX8ArcBall, AProgramArcBallIsDeletedWholeThroughTheBase) {
  struct ProgramArcBall : CDX8ArcBall {
    explicit ProgramArcBall(bool* gone) : gone(gone) {}
    ~ProgramArcBall() override { *gone = true; }
    LRESULT HandleMouseMessages(HWND, UINT, WPARAM, LPARAM) override { return 7; }
    bool* gone;
  };
  bool gone = false;
  CDX8ArcBall* ball = new ProgramArcBall(&gone);
  EXPECT_EQ(ball->HandleMouseMessages(nullptr, WM_LBUTTONDOWN, 0, 0), 7);
  delete ball;
  EXPECT_TRUE(gone);
}

}  // namespace
