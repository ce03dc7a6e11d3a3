// The background layer's models on their own: the noise tables, the plasma and smoke images and
// their upload into the work texture, the daylight spectra, the sun and sky model and the dome.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "DX8Vertex.h"
#include "NoiseTexture.h"
#include "PerlinNoise.h"
#include "RegularCurve.h"
#include "SkyDome.h"
#include "DaylightColour.h"
#include "SunSky.h"
#include "engine_fixture.h"
#include "win/crt.h"

namespace {

constexpr float kPi = 3.14159265358979f;

// ---- noise tables

TEST(PerlinNoise, TablesTakeTheirNumbersFromTheProgramsGenerator) {
  // 256 entries of 1 + 2 + 3 gradient components, then 255 swaps
  win::srand(1);
  // 256 × 6 + 255 = 1791 draws for the tables, plus one more. After reseeding, the first rand
  // following InitPerlinTables must equal that last number, so init takes exactly 1791 draws.
  std::vector<int> fresh(256 * 6 + 255 + 1);
  for (int& v : fresh) v = win::rand();
  win::srand(1);
  InitPerlinTables();
  EXPECT_EQ(win::rand(), fresh.back());

  // the same seed gives the same noise
  const float a = PerlinNoise3(0.37f, 1.21f, 2.5f);
  win::srand(1);
  InitPerlinTables();
  EXPECT_EQ(PerlinNoise3(0.37f, 1.21f, 2.5f), a);
}

TEST(PerlinNoise, ZeroOnTheLatticeSmoothAndBoundedBetween) {
  win::srand(7);
  InitPerlinTables();
  // All three coordinates are whole numbers, including 256, 255 and the negative -3, so each point
  // lies on the lattice and the noise is exactly 0.
  for (float p : {0.0f, 1.0f, 17.0f, 255.0f, 256.0f, -3.0f}) EXPECT_EQ(PerlinNoise3(p, 2.0f, 5.0f), 0.0f) << p;
  float largest = 0.0f;
  bool varies = false;
  // 400 samples along a diagonal: some must exceed 0.05 in size, none may exceed 1, and a step of
  // 0.001 in x must change the value by less than 0.01.
  for (int i = 0; i < 400; ++i) {
    const float x = 0.173f * static_cast<float>(i), y = 0.071f * static_cast<float>(i), z = 0.5f;
    const float n = PerlinNoise3(x, y, z);
    largest = std::max(largest, std::fabs(n));
    varies = varies || std::fabs(n) > 0.05f;
    // a step of 1/1000 moves the noise only a little
    EXPECT_LT(std::fabs(PerlinNoise3(x + 0.001f, y, z) - n), 0.01f) << i;
  }
  EXPECT_TRUE(varies);
  EXPECT_LE(largest, 1.0f);
  // the lattice repeats every 256 units
  EXPECT_NEAR(PerlinNoise3(3.3f, 4.4f, 5.5f), PerlinNoise3(259.3f, 4.4f, 5.5f), 1e-3f);
}

// ---- generators

class NoiseImage : public testing::Test {
 protected:
  void SetUp() override { noise.SetSize(16); }
  // Rows are RowLength values long, wider than the image (72 for 64, 24 for 16). The extra 8
  // columns let the relief read up to j + 7 past the last column.
  float Value(int i, int j) const { return noise.m_Values[static_cast<std::size_t>(i) * noise.RowLength() + j]; }
  CNoiseTexture noise;
};

TEST_F(NoiseImage, StartsAsOneOctaveOfPlasmaSixtyFourSquare) {
  CNoiseTexture fresh;
  EXPECT_EQ(fresh.m_iSize, 64);
  // 64 rows of 72 values each; SetSize(16) reallocates to 16 rows of 24.
  EXPECT_EQ(fresh.m_Values.size(), 64u * 72u);
  EXPECT_EQ(fresh.m_Pixels.size(), 64u * 72u);
  EXPECT_EQ(fresh.m_iOctaves, 1);
  EXPECT_EQ(fresh.m_iMode, 0);
  EXPECT_EQ(fresh.m_fPhase, 0.0f);
  EXPECT_EQ(fresh.m_pTexture, nullptr);
  fresh.SetSize(16);
  EXPECT_EQ(fresh.m_Values.size(), 16u * 24u);
}

// Pixel channels are offset + scale × |v(i, j) − v(i, j + k)|, with k = 7 for red, 3 for green and
// 1 for blue, clamped to [0, 1] and scaled by 255.
TEST_F(NoiseImage, PlasmaReliefDifferencesTheColumnsToTheRight) {
  noise.m_iOctaves = 4;
  noise.m_fTime = 1.25f;
  noise.m_fColorScale[0] = 5.0f;
  noise.m_fColorScale[1] = 3.0f;
  noise.m_fColorScale[2] = 4.0f;
  for (float& o : noise.m_fColorOffset) o = 0.1f;
  noise.GeneratePlasma();
  // the values: four octaves at 0.5, 1, 2, 4 with weights 1, 1/2, 1/4, 1/8
  for (int i : {0, 5, 15})
    for (int j : {0, 9, 16, 23}) {
      float v = 0.0f;
      const float x = static_cast<float>(j) / 16.0f, y = static_cast<float>(i) / 16.0f;
      for (int k = 0; k < 4; ++k) {
        // For k = 0..3, f is 0.5, 1, 2, 4, with weight 1/(1 << k). Each octave samples at (f·j/16,
        // f·i/16, f·time).
        const float f = 0.5f * static_cast<float>(1 << k);
        v += PerlinNoise3(f * x, f * y, f * 1.25f) / static_cast<float>(1 << k);
      }
      EXPECT_NEAR(Value(i, j), v, 1e-6f) << i << "," << j;
    }
  // Clamps, then truncates: 1.2 gives 255, −0.1 gives 0, 0.5 gives 127.
  auto channel = [](float v) { return static_cast<DWORD>(std::min(std::max(v, 0.0f), 1.0f) * 255.0f); };
  for (int i : {0, 7, 15})
    for (int j : {0, 8, 15}) {
      const DWORD p = noise.PixelAt(i, j);
      EXPECT_EQ(p >> 24, 0xFFu);
      EXPECT_EQ((p >> 16) & 0xFF, channel(0.1f + 5.0f * std::fabs(Value(i, j) - Value(i, j + 7))));
      EXPECT_EQ((p >> 8) & 0xFF, channel(0.1f + 3.0f * std::fabs(Value(i, j) - Value(i, j + 3))));
      EXPECT_EQ(p & 0xFF, channel(0.1f + 4.0f * std::fabs(Value(i, j) - Value(i, j + 1))));
    }
}

TEST_F(NoiseImage, SmokeRisesFromTheBottomAndLoopsSeamlessly) {
  noise.m_iMode = 1;
  noise.m_fColorScale[0] = 1.0f;
  noise.m_fPhase = 0.0f;
  noise.Generate();
  const std::vector<DWORD> start = noise.m_Pixels;
  // v = 0.5 - (y + noise): dark at the top, light at the bottom
  EXPECT_LT(noise.PixelAt(0, 8) & 0xFF, noise.PixelAt(15, 8) & 0xFF);
  // Smoke writes the same value to red and blue in every column of the row checked.
  for (int j = 0; j < 16; ++j) EXPECT_EQ(noise.PixelAt(3, j) & 0xFF, (noise.PixelAt(3, j) >> 16) & 0xFF);

  const int i = 11, j = 4;
  // Worked pixel (11, 4): x = 4/16 − 0.5 = −0.25 and y = 0.5 − 11/16 = −0.1875. Four octaves f =
  // 32, 16, 8, 4 are weighted 1/f, with a sampled at z = f·phase and b at z = f·(phase − 1).
  const float x = 4.0f / 16.0f - 0.5f, y = 0.5f - 11.0f / 16.0f, g = 0.3f;
  float a = 0.0f, b = 0.0f;
  for (float f : {32.0f, 16.0f, 8.0f, 4.0f}) {
    a += PerlinNoise3(f * x, f * y, f * g) / f;
    b += PerlinNoise3(f * x, f * y, f * (g - 1.0f)) / f;
  }
  noise.m_fPhase = g;
  noise.Generate();
  // At phase 0.3 the two sums blend as 0.7·a + 0.3·b, and the value is 0.5 minus y plus that
  // blend.
  EXPECT_NEAR(Value(i, j), 0.5f - (y + 0.7f * a + 0.3f * b), 1e-6f);

  noise.m_fPhase = 1.0f;
  noise.Generate();
  // Phase 1 must reproduce the phase-0 pixels exactly, so the smoke loops without a seam.
  EXPECT_EQ(noise.m_Pixels, start) << "phase 1 is phase 0";
}

TEST_F(NoiseImage, OtherModesAndAnUnboundTextureLeaveEverythingAsItIs) {
  noise.m_iMode = 1;
  noise.m_fColorScale[0] = 1.0f;
  noise.Generate();
  const std::vector<DWORD> before = noise.m_Pixels;
  noise.m_iMode = 2;
  noise.m_fTime = 9.0f;
  // Mode 2 is neither plasma nor smoke: Generate returns 0 and leaves the pixels untouched.
  EXPECT_EQ(noise.Generate(), 0);
  EXPECT_EQ(noise.m_Pixels, before);
  EXPECT_EQ(noise.Upload(), E_FAIL);
  // With no bound texture Upload fails, and so does Advance, yet Advance still adds its step: 9.0
  // + 0.5 = 9.5.
  EXPECT_EQ(noise.Advance(0.5f), E_FAIL);
  EXPECT_EQ(noise.m_fTime, 9.5f);
}

// Generators uploading into textures of a real device.
class NoiseUpload : public enginetest::EngineOnDevice {
 protected:
  IDirect3DTexture8* MakeTexture(UINT width, UINT height, D3DFORMAT format) {
    IDirect3DTexture8* texture = nullptr;
    // One mip level in the managed pool, so the tests can lock and read it back.
    EXPECT_EQ(device->CreateTexture(width, height, 1, 0, format, D3DPOOL_MANAGED, &texture), D3D_OK);
    if (texture) textures.push_back(texture);
    return texture;
  }
  void TearDown() override {
    // Textures are released before the base fixture tears down the device they belong to.
    for (auto* t : textures) t->Release();
    EngineOnDevice::TearDown();
  }
  // The texture's level 0 as rows of bytes.
  std::vector<BYTE> Read(IDirect3DTexture8* texture, int& pitch) {
    D3DSURFACE_DESC desc{};
    texture->GetLevelDesc(0, &desc);
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    pitch = locked.Pitch;
    // Copies pitch × height bytes, because a row's pitch may be wider than width × texel size.
    // Callers index by the returned pitch.
    std::vector<BYTE> bytes(static_cast<std::size_t>(locked.Pitch) * desc.Height);
    std::memcpy(bytes.data(), locked.pBits, bytes.size());
    texture->UnlockRect(0);
    return bytes;
  }
  std::vector<IDirect3DTexture8*> textures;
};

TEST_F(NoiseUpload, ImageLandsAtTheOriginInEitherFormat) {
  CNoiseTexture noise;
  noise.SetSize(16);
  noise.m_iMode = 1;
  noise.m_fColorScale[0] = 1.0f;
  noise.m_fPhase = 0.4f;

  IDirect3DTexture8* wide = MakeTexture(64, 32, D3DFMT_A8R8G8B8);
  ASSERT_NE(wide, nullptr);
  // The 16 × 16 image covers the top-left corner of the 64 × 32 texture: 16/64 = 0.25 and 16/32 =
  // 0.5 of its UV range.
  noise.BindTexture(wide, D3DFMT_A8R8G8B8, 16.0f / 64.0f, 16.0f / 32.0f);
  // A step of 0 leaves the phase unchanged but still generates and uploads the image.
  ASSERT_EQ(noise.Advance(0.0f), 0);
  int pitch = 0;
  std::vector<BYTE> bytes = Read(wide, pitch);
  for (int i = 0; i < 16; i += 5)
    for (int j = 0; j < 16; j += 3) {
      DWORD texel;
      std::memcpy(&texel, &bytes[static_cast<std::size_t>(i) * pitch + j * 4], 4);
      EXPECT_EQ(texel, noise.PixelAt(i, j)) << i << "," << j;
    }

  IDirect3DTexture8* sixteen = MakeTexture(64, 32, D3DFMT_R5G6B5);
  ASSERT_NE(sixteen, nullptr);
  noise.BindTexture(sixteen, D3DFMT_R5G6B5, 16.0f / 64.0f, 16.0f / 32.0f);
  ASSERT_EQ(noise.Upload(), 0);
  bytes = Read(sixteen, pitch);
  for (int i = 0; i < 16; i += 5)
    for (int j = 0; j < 16; j += 3) {
      WORD texel;
      std::memcpy(&texel, &bytes[static_cast<std::size_t>(i) * pitch + j * 2], 2);
      const DWORD p = noise.PixelAt(i, j);
      // R5G6B5 keeps the top 5, 6 and 5 bits: red 0xFF, green 0x80 and blue 0x40 give 31 << 11 |
      // 32 << 5 | 8 = 0xFC08.
      const WORD want = static_cast<WORD>((((p >> 16) & 0xFF) >> 3) << 11 | (((p >> 8) & 0xFF) >> 2) << 5 | (p & 0xFF) >> 3);
      EXPECT_EQ(texel, want) << i << "," << j;
    }
}

TEST_F(NoiseUpload, TextureNarrowerThanTheRowsTakesOnlyWhatFits) {
  CNoiseTexture noise;
  noise.SetSize(16);
  noise.m_iMode = 0;
  noise.m_iOctaves = 2;
  for (float& s : noise.m_fColorScale) s = 4.0f;
  IDirect3DTexture8* narrow = MakeTexture(16, 16, D3DFMT_A8R8G8B8);
  ASSERT_NE(narrow, nullptr);
  // The rows hold 24 values but the texture is only 16 wide, so only 16 are copied per row. The
  // corner texel (15, 15) must still match the image.
  noise.BindTexture(narrow, D3DFMT_A8R8G8B8, 1.0f, 1.0f);
  ASSERT_EQ(noise.Advance(0.1f), 0);
  int pitch = 0;
  const std::vector<BYTE> bytes = Read(narrow, pitch);
  DWORD last;
  std::memcpy(&last, &bytes[static_cast<std::size_t>(15) * pitch + 15 * 4], 4);
  EXPECT_EQ(last, noise.PixelAt(15, 15));
}

// ---- spectra

TEST(Spectrum, CurvesAreReadByTheirStep) {
  const float table[6] = {10.0f, 20.0f, 30.0f, 40.0f, 50.0f, 60.0f};
  // Six samples from 400 to 460 give a step of 10. A wavelength reads sample (λ − 400)/10 rounded
  // down, so 409.9 gives 10 and 455 gives 60. 460 returns the last sample, and anything outside
  // the range returns 0.
  const CRegularSpectralCurve curve(table, 6, 400.0f, 460.0f);
  const struct {
    float lambda, value;
  } rows[] = {{399.0f, 0.0f}, {400.0f, 10.0f}, {409.9f, 10.0f}, {410.0f, 20.0f},
              {455.0f, 60.0f}, {460.0f, 60.0f}, {461.0f, 0.0f}};
  for (const auto& r : rows) EXPECT_EQ(curve.GetValue(r.lambda), r.value) << r.lambda;
}

TEST(Spectrum, DaylightOfAChromaticityHasThatChromaticity) {
  const struct {
    float x, y;
  } rows[] = {{0.3127f, 0.3290f}, {0.28f, 0.29f}, {0.35f, 0.36f}, {0.25f, 0.26f}};
  for (const auto& r : rows) {
    // A round trip through the daylight spectrum and back to XYZ must return the same chromaticity
    // within 0.01.
    const D3DXVECTOR3 xyz = SpectrumToXYZ(ChromaticityToSpectrum(r.x, r.y));
    const float sum = xyz.x + xyz.y + xyz.z;
    ASSERT_GT(sum, 0.0f);
    EXPECT_NEAR(xyz.x / sum, r.x, 0.01f) << r.x;
    EXPECT_NEAR(xyz.y / sum, r.y, 0.01f) << r.y;
  }
  // bluer daylight carries more short wavelengths
  const SkySpectrum blue = ChromaticityToSpectrum(0.25f, 0.26f), warm = ChromaticityToSpectrum(0.35f, 0.36f);
  // Compares the ratio of spectrum entry 4 to entry 30 for a bluer and a warmer daylight.
  EXPECT_GT(blue[4] / blue[30], warm[4] / warm[30]);
}

// ---- sun and sky

TEST(SunSky, SolarTimeCarriesTheStandardMeridianTerm) {
  // the dome passes 2000 as the standard meridian: 30000 degrees, (30000 - 20) / 15 hours
  for (float tod : {0.0f, 23.99f, 12.0f}) {
    const int day = 100;
    CSunSky sky(35.0f, 20.0f, 2000, day, tod, 3.0f, 0);
    const float d = static_cast<float>(day);
    const float equation = 0.170f * std::sin(4.0f * kPi * (d - 80.0f) / 373.0f) -
                           0.129f * std::sin(2.0f * kPi * (d - 8.0f) / 355.0f);
    // Solar time is the time of day, plus the equation-of-time term, plus (standard meridian −
    // longitude) / 15. Here that last term is (30000 − 20)/15 ≈ 1998.67 hours.
    EXPECT_NEAR(sky.SolarTime(), tod + equation + (30000.0f - 20.0f) / 15.0f, 1e-3f) << tod;
    EXPECT_EQ(sky.m_fStandardMeridian, 30000.0f);
  }
}

TEST(SunSky, ZenithRadianceIsTheZenithValue) {
  for (float turbidity : {2.0f, 5.0f, 8.0f}) {
    CSunSky sky(35.0f, 20.0f, 2000, 172, 10.0f, turbidity, 0);
    ASSERT_GT(sky.m_fZenithY, 0.0f) << turbidity;
    for (float phi : {0.0f, 1.0f, -2.0f}) {
      // At zenith angle 0 the azimuth must not matter. Luminance matches m_fZenithY within 0.01%,
      // and chromaticity matches the zenith values within 0.015.
      const D3DXVECTOR3 xyz = SpectrumToXYZ(sky.GetSkySpectralRadiance(0.0f, phi));
      EXPECT_NEAR(xyz.y, sky.m_fZenithY, sky.m_fZenithY * 1e-4f);
      const float sum = xyz.x + xyz.y + xyz.z;
      EXPECT_NEAR(xyz.x / sum, sky.m_fZenithx, 0.015f);
      EXPECT_NEAR(xyz.y / sum, sky.m_fZenithy, 0.015f);
    }
  }
}

TEST(SunSky, SkyIsBrightestTowardsTheSun) {
  CSunSky sky(35.0f, 20.0f, 2000, 172, 10.0f, 3.0f, 0);
  ASSERT_LT(sky.m_fThetaS, kPi / 2.0f) << "the sun stands above the horizon in this case";
  // The angle is capped at 1.3 radians so that both samples stay above the horizon.
  const float theta = std::min(sky.m_fThetaS, 1.3f);
  const float towards = SpectrumToXYZ(sky.GetSkySpectralRadiance(theta, sky.m_fPhiS)).y;
  const float away = SpectrumToXYZ(sky.GetSkySpectralRadiance(theta, sky.m_fPhiS + kPi)).y;
  EXPECT_GT(towards, 2.0f * away);
  // the sun's direction agrees with its angles
  EXPECT_NEAR(sky.m_vToSun.y, std::cos(sky.m_fThetaS), 1e-5f);
}

// ---- dome

TEST(SkyDome, SizesSiteAndClock) {
  const struct {
    int slices, rings, vertices, indices;
  } rows[] = {{24, 6, 144, 690}, {12, 3, 36, 132}};
  for (const auto& r : rows) {
    CSkyDome dome(r.slices);
    EXPECT_EQ(dome.m_iRings, r.rings);
    EXPECT_EQ(dome.m_iSlices, r.slices);
    EXPECT_EQ(dome.m_iVertexCount, r.vertices);
    EXPECT_EQ(dome.m_iIndexCount, r.indices);
    EXPECT_EQ(dome.m_Theta.size(), static_cast<std::size_t>(r.vertices));
    EXPECT_EQ(dome.m_fHorizonOffset, 10.0f);
    EXPECT_EQ(dome.m_fHeightScale, 1.0f);
    EXPECT_GE(dome.m_fLatitude, 0.0f);
    EXPECT_LT(dome.m_fLatitude, 360.0f);
    EXPECT_LT(dome.m_fLongitude, 86.0f);
    EXPECT_GE(dome.m_fTurbidity, 2.0f);
    EXPECT_LE(dome.m_fTurbidity, 6.0f);
    EXPECT_GE(dome.m_iJulianDay, 1);
    EXPECT_LE(dome.m_iJulianDay, 364);
    ASSERT_NE(dome.m_pSunSky, nullptr);
    // The constructor gives the model a standard meridian of 2002 × 15 = 30030.
    EXPECT_EQ(dome.m_pSunSky->m_fStandardMeridian, 2002.0f * 15.0f);
  }

  CSkyDome dome(12);
  const struct {
    float tod, step, after;
    int day, dayAfter;
  } clock[] = {{23.99f, 0.0f, 23.99f, 40, 40}, {23.98f, 0.02f, 0.0f, 40, 41}, {23.5f, 1.0f, 0.0f, 365, 1},
               {10.0f, 0.5f, 10.5f, 365, 365}};
  for (const auto& c : clock) {
    dome.m_fTimeOfDay = c.tod;
    dome.m_iJulianDay = c.day;
    dome.UpdateSky(c.step);
    EXPECT_FLOAT_EQ(dome.m_fTimeOfDay, c.after) << c.tod;
    EXPECT_EQ(dome.m_iJulianDay, c.dayAfter) << c.tod;
    EXPECT_EQ(dome.m_pSunSky->m_fTimeOfDay, c.tod) << "the model takes the time before the step";
  }
}

TEST(SkyDome, DirectionsGiveZenithAngleAndAzimuth) {
  CSkyDome dome(12);
  dome.m_fHorizonOffset = 0.01f;
  const float offset = 0.01f * kPi / 180.0f;
  const struct {
    float x, y, z, theta, phi;
  } rows[] = {{0.0f, 2.0f, 0.0f, -offset, 0.0f},
              {1.0f, 0.0f, 0.0f, kPi / 2 - offset, 0.0f},
              {0.0f, 0.0f, 3.0f, kPi / 2 - offset, kPi / 2},
              {0.0f, 0.0f, 0.0f, kPi / 2 - offset, 0.0f},  // no direction at all: the horizon
              {0.0f, -1.0f, 0.0f, kPi - offset, 0.0f}};
  for (const auto& r : rows) {
    float theta = -9.0f, phi = -9.0f;
    dome.DirectionToAngles(r.x, r.y, r.z, theta, phi);
    EXPECT_NEAR(theta, r.theta, 1e-5f) << r.x << "," << r.y << "," << r.z;
    EXPECT_NEAR(phi, r.phi, 1e-5f) << r.x << "," << r.y << "," << r.z;
  }
  // within 0.00001 of the zenith the azimuth is 0
  dome.m_fHorizonOffset = 0.0f;
  float theta = 0.0f, phi = 1.0f;
  dome.DirectionToAngles(0.0f, 1.0f, 0.0f, theta, phi);
  EXPECT_EQ(phi, 0.0f);
}

// The dome's buffers on a real device.
class SkyDomeOnDevice : public enginetest::EngineOnDevice {
 protected:
  std::vector<SkyDomeVertex> Vertices(CSkyDome& dome) {
    BYTE* data = nullptr;
    std::vector<SkyDomeVertex> out(static_cast<std::size_t>(dome.m_iVertexCount));
    EXPECT_EQ(dome.m_pVertex->Lock(0, 0, &data, D3DLOCK_READONLY), D3D_OK);
    if (data) std::memcpy(out.data(), data, out.size() * sizeof(SkyDomeVertex));
    dome.m_pVertex->Unlock();
    return out;
  }
};

TEST_F(SkyDomeOnDevice, HalfDomeInFrontWithColoursFromTheSky) {
  CSkyDome dome(24);
  dome.m_fHorizonOffset = 0.01f;
  dome.m_fHeightScale = 0.3f;
  // The second argument is the shader handle, which the dome stores as m_dwShader.
  ASSERT_EQ(dome.RestoreDeviceObjects(device, 77), 0);
  EXPECT_EQ(dome.m_dwShader, 77u);
  std::vector<SkyDomeVertex> v = Vertices(dome);
  for (int m = 0; m < 24; ++m) {
    // Ring 0 is at y = +0.3 and the last ring, 5, is at y = −0.3, so the six rings run from the
    // top to below the horizon.
    EXPECT_NEAR(v[m].y, 0.3f, 1e-6f);  // ring 0 is the top, squashed by the height scale
    EXPECT_NEAR(v[5 * 24 + m].y, -0.3f, 1e-6f);
    EXPECT_EQ(v[m].Y, 0.0f);           // no colour before the sky is computed
  }
  for (const SkyDomeVertex& p : v) EXPECT_GE(p.z, -1e-5f) << "the dome stands in front of the viewer";
  // Slices sweep a half circle from −x through +z to +x, so x at ring 2 runs from −sin(2π/5) to
  // +sin(2π/5).
  EXPECT_NEAR(v[2 * 24 + 0].x, -std::sin(2.0f * kPi / 5.0f), 1e-5f);  // first slice on the left
  EXPECT_NEAR(v[2 * 24 + 23].x, std::sin(2.0f * kPi / 5.0f), 1e-5f);

  // rings below the horizon look at the horizon
  EXPECT_NEAR(dome.m_Theta[4 * 24 + 3], kPi / 2 - 0.01f * kPi / 180.0f, 1e-5f);

  BYTE* data = nullptr;
  ASSERT_EQ(dome.m_pVertex->IndexLock(0, 0, &data, D3DLOCK_READONLY), D3D_OK);
  const WORD* index = reinterpret_cast<const WORD*>(data);
  // Every index must be below the 144 vertices. The first quad joins vertices 0, 1, 24 and 25,
  // slice to slice across adjacent rings.
  for (int i = 0; i < dome.m_iIndexCount; ++i) ASSERT_LT(index[i], 144) << i;
  EXPECT_EQ(index[0], 0);
  EXPECT_EQ(index[1], 1);
  EXPECT_EQ(index[2], 24);
  EXPECT_EQ(index[5], 25);
  dome.m_pVertex->IndexUnlock();

  dome.m_fLatitude = 35.0f;
  dome.m_fLongitude = 20.0f;
  dome.m_fTurbidity = 3.0f;
  dome.m_fTimeOfDay = 3.0f;
  // The site is set explicitly, and a step of 0 rebuilds the model without moving the clock.
  // UpdateColors then writes sky XYZ into the vertices and leaves the positions as they were.
  dome.UpdateSky(0.0f);
  ASSERT_EQ(dome.UpdateColors(), 0);
  const std::vector<SkyDomeVertex> before = v;
  v = Vertices(dome);
  for (std::size_t i = 0; i < v.size(); ++i)
    EXPECT_TRUE(v[i].x == before[i].x && v[i].y == before[i].y && v[i].z == before[i].z) << "positions survive " << i;
  // Vertex 0 lies on the top ring, whose theta is the zenith, so its Y matches the zenith
  // luminance within 0.1%.
  EXPECT_NEAR(v[0].Y, dome.m_pSunSky->m_fZenithY, dome.m_pSunSky->m_fZenithY * 1e-3f);
  for (const SkyDomeVertex& p : v) {
    EXPECT_TRUE(std::isfinite(p.X) && std::isfinite(p.Y) && std::isfinite(p.Z));
    EXPECT_GT(p.Y, 0.0f);
  }

  // Invalidation releases the vertex buffer. Afterwards both UpdateColors and Draw return E_FAIL.
  EXPECT_EQ(dome.InvalidateDeviceObjects(), 0);
  EXPECT_EQ(dome.m_pVertex, nullptr);
  EXPECT_EQ(dome.UpdateColors(), E_FAIL);
  EXPECT_EQ(dome.Draw(device), E_FAIL);
}

}  // namespace
