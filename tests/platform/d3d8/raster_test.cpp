// Rasterisation as Direct3D does it: pre-transformed quads on its pixel and texel centres,
// point sprites and their sizes, antialiased lines.
#include "D3D8Fixture.h"

namespace d3d8test {
namespace {

// Both state changes are skipped when the base set-up left no device. Otherwise depth testing and
// lighting are turned off, so what reaches the target depends only on coverage and the colour
// chosen by the texture stage.
class RasterTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    if (!dev_) return;
    dev_->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    dev_->SetRenderState(D3DRS_LIGHTING, FALSE);
  }
};

// An opaque white diffuse colour. Under SELECTARG1 the texture alone decides the colour; with the
// line's alpha blending it gives full alpha.
constexpr DWORD kWhiteColour = 0xFFFFFFFF;

// Fields follow the order of D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1. Draws declared with
// only XYZRHW | DIFFUSE still pass sizeof(TlVertex) as the stride, so the trailing u, v are
// stepped over.
struct TlVertex {
  float x, y, z, rhw;
  DWORD colour;
  float u, v;
};

TEST_F(RasterTest, PreTransformedQuadCoversItsPixelsAndMapsTexelsOneToOne) {
  struct Rect {
    int x, y, w, h;
  };
  // The cases are the full 64x64 target, an odd-sized rectangle away from the edges, a single
  // pixel, and a strip touching the right border.
  const Rect rects[] = {{0, 0, 64, 64}, {10, 7, 5, 3}, {31, 40, 1, 1}, {60, 0, 4, 64}};
  dev_->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
  // Linear filtering: a texel centre off by any fraction would blend in a neighbour.
  dev_->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
  dev_->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
  // The default first argument of stage 0 is the texture, so each pixel shows its texel without
  // the white diffuse colour.
  dev_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  for (const Rect& r : rects) {
    SCOPED_TRACE(testing::Message() << r.x << "," << r.y << " " << r.w << "x" << r.h);
    // One texel per covered pixel. Red steps by 37 per column and green by 53 per row, masked to a
    // byte, so neighbours differ. For example, texel (1, 2) is red 57, green 136, blue 200.
    std::vector<DWORD> texels(static_cast<std::size_t>(r.w) * r.h);
    for (int j = 0; j < r.h; ++j)
      for (int i = 0; i < r.w; ++i)
        texels[j * r.w + i] = D3DCOLOR_ARGB(255, (i * 37 + 20) & 0xFF, (j * 53 + 30) & 0xFF, 200);
    IDirect3DTexture8* t = TextureFromPixels(r.w, r.h, texels);
    ASSERT_NE(t, nullptr);
    dev_->SetTexture(0, t);
    // Cleared to black for every case, so any non-zero pixel outside the rectangle counts as
    // overdraw.
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    // Pixel centres sit on integers, so edges half a pixel before them cover exactly pixels r.x to
    // r.x + w - 1. Texel centres then meet pixel centres. For {10, 7, 5, 3}, x0 = 9.5 and pixel 12
    // gets u = 2.5 / 5 = 0.5, the centre of texel 2.
    const float x0 = r.x - 0.5f, y0 = r.y - 0.5f, x1 = r.x + r.w - 0.5f, y1 = r.y + r.h - 0.5f;
    const TlVertex quad[4] = {{x0, y0, 0.5f, 1, kWhiteColour, 0, 0},
                              {x1, y0, 0.5f, 1, kWhiteColour, 1, 0},
                              {x0, y1, 0.5f, 1, kWhiteColour, 0, 1},
                              {x1, y1, 0.5f, 1, kWhiteColour, 1, 1}};
    ASSERT_EQ(dev_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(TlVertex)), D3D_OK);
    const auto px = ReadBackBuffer();
    int outside = 0, wrong = 0;
    for (int y = 0; y < static_cast<int>(kSize); ++y)
      for (int x = 0; x < static_cast<int>(kSize); ++x) {
        // Alpha is masked off, so only colour counts as drawn.
        const DWORD p = px[y * kSize + x] & 0xFFFFFF;
        const bool in = x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
        if (!in) {
          outside += p != 0;
          continue;
        }
        const Rgba want = Unpack(texels[(y - r.y) * r.w + (x - r.x)]);
        // Mismatches are counted rather than reported one by one, so a shifted mapping gives one
        // failure per rectangle and not thousands.
        if (!Near(px[y * kSize + x], want.r / 255.f, want.g / 255.f, want.b / 255.f, 1, 2, false)) ++wrong;
      }
    EXPECT_EQ(outside, 0) << "pixels drawn outside the rectangle";
    EXPECT_EQ(wrong, 0) << "pixels inside that do not show their own texel";
    // Unbound before release, so the stage holds no pointer to the freed texture.
    dev_->SetTexture(0, nullptr);
    t->Release();
  }
}

TEST_F(RasterTest, PointSpriteSizeComesFromTheVertexOrTheStateWithinTheClamps) {
  // Quadrants: red top-left, green top-right, blue bottom-left, white bottom-right.
  IDirect3DTexture8* t = TextureFromPixels(2, 2, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF});
  ASSERT_NE(t, nullptr);
  dev_->SetTexture(0, t);
  dev_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  // With sprites on, each point is drawn as a square whose texture coordinates run from 0 to 1
  // across it.
  dev_->SetRenderState(D3DRS_POINTSPRITEENABLE, TRUE);
  DWORD defaultMax = 0;
  // The test changes the maximum per case, so the device's starting value is kept and put back at
  // the end.
  dev_->GetRenderState(D3DRS_POINTSIZE_MAX, &defaultMax);
  const std::vector<DWORD> decl = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_REG(1, D3DVSDT_FLOAT1),
                                   D3DVSD_END()};
  // As the particle layer's shader: the size is an output of the vertex program.
  const DWORD vs = MakeVertexShader(decl, R"(
void main() {
  oPos = vec4(dot(v0, c[3]), dot(v0, c[4]), dot(v0, c[5]), dot(v0, c[6]));
  oPts = v1.x;
  oD0 = vec4(1.0);
})");
  ASSERT_NE(vs, 0u);
  // Fields follow the FVF order for XYZRHW | PSIZE | DIFFUSE, where the size comes after the
  // position and before the colour.
  struct PointVertex {
    float x, y, z, rhw, size;
    DWORD colour;
  };
  struct Case {
    const char* name;
    bool vertexSize, shader;
    float vertex, state, min, max;
  };
  // Every case should come out at 16 pixels. The state alone gives 16, a vertex 16 beats a state
  // 4, a vertex 40 is cut to the maximum 16, a vertex 4 is raised to the minimum 16, and the
  // shader writes 16.
  const Case cases[] = {
      {"state size", false, false, 0, 16, 0, 64},
      {"vertex size over the state", true, false, 16, 4, 0, 64},
      {"clamped to the maximum", true, false, 40, 4, 0, 16},
      {"raised to the minimum", true, false, 4, 4, 16, 64},
      {"vertex shader size", true, true, 16, 4, 0, 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    // These render states carry a float's bit pattern in their DWORD, which FloatBits gives.
    dev_->SetRenderState(D3DRS_POINTSIZE, FloatBits(c.state));
    dev_->SetRenderState(D3DRS_POINTSIZE_MIN, FloatBits(c.min));
    dev_->SetRenderState(D3DRS_POINTSIZE_MAX, FloatBits(c.max));
    if (c.shader) {
      // The shader takes its position from rows c3 to c6. Loading the screen transform lets the
      // untransformed (32, 32) land on pixel 32 as in the pre-transformed cases.
      LoadScreenTransform();
      // Position followed by the size read as v1.x, matching the FLOAT3 + FLOAT1 declaration. The
      // stride is 16 bytes.
      const float v[4] = {32, 32, 0.5f, c.vertex};
      dev_->SetVertexShader(vs);
      ASSERT_EQ(dev_->DrawPrimitiveUP(D3DPT_POINTLIST, 1, v, sizeof(v)), D3D_OK);
    } else {
      const PointVertex p{32, 32, 0.5f, 1, c.vertex, 0xFFFFFFFF};
      dev_->SetVertexShader(D3DFVF_XYZRHW | (c.vertexSize ? D3DFVF_PSIZE : 0) | D3DFVF_DIFFUSE);
      if (c.vertexSize) {
        ASSERT_EQ(dev_->DrawPrimitiveUP(D3DPT_POINTLIST, 1, &p, sizeof(PointVertex)), D3D_OK);
      } else {
        // Without a per-vertex size the point takes D3DRS_POINTSIZE. The TlVertex is drawn at its
        // full stride under an FVF that ignores its u, v.
        const TlVertex q{32, 32, 0.5f, 1, 0xFFFFFFFF, 0, 0};
        dev_->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
        ASSERT_EQ(dev_->DrawPrimitiveUP(D3DPT_POINTLIST, 1, &q, sizeof(TlVertex)), D3D_OK);
      }
    }
    const auto px = ReadBackBuffer();
    // The bounds start outside the 64-pixel target, so the first lit pixel sets all four.
    int minX = 99, minY = 99, maxX = -1, maxY = -1, count = 0;
    for (int y = 0; y < static_cast<int>(kSize); ++y)
      for (int x = 0; x < static_cast<int>(kSize); ++x)
        if (px[y * kSize + x] & 0xFFFFFF) {
          ++count;
          minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
        }
    // A 16-pixel sprite centred on pixel 32 covers pixels 24 to 39, its corners the texture's.
    EXPECT_EQ(count, 256);
    EXPECT_EQ(minX, 24);
    EXPECT_EQ(maxX, 39);
    EXPECT_EQ(minY, 24);
    EXPECT_EQ(maxY, 39);
    // Top-left red and bottom-right white show the sprite's v runs down the screen, matching the
    // texture's rows.
    EXPECT_TRUE(Near(px[24 * kSize + 24], 1, 0, 0, 1));
    EXPECT_TRUE(Near(px[24 * kSize + 39], 0, 1, 0, 1));
    EXPECT_TRUE(Near(px[39 * kSize + 24], 0, 0, 1, 1));
    EXPECT_TRUE(Near(px[39 * kSize + 39], 1, 1, 1, 1));
  }
  // Sprite mode, the size clamps, the shader and the texture are reset, so later tests in the
  // fixture start without them.
  dev_->SetRenderState(D3DRS_POINTSPRITEENABLE, FALSE);
  dev_->SetRenderState(D3DRS_POINTSIZE_MIN, FloatBits(0));
  dev_->SetRenderState(D3DRS_POINTSIZE_MAX, defaultMax);
  dev_->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
  dev_->DeleteVertexShader(vs);
  dev_->SetTexture(0, nullptr);
  t->Release();
}

TEST_F(RasterTest, EdgeAntialiasingSoftensLinesUnderSourceAlphaBlending) {
  // A shallow white line over black, blended by its alpha: with edge antialiasing the pixels
  // along it take partial coverage; without, each is either lit or not. Dithering changes nothing.
  const TlVertex line[2] = {{2, 10.3f, 0.5f, 1, kWhiteColour, 0, 0}, {61, 29.7f, 0.5f, 1, kWhiteColour, 0, 0}};
  dev_->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
  // SELECTARG2 at stage 0 takes the diffuse colour and alpha, so no texture is needed.
  dev_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  dev_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
  // Blending source alpha over black turns any coverage alpha into grey, which the green channel
  // then measures.
  dev_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  dev_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  dev_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  // The lambda returns the number of partly lit pixels, with green strictly between 10 and 245.
  // The requirement of more than 40 lit pixels checks that the line was drawn at all in each mode.
  auto partial = [&](BOOL antialias, BOOL dither) {
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    dev_->SetRenderState(D3DRS_EDGEANTIALIAS, antialias);
    // Dithering must be accepted even though the results below must not change.
    EXPECT_EQ(dev_->SetRenderState(D3DRS_DITHERENABLE, dither), D3D_OK);
    EXPECT_EQ(dev_->DrawPrimitiveUP(D3DPT_LINELIST, 1, line, sizeof(TlVertex)), D3D_OK);
    int n = 0, lit = 0;
    for (DWORD p : ReadBackBuffer()) {
      const int g = Unpack(p).g;
      n += g > 10 && g < 245;
      lit += g > 10;
    }
    EXPECT_GT(lit, 40);
    return n;
  };
  // Without antialiasing there are no partly lit pixels, whether or not dithering is on. With it,
  // more than 20 pixels must be in between.
  EXPECT_EQ(partial(FALSE, FALSE), 0);
  EXPECT_EQ(partial(FALSE, TRUE), 0);
  EXPECT_GT(partial(TRUE, FALSE), 20);
  // Antialiasing and blending are turned off again so they do not carry into other draws.
  dev_->SetRenderState(D3DRS_EDGEANTIALIAS, FALSE);
  dev_->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
}

}  // namespace
}  // namespace d3d8test
