// The live picture cut into a grid of textured tiles that fly while the mouse button is held
// in the output window, exploding outwards or rushing towards the viewer, and come back, jump
// back or stay when it is released. Three copies of the picture stand side by side.
#pragma once

#include <vector>

#include "ParticleEffectBase.h"
#include "d3dx/d3dx8math.h"

class DX8DynamicVB;
class DX8DynamicIB;
class CDX8ArcBall;

class CTileParticleEffect : public CParticleEffectBase {
 public:
  static constexpr int kSide[2] = {64, 4};  // tiles along each side: the output, the preview
  static int ParticleCount(int pos) { return kSide[pos & 1] * kSide[pos & 1]; }

  CTileParticleEffect();
  ~CTileParticleEffect() override;
  void Reset(int pos) override;
  HRESULT FrameMove(int pos, IDirect3DDevice8* device, float time, float elapsed) override;
  HRESULT Render(int pos, IDirect3DDevice8* device, float time, float elapsed) override;
  HRESULT RestoreDeviceObjects(IDirect3DDevice8* device) override;
  HRESULT InvalidateDeviceObjects(IDirect3DDevice8* device) override;

  // Tiles back on the grid with new accelerations for the type of pos.
  void Regenerate(int pos);
  // The picture's share of its texture, mirrored left to right onto the tiles.
  void SetPictureExtents(int pos, float su, float sv);
  // Writes the tiles of pos at flight time t into the vertex buffer; false when it cannot
  // take them this frame.
  bool BuildParticles(int pos, float t);
  void SetType(int pos, BYTE type);
  void SetStop(int pos, bool stop);
  // The flight time the tiles are drawn at.
  float FlightTime(int pos) const;

  DX8DynamicVB* m_pDynamicVB = nullptr;  // the engine's, for 32-byte vertices
  DX8DynamicIB* m_pDynamicIB = nullptr;
  DWORD m_dwStartVertex = 0;
  D3DXMATRIXA16 m_matProjection;
  D3DXMATRIXA16 m_matView;
  D3DXVECTOR3 m_vEye[2];
  D3DXVECTOR3 m_vTarget[2];
  CDX8ArcBall* m_pArcBall = nullptr;
  DWORD m_dwPosNormTextVS = 0;
  DWORD m_dwPosNormTextNoNLVS = 0;
  float m_fUExtent[2] = {1.0f, 1.0f};
  float m_fVExtent[2] = {1.0f, 1.0f};
  std::vector<D3DXVECTOR3> m_vGrid[2];          // G
  std::vector<D3DXVECTOR3> m_vLast[2];          // F: where the last flight left each tile
  std::vector<D3DXVECTOR3> m_vAcceleration[2];  // A
  std::vector<D3DXVECTOR3> m_vVelocity[2];      // B
  std::vector<float> m_fTexCoord[2];            // six u, v pairs per tile
  float m_fFlight[2] = {0.0f, 0.0f};            // P, seconds
  float m_fSavedFlight[2] = {0.0f, 0.0f};       // S, seconds
  bool m_bReturning[2] = {false, false};
  bool m_bStopped[2] = {false, false};
  BYTE m_byMouse[2] = {0, 0};  // 0 fly back, 1 jump back, 2 stay
  BYTE m_byType[2] = {1, 1};   // 0 explode, 1 rush towards the viewer
  float m_fSpeed[2] = {0.5f, 0.5f};
  float m_fStopPosition[2] = {0.0f, 0.0f};

 private:
  bool Held();
};
