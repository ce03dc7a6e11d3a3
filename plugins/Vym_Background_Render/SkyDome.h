// A half dome in front of the viewer whose vertex colours are the sky's CIE XYZ radiance seen
// in each vertex's direction.
#pragma once

#include <vector>

#include "d3d8/d3d8.h"
#include "win/types.h"

class CSunSky;
class CDX8Vertex;

// Dome vertex: position, colour in CIE XYZ.
struct SkyDomeVertex {
  float x, y, z;
  float X, Y, Z;
};
static_assert(sizeof(SkyDomeVertex) == 24);

class CSkyDome {
 public:
  // Seeds the C runtime's generator with the time and draws a random site, turbidity and day.
  explicit CSkyDome(int slices);
  virtual ~CSkyDome();
  CSkyDome(const CSkyDome&) = delete;
  CSkyDome& operator=(const CSkyDome&) = delete;

  // Buffers (write-only, dynamic, default pool), then the geometry. Failures are returned.
  HRESULT RestoreDeviceObjects(IDirect3DDevice8* device, DWORD shader);
  HRESULT InvalidateDeviceObjects();
  // Positions and the direction angles of every vertex, and the indices.
  HRESULT BuildGeometry(float radius);
  void DirectionToAngles(float x, float y, float z, float& theta, float& phi) const;
  // The sun and sky model for the dome's current date, time, site and turbidity.
  void UpdateSky(float elapsed);
  HRESULT UpdateColors();
  HRESULT Draw(IDirect3DDevice8* device);

  int m_iRings;
  int m_iSlices;
  int m_iVertexCount;
  int m_iIndexCount;
  DWORD m_dwShader = 0;
  CSunSky* m_pSunSky = nullptr;
  CDX8Vertex* m_pVertex = nullptr;
  std::vector<float> m_Theta;
  std::vector<float> m_Phi;
  float m_fRadius = 1.0f;
  float m_fSpan = 1.0f;
  float m_fHorizonOffset = 10.0f;  // degrees
  float m_fHeightOffset = 0.0f;
  float m_fHeightScale = 1.0f;
  float m_fTimeOfDay = 0.0f;  // hours
  float m_fLatitude = 0.0f;
  float m_fLongitude = 0.0f;
  float m_fTurbidity = 2.0f;
  int m_iJulianDay = 1;
};
