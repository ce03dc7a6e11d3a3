#include "d3dx/matrix_stack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

constexpr float kHalfPi = 1.5707963f;

struct StackRelease {
  void operator()(ID3DXMatrixStack* s) const { s->Release(); }
};
using StackPtr = std::unique_ptr<ID3DXMatrixStack, StackRelease>;

StackPtr NewStack() {
  ID3DXMatrixStack* s = nullptr;
  EXPECT_EQ(D3DXCreateMatrixStack(0, &s), S_OK);
  return StackPtr(s);
}

D3DXVECTOR3 Apply(const D3DXMATRIX& m, D3DXVECTOR3 v) {
  D3DXVECTOR3 out;
  D3DXVec3TransformCoord(&out, &v, &m);
  return out;
}

void ExpectPoint(D3DXVECTOR3 got, D3DXVECTOR3 want) {
  EXPECT_NEAR(got.x, want.x, 1e-5f);
  EXPECT_NEAR(got.y, want.y, 1e-5f);
  EXPECT_NEAR(got.z, want.z, 1e-5f);
}

}  // namespace

TEST(D3DXMatrixStack, StartsAtIdentityAndCounts) {
  ID3DXMatrixStack* s = nullptr;
  ASSERT_EQ(D3DXCreateMatrixStack(0, &s), S_OK);
  EXPECT_TRUE(D3DXMatrixIsIdentity(s->GetTop()));
  EXPECT_EQ(s->AddRef(), 2u);
  EXPECT_EQ(s->Release(), 1u);
  EXPECT_EQ(s->Release(), 0u);
  EXPECT_EQ(D3DXCreateMatrixStack(0, nullptr), E_POINTER);
}

// Plain operations multiply the top on the right: they act after what is on the stack.
// "Local" operations multiply on the left: they act before it.
TEST(D3DXMatrixStack, PlainOperationsMultiplyOnTheRightLocalOnesOnTheLeft) {
  struct Case {
    const char* what;
    void (*build)(ID3DXMatrixStack*);
    D3DXVECTOR3 origin_goes_to;
  } cases[] = {
      // origin -> (1, 0, 0) -> rotated 90 deg about z -> (0, 1, 0)
      {"translate then rotate", [](ID3DXMatrixStack* s) {
         const D3DXVECTOR3 axis(0, 0, 1);
         s->Translate(1, 0, 0);
         s->RotateAxis(&axis, kHalfPi);
       }, {0, 1, 0}},
      // the local rotation acts first, on the origin, so the translation shows unchanged
      {"translate then local rotate", [](ID3DXMatrixStack* s) {
         const D3DXVECTOR3 axis(0, 0, 1);
         s->Translate(1, 0, 0);
         s->RotateAxisLocal(&axis, kHalfPi);
       }, {1, 0, 0}},
      {"translate then scale", [](ID3DXMatrixStack* s) {
         s->Translate(1, 2, 3);
         s->Scale(2, 2, 2);
       }, {2, 4, 6}},
      {"translate then local scale", [](ID3DXMatrixStack* s) {
         s->Translate(1, 2, 3);
         s->ScaleLocal(2, 2, 2);
       }, {1, 2, 3}},
      {"scale then local translate", [](ID3DXMatrixStack* s) {
         s->Scale(2, 2, 2);
         s->TranslateLocal(1, 0, 0);
       }, {2, 0, 0}},
      {"translate then yaw", [](ID3DXMatrixStack* s) {
         s->Translate(1, 0, 0);
         s->RotateYawPitchRoll(kHalfPi, 0, 0);
       }, {0, 0, -1}},
      {"translate then local yaw", [](ID3DXMatrixStack* s) {
         s->Translate(1, 0, 0);
         s->RotateYawPitchRollLocal(kHalfPi, 0, 0);
       }, {1, 0, 0}},
      {"mult then local mult", [](ID3DXMatrixStack* s) {
         D3DXMATRIX t, r;
         D3DXMatrixTranslation(&t, 0, 0, 5);
         D3DXMatrixRotationY(&r, kHalfPi);
         s->MultMatrix(&t);
         s->MultMatrixLocal(&r);
       }, {0, 0, 5}},
      {"load then mult", [](ID3DXMatrixStack* s) {
         D3DXMATRIX t, r;
         D3DXMatrixTranslation(&t, 0, 0, 5);
         D3DXMatrixRotationY(&r, kHalfPi);
         s->LoadMatrix(&t);
         s->MultMatrix(&r);
       }, {5, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto s = NewStack();
    c.build(s.get());
    ExpectPoint(Apply(*s->GetTop(), {0, 0, 0}), c.origin_goes_to);
  }
}

TEST(D3DXMatrixStack, PushCopiesTheTopAndPopRestoresIt) {
  auto s = NewStack();
  s->Translate(1, 0, 0);
  const D3DXMATRIX saved = *s->GetTop();
  ASSERT_EQ(s->Push(), S_OK);
  EXPECT_EQ(*s->GetTop(), saved);
  s->Scale(3, 3, 3);
  s->LoadIdentity();
  EXPECT_TRUE(D3DXMatrixIsIdentity(s->GetTop()));
  ASSERT_EQ(s->Pop(), S_OK);
  EXPECT_EQ(*s->GetTop(), saved);
  // The last matrix stays: an unbalanced pop fails and keeps the top.
  EXPECT_EQ(s->Pop(), E_FAIL);
  EXPECT_EQ(*s->GetTop(), saved);
  EXPECT_EQ(s->LoadMatrix(nullptr), E_POINTER);
  EXPECT_EQ(s->RotateAxis(nullptr, 1.0f), E_POINTER);
}

// A figure applies the same step before every copy: copy k is drawn with
// initial × step^(k + 1); a tentacle shrinks each segment by the segment scale.
TEST(D3DXMatrixStack, RepeatedStepsPileUpFromCopyToCopy) {
  auto s = NewStack();
  const D3DXVECTOR3 axis(0, 0, 1);
  s->LoadIdentity();
  s->RotateAxis(&axis, kHalfPi);  // initial rotation
  for (int k = 0; k < 3; ++k) {
    s->Translate(1, 0, 0);  // the step
    s->Scale(0.5f, 0.5f, 0.5f);
  }
  // origin: step 1 -> (0.5, 0, 0); step 2 -> (0.75, 0, 0); step 3 -> (0.875, 0, 0)
  ExpectPoint(Apply(*s->GetTop(), {0, 0, 0}), {0.875f, 0, 0});
  // the initial rotation acts first: x of the model points along +y before the steps
  ExpectPoint(Apply(*s->GetTop(), {1, 0, 0}), {0.875f, 0.125f, 0});
}
