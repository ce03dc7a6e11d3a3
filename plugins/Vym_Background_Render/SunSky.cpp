/*
 * Computes a sky's spectral radiance from site, date, time and turbidity. Init stores the inputs
 * and places the sun through ComputeSunPosition. It then derives the zenith luminance and
 * chromaticity and three sets of five distribution coefficients from the turbidity and the sun's
 * zenith angle. GetSkySpectralRadiance finds a view direction's angle to the sun, scales each
 * zenith value by the distribution ratio, and turns the chromaticity into a spectrum scaled to the
 * luminance. Calling ComputeSunPosition alone moves the sun but keeps the zenith values and
 * coefficients of the last Init.
 */
#include "SunSky.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr float kPi = 3.14159265358979f;
}

CSunSky::CSunSky(float latitude, float longitude, int standardMeridian, int julianDay, float timeOfDay,
                 float turbidity, int flag) {
  Init(latitude, longitude, standardMeridian, julianDay, timeOfDay, turbidity, flag);
}

void CSunSky::Init(float latitude, float longitude, int standardMeridian, int julianDay, float timeOfDay,
                   float turbidity, int /*flag: no use*/) {
  m_fLatitude = latitude;
  m_fLongitude = longitude;
  m_iJulianDay = julianDay;
  m_fTimeOfDay = timeOfDay;
  m_fStandardMeridian = static_cast<float>(standardMeridian) * 15.0f;
  m_fTurbidity = turbidity;
  // The sun must be placed first: every zenith and distribution value below is built from
  // m_fThetaS.
  ComputeSunPosition();

  const float t = turbidity;
  const float ts = m_fThetaS;
  const float ts2 = ts * ts;
  const float ts3 = ts2 * ts;
  // chi grows as the sun nears the horizon; with turbidity 2 and the sun at the zenith (ts 0) it
  // is (0.444 - 0.017) x pi, about 1.34.
  const float chi = (4.0f / 9.0f - t / 120.0f) * (kPi - 2.0f * ts);
  m_fZenithY = ((4.0453f * t - 4.9710f) * std::tan(chi) - 0.2155f * t + 2.4192f) * 1000.0f;
  m_fZenithx = t * t * (0.00165f * ts3 - 0.00374f * ts2 + 0.00208f * ts) +
               t * (-0.02902f * ts3 + 0.06377f * ts2 - 0.03202f * ts + 0.00394f) +
               (0.11693f * ts3 - 0.21196f * ts2 + 0.06052f * ts + 0.25885f);
  m_fZenithy = t * t * (0.00275f * ts3 - 0.00610f * ts2 + 0.00316f * ts) +
               t * (-0.04214f * ts3 + 0.08970f * ts2 - 0.04153f * ts + 0.00515f) +
               (0.15346f * ts3 - 0.26756f * ts2 + 0.06669f * ts + 0.26688f);

  // Each of the five coefficients per quantity is linear in turbidity.
  m_fPerezY[0] = 0.17872f * t - 1.46303f;
  m_fPerezY[1] = -0.3554f * t + 0.42749f;
  m_fPerezY[2] = -0.02266f * t + 5.32505f;
  m_fPerezY[3] = 0.12064f * t - 2.57705f;
  m_fPerezY[4] = -0.06696f * t + 0.37027f;

  m_fPerezx[0] = -0.01925f * t - 0.25922f;
  m_fPerezx[1] = -0.06651f * t + 0.00081f;
  m_fPerezx[2] = -0.00041f * t + 0.21247f;
  m_fPerezx[3] = -0.06409f * t - 0.89887f;
  m_fPerezx[4] = -0.00325f * t + 0.04517f;

  m_fPerezy[0] = -0.01669f * t - 0.26078f;
  m_fPerezy[1] = -0.09495f * t + 0.00921f;
  m_fPerezy[2] = -0.00792f * t + 0.21023f;
  m_fPerezy[3] = -0.04405f * t - 1.65369f;
  m_fPerezy[4] = -0.01092f * t + 0.05291f;
}

float CSunSky::SolarTime() const {
  const float j = static_cast<float>(m_iJulianDay);
  // Clock time is corrected by two day-of-year terms and by the gap between meridian and site at
  // 15 degrees to the hour: meridian 135 and longitude 139 add -4/15, about -0.27 hours.
  return m_fTimeOfDay + 0.170f * std::sin(4.0f * kPi * (j - 80.0f) / 373.0f) -
         0.129f * std::sin(2.0f * kPi * (j - 8.0f) / 355.0f) + (m_fStandardMeridian - m_fLongitude) / 15.0f;
}

void CSunSky::ComputeSunPosition() {
  const float ts = SolarTime();
  const float declination = 0.4093f * std::sin(2.0f * kPi * (static_cast<float>(m_iJulianDay) - 81.0f) / 368.0f);
  const float lat = m_fLatitude * kPi / 180.0f;
  const float h = kPi * ts / 12.0f;
  const float sd = std::sin(declination), cd = std::cos(declination);
  const float sl = std::sin(lat), cl = std::cos(lat);
  // Clamped so that rounding cannot push asin outside its domain.
  const float altitude = std::clamp(sl * sd - cl * cd * std::cos(h), -1.0f, 1.0f);
  // The zenith angle is a right angle less the altitude.
  m_fThetaS = kPi / 2.0f - std::asin(altitude);
  m_fPhiS = -std::atan2(-cd * std::sin(h), -(cl * sd + sl * cd * std::cos(h)));
  // y points up and carries the cosine of the zenith angle.
  m_vToSun = D3DXVECTOR3(std::cos(m_fPhiS) * std::sin(m_fThetaS), std::cos(m_fThetaS),
                         std::sin(m_fPhiS) * std::sin(m_fThetaS));
}

float CSunSky::Perez(const float c[5], float cosTheta, float gamma, float cosGamma) {
  return (1.0f + c[0] * std::exp(c[1] / cosTheta)) *
         (1.0f + c[2] * std::exp(c[3] * gamma) + c[4] * cosGamma * cosGamma);
}

float CSunSky::Distribute(const float c[5], float zenith, float cosTheta, float gamma, float cosGamma) const {
  // The normaliser is the distribution at the zenith, where the angle to the sun equals the sun's
  // zenith angle.
  const float atZenith = Perez(c, 1.0f, m_fThetaS, std::cos(m_fThetaS));
  return zenith * Perez(c, cosTheta, gamma, cosGamma) / atZenith;
}

SkySpectrum CSunSky::GetSkySpectralRadiance(float theta, float phi) const {
  const float cosGammaRaw = std::sin(m_fThetaS) * std::sin(theta) * std::cos(m_fPhiS - phi) +
                            std::cos(m_fThetaS) * std::cos(theta);
  float gamma;
  // The dot product can stray past plus or minus 1 by rounding; it is clamped to the ends rather
  // than passed to acos.
  if (cosGammaRaw > 1.0f)
    gamma = 0.0f;
  else if (cosGammaRaw < -1.0f)
    gamma = kPi;
  else
    gamma = std::acos(cosGammaRaw);
  const float cosGamma = std::cos(gamma);
  const float cosTheta = std::cos(theta);
  const float Y = Distribute(m_fPerezY, m_fZenithY, cosTheta, gamma, cosGamma);
  const float x = Distribute(m_fPerezx, m_fZenithx, cosTheta, gamma, cosGamma);
  const float y = Distribute(m_fPerezy, m_fZenithy, cosTheta, gamma, cosGamma);

  // The chromaticity fixes the spectrum's shape; the spectrum is then scaled so that its own
  // luminance equals Y.
  SkySpectrum spectrum = ChromaticityToSpectrum(x, y);
  const float spectrumY = SpectrumToXYZ(spectrum).y;
  // a spectrum without luminance cannot be scaled to Y: the direction stays dark
  const float scale = spectrumY != 0.0f ? Y / spectrumY : 0.0f;
  for (float& s : spectrum) s *= scale;
  return spectrum;
}
