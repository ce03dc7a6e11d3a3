// The device state's change marks: a group is marked when a value really changes, never when the
// same value is set again, so the GL side sends nothing twice.
#include <gtest/gtest.h>

#include <functional>

#include "d3d8/DeviceState.h"

namespace velmora::d3d8 {
namespace {

// One state group under test: a label for the trace, the dirty bit the group is expected to
// report, and a setter whose int argument (0 or 1) picks one of two distinct values for that
// group.
struct Change {
  const char* what;
  std::uint32_t group;
  std::function<void(DeviceState&, int)> set;  // the int picks one of two different values
};

// Each row runs on its own state: set value 0, drop the marks, set 0 again and expect nothing, set
// 1 and expect exactly the row's bit, then take again and expect nothing, since TakeDirty clears
// what it returns.
TEST(DeviceStateTest, MarksAGroupOnlyWhenItsValueChanges) {
  D3DMATRIX m{};
  const Change changes[] = {
      {"render state", kRenderStates, [](DeviceState& s, int v) { s.SetRenderState(D3DRS_CULLMODE, 1 + v); }},
      {"stage state", kStageStates, [](DeviceState& s, int v) { s.SetStageState(3, D3DTSS_COLOROP, 1 + v); }},
      {"transform", kTransforms,
       [&m](DeviceState& s, int v) {
         // Only the translation element varies, so the two matrices differ in a single float.
         m._41 = static_cast<float>(v);
         s.SetTransform(D3DTS_WORLD, m);
       }},
      {"viewport", kViewportState,
       [](DeviceState& s, int v) {
         // Only the height varies: 32 for v = 0, 33 for v = 1.
         D3DVIEWPORT8 vp{0, 0, 64, static_cast<DWORD>(32 + v), 0.0f, 1.0f};
         s.SetViewport(vp);
       }},
      {"material", kMaterialState,
       [](DeviceState& s, int v) {
         D3DMATERIAL8 mat{};
         mat.Power = static_cast<float>(v);
         s.SetMaterial(mat);
       }},
      {"light", kLightStates,
       [](DeviceState& s, int v) {
         D3DLIGHT8 l{};
         l.Type = D3DLIGHT_POINT;
         l.Range = static_cast<float>(v);
         s.SetLight(2, l);
       }},
      {"light enable", kLightStates, [](DeviceState& s, int v) { s.EnableLight(2, v != 0); }},
      {"vertex constants", kVertexConstantStates,
       [](DeviceState& s, int v) {
         // Two registers are written from index 10 and v lands in the x of register 11, so a
         // change past the first register of a range must still mark the group.
         const float c[8] = {0, 0, 0, 0, static_cast<float>(v), 0, 0, 0};
         s.SetVertexConstants(10, c, 2);
       }},
      {"pixel constants", kPixelConstantStates,
       [](DeviceState& s, int v) {
         const float c[4] = {static_cast<float>(v), 0, 0, 0};
         s.SetPixelConstants(7, c, 1);
       }},
      {"vertex shader", kVertexShaderState, [](DeviceState& s, int v) { s.SetVertexShader(D3DFVF_XYZ + v * 2); }},
      {"pixel shader", kPixelShaderState, [](DeviceState& s, int v) { s.SetPixelShader(5 + v); }},
      {"stream stride", kStreamBindings, [](DeviceState& s, int v) { s.BindStream(1, nullptr, 16 + 4 * v); }},
      {"index base", kIndexBinding, [](DeviceState& s, int v) { s.BindIndices(nullptr, 100 * v); }},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.what);
    // A fresh DeviceState per row keeps one row's marks out of the next row's expectations.
    DeviceState s;
    s.SetDefaults(true, 64.0f);
    c.set(s, 0);
    // Discards the marks left by SetDefaults and the first set, so the next check sees only the
    // repeated value.
    s.TakeDirty();
    c.set(s, 0);
    EXPECT_EQ(s.TakeDirty(), 0u) << "the same value again";
    c.set(s, 1);
    EXPECT_EQ(s.TakeDirty(), c.group) << "a new value";
    EXPECT_EQ(s.TakeDirty(), 0u) << "taken once";
  }
}

TEST(DeviceStateTest, DefaultsMarkEverythingAndIdentityIsWhatAnUnsetTransformReads) {
  DeviceState s;
  s.TakeDirty();
  s.SetDefaults(false, 64.0f);
  EXPECT_EQ(s.TakeDirty(), static_cast<std::uint32_t>(kAllStateGroups));
  D3DMATRIX identity{};
  identity._11 = identity._22 = identity._33 = identity._44 = 1.0f;
  // No mark here shows that the default view transform already equals identity.
  s.SetTransform(D3DTS_VIEW, identity);
  EXPECT_EQ(s.TakeDirty(), 0u);
  // Enabling a light never set makes one: a change even when it is switched off.
  s.EnableLight(4, false);
  // Light 4 was never set, so enabling it, even with false, adds an entry and counts as a change.
  EXPECT_EQ(s.TakeDirty(), static_cast<std::uint32_t>(kLightStates));
  EXPECT_EQ(s.lights.at(4).light.Type, D3DLIGHT_DIRECTIONAL);
}

TEST(DeviceStateTest, CaptureCopiesOnlyTheMaskedStatesAndFollowsTheDevicesLights) {
  DeviceState device, block;
  device.SetDefaults(true, 64.0f);
  block.SetDefaults(true, 64.0f);
  device.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);  // pixel
  device.SetRenderState(D3DRS_LIGHTING, FALSE);              // vertex
  D3DLIGHT8 l{};
  l.Type = D3DLIGHT_SPOT;
  device.SetLight(1, l);
  device.EnableLight(1, true);
  // Light 9 is set on the device but expected to stay out of the vertex mask after the copy.
  device.SetLight(9, l);  // past the eight a vertex block follows

  StateMask vertex;
  vertex.Select(D3DSBT_VERTEXSTATE);
  // Only masked states are copied: LIGHTING arrives as FALSE, while SRCBLEND keeps the block's
  // default D3DBLEND_ONE.
  block.CopyFrom(device, vertex);
  EXPECT_EQ(block.rs[D3DRS_LIGHTING], static_cast<DWORD>(FALSE));
  EXPECT_EQ(block.rs[D3DRS_SRCBLEND], static_cast<DWORD>(D3DBLEND_ONE));
  ASSERT_EQ(vertex.lights.count(1), 1u);
  EXPECT_EQ(vertex.lights.count(9), 0u);
  EXPECT_EQ(block.lights.at(1).light.Type, D3DLIGHT_SPOT);
  EXPECT_TRUE(block.lights.at(1).enabled);

  // A recorded enable of a light the device does not have captures as off.
  StateMask recorded;
  recorded.lightEnables.insert(6);
  // The block starts with light 6 on, so the false result below can only come from the copy.
  block.lights[6].enabled = true;
  block.CopyFrom(device, recorded);
  EXPECT_FALSE(block.lights.at(6).enabled);
}

}  // namespace
}  // namespace velmora::d3d8
