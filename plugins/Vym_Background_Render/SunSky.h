// The analytic daylight model of the sky: the sun's place from date, time and site, the zenith
// luminance and chromaticity for a turbidity, and the sky's radiance in any direction.
#pragma once

#include "DaylightColour.h"
#include "d3dx/d3dx8math.h"

class CSunSky {
 public:
  // standardMeridian is given in hours of longitude (it is multiplied by 15).
  CSunSky(float latitude, float longitude, int standardMeridian, int julianDay, float timeOfDay, float turbidity,
          int flag);
  void Init(float latitude, float longitude, int standardMeridian, int julianDay, float timeOfDay, float turbidity,
            int flag);
  void ComputeSunPosition();
  // Spectral radiance of the sky seen at zenith angle theta and azimuth phi (radians).
  SkySpectrum GetSkySpectralRadiance(float theta, float phi) const;

  // The solar time in hours for the stored date, time and site.
  float SolarTime() const;

  float m_fLatitude = 0.0f;   // degrees
  float m_fLongitude = 0.0f;  // degrees
  int m_iJulianDay = 1;
  float m_fTimeOfDay = 0.0f;  // hours
  float m_fStandardMeridian = 0.0f;  // degrees
  float m_fTurbidity = 2.0f;
  float m_fThetaS = 0.0f;
  float m_fPhiS = 0.0f;
  D3DXVECTOR3 m_vToSun{0.0f, 1.0f, 0.0f};
  float m_fZenithY = 0.0f;
  float m_fZenithx = 0.0f;
  float m_fZenithy = 0.0f;
  float m_fPerezY[5] = {};
  float m_fPerezx[5] = {};
  float m_fPerezy[5] = {};

 private:
  // The distribution F(theta, gamma) of the quantity with coefficients c.
  static float Perez(const float c[5], float cosTheta, float gamma, float cosGamma);
  // value = zenith value x F(theta, gamma) / F(0, theta_s).
  float Distribute(const float c[5], float zenith, float cosTheta, float gamma, float cosGamma) const;
};
