// The landscape's own rules without a device: the transform, the spectral synthesis and its
// normalisation, when the terrain is made again, the mirrored grid and the flight.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "FFT2D.h"
#include "FractalSurface.h"
#include "FractalTerrain.h"

namespace {

// A terrain whose pos takes the given values the way a frame hands them over.
void SetValues(CFractalTerrain& terrain, int pos, float roughness, float seed, float scale, float speed = 0.5f,
               float swing = 0.0f) {
  // m_fValue[pos] is indexed by the named constants. The values are written directly, and
  // FrameMove reads them on its next call.
  float* value = terrain.m_fValue[pos];
  value[CFractalTerrain::kRoughness] = roughness;
  value[CFractalTerrain::kSeed] = seed;
  value[CFractalTerrain::kScale] = scale;
  value[CFractalTerrain::kSpeed] = speed;
  value[CFractalTerrain::kSwing] = swing;
}

// This collects the m_iN / 2 by m_iN / 2 block of heights row by row. It is the same block the
// tests write through Coefficient.
std::vector<float> Heights(const CFractalSurface& surface) {
  std::vector<float> heights;
  for (int j = 0; j < surface.m_iN / 2; ++j)
    for (int i = 0; i < surface.m_iN / 2; ++i) heights.push_back(surface.Height(j, i));
  return heights;
}

TEST(FractalFFT2D, MatchesTheDirectSumForEverySize) {
  // The sizes include n = 1, where the transform must return its single input unchanged.
  for (int n : {1, 2, 8, 16}) {
    CFFT2D fft;
    fft.Init(n);
    std::vector<std::complex<double>> input(n * n);
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) {
        // The inputs are irregular, with no symmetry, so that mixing up real and imaginary parts
        // or swapping j and i would show.
        input[j * n + i] = {std::sin(1.3 * j + 0.7 * i + 0.2), std::cos(0.4 * j * i + 1.1) - 0.5};
        fft.Re(j, i) = static_cast<float>(input[j * n + i].real());
        fft.Im(j, i) = static_cast<float>(input[j * n + i].imag());
      }
    fft.Transform();
    for (int k = 0; k < n; ++k)
      for (int l = 0; l < n; ++l) {
        std::complex<double> sum = 0.0;
        for (int j = 0; j < n; ++j)
          for (int i = 0; i < n; ++i)
            sum += input[j * n + i] * std::polar(1.0, 2.0 * M_PI * (static_cast<double>(k * j) / n +
                                                                    static_cast<double>(l * i) / n));
        EXPECT_NEAR(fft.Re(k, l), sum.real(), 1e-3) << n << " " << k << "," << l;
        EXPECT_NEAR(fft.Im(k, l), sum.imag(), 1e-3) << n << " " << k << "," << l;
      }
  }
}

TEST(FractalSurface, AmplitudesFollowThePowerLawAndAreBuiltOnlyForANewExponent) {
  CFractalSurface surface(16);
  surface.SetExponent(1.25f);
  const int w = surface.m_iHalf1;
  // For N = 16 the amplitude table rows are N / 2 + 1 = 9 wide.
  ASSERT_EQ(w, 9);
  EXPECT_EQ(surface.m_Amplitude[0], 0.0f);
  EXPECT_NEAR(surface.m_Amplitude[0 * w + 1], 1.0f, 1e-6);
  // The amplitude is (j² + i²)^(-(β + 1) / 2). For β = 1.25 at (3, 4) this gives 25^-1.125. The DC
  // entry at index 0 is 0.
  EXPECT_NEAR(surface.m_Amplitude[3 * w + 4], std::pow(25.0f, -1.125f), 1e-7);  // row j = 3, column i = 4
  EXPECT_NEAR(surface.m_Amplitude[8 * w + 8], std::pow(128.0f, -1.125f), 1e-7);
  // Entry 5 is row 0, column 5, with j² + i² = 25. It is overwritten so that the test can see
  // whether SetExponent rebuilds the table. With β = 2 it becomes 25^-1.5.
  surface.m_Amplitude[5] = 42.0f;
  surface.SetExponent(1.25f);
  EXPECT_EQ(surface.m_Amplitude[5], 42.0f) << "the same exponent keeps the table";
  surface.SetExponent(2.0f);
  EXPECT_NEAR(surface.m_Amplitude[5], std::pow(25.0f, -1.5f), 1e-7);
}

TEST(FractalSurface, RandomValuesSpanPlusMinusRootTwelve) {
  CFractalSurface surface(16);
  surface.Seed(7);
  const float root12 = std::sqrt(12.0f);
  float low = 10.0f, high = -10.0f;
  // Over 20000 draws, both ends of ±√12 are approached to within 0.01, and neither is exceeded by
  // more than rounding.
  for (int k = 0; k < 20000; ++k) {
    const float v = surface.RandomValue();
    low = std::min(low, v);
    high = std::max(high, v);
  }
  EXPECT_GE(low, -root12 - 1e-4f);
  EXPECT_LE(high, root12 + 1e-4f);
  EXPECT_LT(low, -root12 + 0.01f);
  EXPECT_GT(high, root12 - 0.01f);
  // seeds 2k and 2k + 1 are one seed
  surface.Seed(8);
  const float a = surface.RandomValue();
  surface.Seed(9);
  EXPECT_EQ(surface.RandomValue(), a);
}

TEST(FractalSurface, SynthesisIsRealRepeatableAndStretchedToTheHeight) {
  for (int n : {16, 64}) {
    CFractalSurface surface(n);
    surface.Seed(100);
    surface.SetExponent(1.25f);
    surface.Synthesize();
    float largestImaginary = 0.0f, largestReal = 0.0f;
    // The imaginary part must stay below 1e-4 of the largest real part. The real part must be
    // larger than 0.1 so that the synthesis is not trivially zero.
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) {
        largestImaginary = std::max(largestImaginary, std::fabs(surface.m_FFT.Im(j, i)));
        largestReal = std::max(largestReal, std::fabs(surface.m_FFT.Re(j, i)));
      }
    EXPECT_GT(largestReal, 0.1f);
    EXPECT_LT(largestImaginary, largestReal * 1e-4f) << "point-symmetric coefficients give real heights";

    surface.FindRange();
    EXPECT_LT(surface.m_fMinimum, surface.m_fMaximum);
    // Normalize(15, 2.01) maps the found range onto exactly 0 to 15. It sets m_fMinimum and
    // m_fMaximum to match.
    surface.Normalize(15.0f, 2.01f);
    EXPECT_EQ(surface.m_fMinimum, 0.0f);
    EXPECT_EQ(surface.m_fMaximum, 15.0f);
    const std::vector<float> heights = Heights(surface);
    float low = 100.0f, high = -100.0f;
    for (float h : heights) {
      low = std::min(low, h);
      high = std::max(high, h);
    }
    EXPECT_NEAR(low, 0.0f, 1e-5);
    EXPECT_NEAR(high, 15.0f, 1e-4);

    // A fresh surface with the same seed and exponent must give identical floats, so the synthesis
    // carries no state beyond these inputs.
    CFractalSurface again(n);
    again.Seed(100);
    again.SetExponent(1.25f);
    again.Synthesize();
    again.FindRange();
    again.Normalize(15.0f, 2.01f);
    EXPECT_EQ(Heights(again), heights);
  }
}

TEST(FractalSurface, PowerBendsTheHeightsAndAFlatSurfaceKeepsThem) {
  CFractalSurface surface(16);
  for (int j = 0; j < 8; ++j)
    for (int i = 0; i < 8; ++i) surface.Coefficient(j, i) = static_cast<float>(i);  // 0..7
  surface.FindRange();
  surface.Normalize(14.0f, 2.0f);
  // Heights map as H x ((h - min) / (max - min))^power. Height 7 gives 14, and height 1 gives 14 x
  // (1/7)² = 14/49.
  EXPECT_NEAR(surface.Height(3, 7), 14.0f, 1e-5);
  EXPECT_NEAR(surface.Height(3, 1), 14.0f / 49.0f, 1e-5);
  surface.FindRange();
  // A power of 0 is treated as linear, not as x^0. After FindRange the range is 0 to 14, so 14/49
  // maps to 7 x (14/49) / 14 = 1/7.
  surface.Normalize(7.0f, 0.0f);  // no power: a straight stretch of 14 / 49 out of 14
  EXPECT_NEAR(surface.Height(5, 1), 1.0f / 7.0f, 1e-5);

  for (int j = 0; j < 8; ++j)
    for (int i = 0; i < 8; ++i) surface.Coefficient(j, i) = 2.5f;
  surface.FindRange();
  // With a flat surface min equals max. Normalize then leaves every height at 2.5 and the maximum
  // at 2.5 instead of stretching to 15.
  surface.Normalize(15.0f, 2.0f);
  for (float h : Heights(surface)) EXPECT_EQ(h, 2.5f);
  EXPECT_EQ(surface.m_fMaximum, 2.5f);
}

// When a frame's values make the terrain again: a marked height survives only when it is not.
TEST(FractalTerrain, RegeneratesOnlyWhenTheShapeReallyChanges) {
  const struct {
    const char* what;
    float roughness, seed, scale;
    bool regenerated;
  } cases[] = {
      {"same values", 0.5f, 0.5f, 0.5f, false},
      {"seed of the same integer", 0.5f, 0.504f, 0.5f, false},
      {"next seed", 0.5f, 0.506f, 0.5f, true},
      {"roughness under 0.01 in beta", 0.506f, 0.5f, 0.5f, false},
      {"roughness over 0.01 in beta", 0.508f, 0.5f, 0.5f, true},
      {"scale under 0.1 in scale x 3", 0.5f, 0.5f, 0.53f, false},
      {"scale over 0.1 in scale x 3", 0.5f, 0.5f, 0.54f, true},
  };
  for (const auto& c : cases) {
    CFractalTerrain terrain;
    for (int pos = 0; pos < 2; ++pos) {
      SetValues(terrain, pos, 0.5f, 0.5f, 0.5f);
      terrain.FrameMove(pos, nullptr, 0.0f, 0.0f);
      // The coefficient is marked after the first build. Height reads the same storage, so the
      // mark survives only if the second FrameMove does not rebuild.
      terrain.m_pSurface[pos]->Coefficient(1, 1) = -99.0f;
      SetValues(terrain, pos, c.roughness, c.seed, c.scale);
      terrain.FrameMove(pos, nullptr, 0.1f, 0.1f);
      EXPECT_EQ(terrain.m_pSurface[pos]->Height(1, 1) != -99.0f, c.regenerated) << c.what << " pos " << pos;
    }
  }
}

TEST(FractalTerrain, TheSameValuesAlwaysGiveTheSameLandscape) {
  CFractalTerrain terrain;
  SetValues(terrain, 0, 0.3f, 0.25f, 0.7f);
  terrain.FrameMove(0, nullptr, 0.0f, 0.0f);
  const std::vector<float> first = Heights(*terrain.m_pSurface[0]);
  SetValues(terrain, 0, 0.9f, 0.8f, 0.1f);
  terrain.FrameMove(0, nullptr, 0.0f, 0.0f);
  EXPECT_NE(Heights(*terrain.m_pSurface[0]), first);
  SetValues(terrain, 0, 0.3f, 0.25f, 0.7f);
  terrain.FrameMove(0, nullptr, 0.0f, 0.0f);
  EXPECT_EQ(Heights(*terrain.m_pSurface[0]), first);

  // another terrain, after the shared generator has been drawn from elsewhere
  CFractalSurface::RandomMT();
  CFractalTerrain other;
  SetValues(other, 0, 0.3f, 0.25f, 0.7f);
  other.FrameMove(0, nullptr, 0.0f, 0.0f);
  EXPECT_EQ(Heights(*other.m_pSurface[0]), first);
}

TEST(FractalTerrain, GridIsMirroredSoTilesMeetWithoutSeams) {
  CFractalTerrain terrain;
  // RestoreDeviceObjects with a null device still prepares the position, normal and index arrays
  // that the tests below read.
  ASSERT_EQ(terrain.RestoreDeviceObjects(nullptr), 0);
  for (int pos = 0; pos < 2; ++pos) {
    const int N = CFractalTerrain::GridSize(pos);
    SetValues(terrain, pos, 0.5f, 0.3f, 0.5f);
    terrain.FrameMove(pos, nullptr, 0.0f, 0.0f);
    // Without a vertex buffer, BuildVertices returns false but still fills m_pPosition and
    // m_pNormal.
    EXPECT_FALSE(terrain.BuildVertices(pos)) << "no buffer: positions only";
    const D3DXVECTOR3* p = terrain.m_pPosition[pos];
    const CFractalSurface& surface = *terrain.m_pSurface[pos];
    float spread = 0.0f;
    for (int k = 0; k < N; ++k) {
      EXPECT_EQ(p[k].y, p[(N - 1) * N + k].y) << "first and last row, column " << k;
      EXPECT_EQ(p[k * N].y, p[k * N + N - 1].y) << "first and last column, row " << k;
      spread = std::max(spread, std::fabs(p[k * N + k].y - p[0].y));
    }
    // Across the diagonal, heights must differ by more than 0.5, so that matching edges are not
    // explained by a flat grid.
    EXPECT_GT(spread, 0.5f);
    // vertex (row h, column i) at (i - N/2, height, h - N/2); the upper half mirrors the lower
    EXPECT_EQ(p[3 * N + 5].x, 5.0f - N / 2);
    EXPECT_EQ(p[3 * N + 5].z, 3.0f - N / 2);
    EXPECT_EQ(p[3 * N + 5].y, surface.Height(3, 5));
    // Mirroring (h, i) to (N - 1 - h, N - 1 - i) gives the same height. This is why the opposite
    // edges match and the tiles meet without seams.
    EXPECT_EQ(p[(N - 1 - 3) * N + (N - 1 - 5)].y, surface.Height(3, 5));
    for (int v = 0; v < N * N; ++v) {
      const D3DXVECTOR3& n = terrain.m_pNormal[pos][v];
      EXPECT_NEAR(n.x * n.x + n.y * n.y + n.z * n.z, 1.0f, 1e-4);
      EXPECT_GT(n.y, 0.0f) << "a height field faces up everywhere";
    }
  }
}

TEST(FractalTerrain, IndexDataWalksTheGridInTwoTrianglesPerCell) {
  CFractalTerrain terrain;
  ASSERT_EQ(terrain.RestoreDeviceObjects(nullptr), 0);
  // The main grid is 64 vertices wide and the preview grid 16, so there are 63² and 15² cells,
  // each with 6 indices.
  EXPECT_EQ(CFractalTerrain::IndexCount(0), 6 * 63 * 63);
  EXPECT_EQ(CFractalTerrain::IndexCount(1), 6 * 15 * 15);
  // The vertex index is row x 16 + column, so the first preview cell is split into (0, 16, 17) and
  // (0, 17, 1).
  const WORD first[6] = {0, 16, 17, 0, 17, 1};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(terrain.m_pIndex[1][k], first[k]);
  const WORD* last = terrain.m_pIndex[0] + CFractalTerrain::IndexCount(0) - 6;
  // The last cell of the main grid is at row 62, column 62. e is its top-left vertex and f the one
  // a row below.
  const WORD e = 64 * 62 + 62, f = 64 * 63 + 62;
  const WORD expected[6] = {e, f, static_cast<WORD>(f + 1), e, static_cast<WORD>(f + 1), static_cast<WORD>(e + 1)};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(last[k], expected[k]);
}

TEST(FractalTerrain, FlatSurfaceLiesLevelWithNormalsStraightUp) {
  CFractalTerrain terrain;
  ASSERT_EQ(terrain.RestoreDeviceObjects(nullptr), 0);
  for (int j = 0; j < 8; ++j)
    for (int i = 0; i < 8; ++i) terrain.m_pSurface[1]->Coefficient(j, i) = 4.0f;
  terrain.BuildVertices(1);
  for (int v = 0; v < 256; ++v) {
    EXPECT_EQ(terrain.m_pPosition[1][v].y, 4.0f);
    EXPECT_NEAR(terrain.m_pNormal[1][v].y, 1.0f, 1e-6);
  }
}

TEST(FractalTerrain, PreviewFliesATenthAsFastAndBothWrapByOneTile) {
  CFractalTerrain terrain;
  for (int pos = 0; pos < 2; ++pos) SetValues(terrain, pos, 0.5f, 0.5f, 0.5f, 0.5f);
  terrain.Render(0, nullptr, 0.0f, 0.1f);
  terrain.Render(1, nullptr, 0.0f, 0.1f);
  // Scroll grows by elapsed x speed x 100, which gives 0.1 x 0.5 x 100 = 5. The preview gets a
  // tenth of that, 0.5.
  EXPECT_FLOAT_EQ(terrain.m_fScroll[0], 5.0f);
  EXPECT_FLOAT_EQ(terrain.m_fScroll[1], 0.5f);

  terrain.m_fScroll[0] = 62.5f;
  // 62.5 + 1 = 63.5 wraps by the 63-cell tile to 0.5.
  terrain.Render(0, nullptr, 0.0f, 0.02f);  // + 1
  EXPECT_NEAR(terrain.m_fScroll[0], 0.5f, 1e-5);
  terrain.m_fScroll[1] = 14.5f;
  terrain.Render(1, nullptr, 0.0f, 0.02f);  // + 0.1: still within the tile
  EXPECT_NEAR(terrain.m_fScroll[1], 14.6f, 1e-5);
  // 14.6 + 0.5 = 15.1 wraps by the 15-cell preview tile to 0.1.
  terrain.Render(1, nullptr, 0.0f, 0.1f);
  EXPECT_NEAR(terrain.m_fScroll[1], 0.1f, 1e-5);

  terrain.Reset(0);
  EXPECT_EQ(terrain.m_fScroll[0], 0.0f);
}

TEST(FractalTerrain, CameraLooksAheadFromAboveAndSwingsWithItsValue) {
  CFractalTerrain terrain;
  SetValues(terrain, 0, 0.5f, 0.5f, 0.5f, 0.5f, 0.0f);
  terrain.m_fScroll[0] = 7.0f;
  terrain.FrameMove(0, nullptr, 2.0f, 0.0f);
  // With scroll 7, the eye sits at height 15 above z = 7 and looks at a point 10 ahead and 1
  // lower.
  D3DXVECTOR3 eye(0.0f, 15.0f, 7.0f), ahead(0.0f, 14.0f, 17.0f), seen;
  D3DXVec3TransformCoord(&seen, &eye, &terrain.m_matView);
  EXPECT_NEAR(D3DXVec3Length(&seen), 0.0f, 1e-4);
  D3DXVec3TransformCoord(&seen, &ahead, &terrain.m_matView);
  EXPECT_NEAR(seen.x, 0.0f, 1e-4);
  EXPECT_NEAR(seen.y, 0.0f, 1e-4);
  EXPECT_GT(seen.z, 0.0f);

  const D3DXMATRIXA16 still = terrain.m_matView;
  SetValues(terrain, 0, 0.5f, 0.5f, 0.5f, 0.5f, 1.0f);
  terrain.FrameMove(0, nullptr, 2.0f, 0.0f);
  // With swing 1 at time 2, the eye moves sideways to x = 2 sin(0.6), and the view's rotation
  // changes too.
  eye = D3DXVECTOR3(2.0f * std::sin(0.6f), 15.0f, 7.0f);
  D3DXVec3TransformCoord(&seen, &eye, &terrain.m_matView);
  EXPECT_NEAR(D3DXVec3Length(&seen), 0.0f, 1e-4);
  EXPECT_NE(terrain.m_matView._11, still._11);
}

}  // namespace
