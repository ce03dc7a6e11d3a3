// A triangle drawn with a vertex shader that transforms by c3-c6 and colours by c25.
#include "D3D8Fixture.h"

namespace d3d8test {
namespace {

// Each test runs inside an open scene on cleared colour and depth buffers, with a shader that
// takes positions in screen pixels through the c3-c6 transform and colours them from c25.
class VertexShaderTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    // Without a device there is nothing to set up, and TearDown makes the same check.
    if (!dev_) return;
    shader_ = MakeVertexShader(PositionDeclaration(), kTransformColourShader);
    ASSERT_NE(shader_, 0u);
    ASSERT_EQ(dev_->SetVertexShader(shader_), D3D_OK);
    LoadScreenTransform();
    ASSERT_EQ(dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_XRGB(0, 0, 0), 1.0f, 0), D3D_OK);
    ASSERT_EQ(dev_->BeginScene(), D3D_OK);
  }
  void TearDown() override {
    if (dev_) {
      dev_->EndScene();
      // Tests that make their own shader delete it themselves, so only the fixture's shader is
      // deleted here.
      dev_->DeleteVertexShader(shader_);
    }
    DeviceTest::TearDown();
  }
  // The ASSERT leaves only this helper on failure, and the test body carries on.
  void Triangle(XyzVertex a, XyzVertex b, XyzVertex c) {
    const XyzVertex v[3] = {a, b, c};
    ASSERT_EQ(dev_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof(XyzVertex)), D3D_OK);
  }
  DWORD shader_ = 0;
};

TEST_F(VertexShaderTest, TriangleLandsTopDownWithDirect3DPixelCentres) {
  LoadColour(1, 0, 0, 1);
  // Clockwise on screen: top-left, top-right, then down the left edge to row 32.
  Triangle({0, 0, 0.5f}, {64, 0, 0.5f}, {0, 32, 0.5f});
  // A quad whose edges fall just past pixel centres 1 and 16 (x = 0.4 to 16.4): Direct3D
  // puts centres on integers, so columns 1 to 16 are covered, not 1 to 15.
  LoadColour(0, 1, 0, 1);
  const XyzVertex quad[4] = {{0.4f, 40, 0.5f}, {16.4f, 40, 0.5f}, {0.4f, 48, 0.5f}, {16.4f, 48, 0.5f}};
  ASSERT_EQ(dev_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(XyzVertex)), D3D_OK);
  dev_->EndScene();
  const auto px = ReadBackBuffer();
  // Read back row-major with kSize pixels to a row, so pixel (x, y) is at y * kSize + x.
  auto at = [&](int x, int y) { return px[y * kSize + x]; };
  EXPECT_TRUE(Near(at(1, 1), 1, 0, 0, 1));    // top-left corner: inside
  EXPECT_TRUE(Near(at(60, 1), 1, 0, 0, 1));   // along the top edge
  EXPECT_TRUE(Near(at(1, 28), 1, 0, 0, 1));   // down the left edge
  // The triangle's left edge stops at row 32, so row 34 is cleared black.
  EXPECT_TRUE(Near(at(1, 34), 0, 0, 0, 1));   // below the triangle
  // The hypotenuse runs from (64, 0) to (0, 32), so at x = 60 it sits at y = 2, and (60, 28) lies
  // outside it.
  EXPECT_TRUE(Near(at(60, 28), 0, 0, 0, 1));  // right of the hypotenuse
  // Column 0's centre at x = 0 is left of the quad's edge at 0.4, and column 17's centre is right
  // of 16.4.
  EXPECT_TRUE(Near(at(0, 44), 0, 0, 0, 1));
  EXPECT_TRUE(Near(at(1, 44), 0, 1, 0, 1));
  EXPECT_TRUE(Near(at(16, 44), 0, 1, 0, 1));
  EXPECT_TRUE(Near(at(17, 44), 0, 0, 0, 1));
  EXPECT_TRUE(Near(at(5, 40), 0, 1, 0, 1));  // top edge row 40 included (centre on the edge)
  EXPECT_TRUE(Near(at(5, 48), 0, 0, 0, 1));  // bottom edge row 48 excluded
}

TEST_F(VertexShaderTest, DepthTestKeepsTheNearerTriangle) {
  LoadColour(0, 1, 0, 1);
  // Depth runs from 0.1 (nearest) to 0.6, and each later triangle is kept only where it is nearer
  // than what is already drawn.
  Triangle({0, 0, 0.3f}, {64, 0, 0.3f}, {0, 64, 0.3f});
  LoadColour(1, 0, 0, 1);  // farther: hidden
  Triangle({0, 0, 0.6f}, {64, 0, 0.6f}, {0, 64, 0.6f});
  LoadColour(0, 0, 1, 1);  // nearer, over the top half only
  Triangle({0, 0, 0.1f}, {64, 0, 0.1f}, {0, 32, 0.1f});
  dev_->EndScene();
  const auto px = ReadBackBuffer();
  EXPECT_TRUE(Near(px[4 * kSize + 4], 0, 0, 1, 1));
  // The blue triangle stops at row 32, so row 40 keeps the green drawn at 0.3 and not the red at
  // 0.6.
  EXPECT_TRUE(Near(px[40 * kSize + 4], 0, 1, 0, 1));
  // For this triangle a pixel is covered only where x + y < 64, so (60, 60) keeps the clear
  // colour.
  EXPECT_TRUE(Near(px[60 * kSize + 60], 0, 0, 0, 1));
}

TEST_F(VertexShaderTest, CullModesUseClockwiseFrontFaces) {
  struct Case {
    DWORD cull;
    bool clockwiseDrawn;
    bool counterDrawn;
  };
  // D3DCULL_CCW drops counter-clockwise triangles, so only the clockwise one should be drawn, and
  // D3DCULL_CW is the reverse.
  const Case cases[] = {{D3DCULL_CCW, true, false}, {D3DCULL_CW, false, true}, {D3DCULL_NONE, true, true}};
  for (const Case& c : cases) {
    // Each case clears first so that nothing from the previous cull mode can be read back.
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    dev_->SetRenderState(D3DRS_CULLMODE, c.cull);
    LoadColour(1, 0, 0, 1);
    Triangle({0, 0, 0.5f}, {32, 0, 0.5f}, {0, 32, 0.5f});  // clockwise on screen, top-left
    LoadColour(0, 1, 0, 1);
    Triangle({64, 64, 0.5f}, {64, 32, 0.5f}, {32, 64, 0.5f});  // counter-clockwise, bottom-right
    const auto px = ReadBackBuffer();
    SCOPED_TRACE(c.cull);
    EXPECT_TRUE(Near(px[4 * kSize + 4], c.clockwiseDrawn ? 1.f : 0.f, 0, 0, 1));
    EXPECT_TRUE(Near(px[60 * kSize + 60], 0, c.counterDrawn ? 1.f : 0.f, 0, 1));
  }
}

TEST_F(VertexShaderTest, Vs11HelpersAndSaturatedColours) {
  // rcp(0) is +infinity and rsq takes |x|; colour outputs are saturated; constants above 1 are kept.
  const DWORD shader = MakeVertexShader(PositionDeclaration(), R"(
void main() {
  oPos = vec4(dot(v0, c[3]), dot(v0, c[4]), dot(v0, c[5]), dot(v0, c[6]));
  float inf = rcp(0.0);
  oD0 = vec4(inf > 1e30 ? 1.0 : 0.0, rsq(-4.0), c[30].x, 1.0);
})");
  ASSERT_NE(shader, 0u);
  dev_->SetVertexShader(shader);
  const float big[4] = {3.0f, 0, 0, 0};
  dev_->SetVertexShaderConstant(30, big, 1);
  Triangle({0, 0, 0.5f}, {64, 0, 0.5f}, {0, 64, 0.5f});
  const auto px = ReadBackBuffer();
  // Worked expectation: rcp(0) is infinite and passes the 1e30 test, giving red 1; rsq(-4) is
  // 1/sqrt(4) = 0.5; c30.x = 3 is clamped to 1 in blue.
  EXPECT_TRUE(Near(px[2 * kSize + 2], 1, 0.5f, 1, 1));
  dev_->DeleteVertexShader(shader);
}

TEST_F(VertexShaderTest, DeclarationIsIndependentOfTheStride) {
  // 32-byte vertices through a declaration of one FLOAT3 and a D3DCOLOR at offset 12.
  struct Wide {
    float x, y, z;
    DWORD colour;
    float pad[4];
  };
  // The declaration reads only 16 bytes of each vertex, a FLOAT3 and a D3DCOLOR, while
  // DrawPrimitiveUP steps 32 bytes, so the padding must be skipped.
  const std::vector<DWORD> decl = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_REG(1, D3DVSDT_D3DCOLOR),
                                   D3DVSD_END()};
  const DWORD shader = MakeVertexShader(decl, R"(
void main() {
  oPos = vec4(dot(v0, c[3]), dot(v0, c[4]), dot(v0, c[5]), dot(v0, c[6]));
  oD0 = v1;
})");
  dev_->SetVertexShader(shader);
  const DWORD colour = D3DCOLOR_ARGB(255, 10, 200, 30);
  const Wide v[3] = {{0, 0, 0.5f, colour, {}}, {64, 0, 0.5f, colour, {}}, {0, 64, 0.5f, colour, {}}};
  static_assert(sizeof(Wide) == 32);
  ASSERT_EQ(dev_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof(Wide)), D3D_OK);
  const auto px = ReadBackBuffer();
  // The D3DCOLOR channels 10, 200 and 30 come out divided by 255 in the read-back pixel.
  EXPECT_TRUE(Near(px[2 * kSize + 2], 10 / 255.f, 200 / 255.f, 30 / 255.f, 1, 1));
  dev_->DeleteVertexShader(shader);
}

TEST_F(VertexShaderTest, DeclarationConstantsLoadWhenTheShaderIsSet) {
  const float red[4] = {1, 0, 0, 1};
  DWORD bits[4];
  std::memcpy(bits, red, sizeof(bits));
  // The constant's four float bit patterns follow the D3DVSD_CONST token in the declaration
  // itself.
  const std::vector<DWORD> decl = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_CONST(25, 1),
                                   bits[0], bits[1], bits[2], bits[3], D3DVSD_END()};
  const DWORD shader = MakeVertexShader(decl, kTransformColourShader);
  // This blue is replaced by the declaration's red once the shader is set, and both the constant
  // read back and the pixel drawn show red.
  LoadColour(0, 0, 1, 1);
  ASSERT_EQ(dev_->SetVertexShader(shader), D3D_OK);
  float c25[4] = {};
  dev_->GetVertexShaderConstant(25, c25, 1);
  EXPECT_EQ(c25[0], 1.0f);
  EXPECT_EQ(c25[2], 0.0f);
  Triangle({0, 0, 0.5f}, {64, 0, 0.5f}, {0, 64, 0.5f});
  EXPECT_TRUE(Near(ReadBackBuffer()[2 * kSize + 2], 1, 0, 0, 1));
  DWORD size = 0;
  ASSERT_EQ(dev_->GetVertexShaderDeclaration(shader, nullptr, &size), D3D_OK);
  // The size is in bytes: eight DWORD tokens, including the four constant words, make 32.
  EXPECT_EQ(size, decl.size() * 4);
  dev_->DeleteVertexShader(shader);
}

TEST_F(VertexShaderTest, BadShadersAreRefused) {
  // The handle starts non-zero, so the check below shows that a failed create sets it to 0.
  DWORD handle = 7;
  const auto broken = ShaderBlob(D3DVS_VERSION(1, 1), "void main() { oPos = nonsense; }");
  EXPECT_EQ(dev_->CreateVertexShader(PositionDeclaration().data(), broken.data(), &handle, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(handle, 0u);
  const auto pixelBlob = ShaderBlob(D3DPS_VERSION(1, 1), "void main() { r0 = v0; }");
  // A blob with a pixel shader version token is refused as a vertex shader.
  EXPECT_EQ(dev_->CreateVertexShader(PositionDeclaration().data(), pixelBlob.data(), &handle, 0), D3DERR_INVALIDCALL);
  const DWORD badRegister[] = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_REG(20, D3DVSDT_FLOAT3), D3DVSD_END()};
  const auto good = ShaderBlob(D3DVS_VERSION(1, 1), kTransformColourShader);
  EXPECT_EQ(dev_->CreateVertexShader(badRegister, good.data(), &handle, 0), D3DERR_INVALIDCALL);  // register 20
  // The low bit set marks a value as a shader handle rather than an FVF code, and no shader was
  // created with this one.
  EXPECT_EQ(dev_->SetVertexShader(0x12345 | 1), D3DERR_INVALIDCALL);
}

}  // namespace
}  // namespace d3d8test
