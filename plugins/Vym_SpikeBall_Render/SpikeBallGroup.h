// A group of balls sharing one spiked mesh: the spikes move with the sound, and one build of
// the boxes serves every ball of the group.
#pragma once

#include <memory>

#include "SpikeBallInstance.h"
#include "SpikeMesh.h"

class CSpikeBallGroup {
 public:
  static constexpr UINT kMinSlices = 8;
  // Below this level a spike sinks instead of picking a new height.
  static constexpr float kQuietLevel = 0.2f;
  static constexpr float kSinkStep = -0.5f;

  // count balls scattered in a cube of side 40 about the centre, each turned at random.
  explicit CSpikeBallGroup(int count);
  virtual ~CSpikeBallGroup();
  CSpikeBallGroup(const CSpikeBallGroup&) = delete;
  CSpikeBallGroup& operator=(const CSpikeBallGroup&) = delete;

  void SetInstanceCount(int count);
  void SetMesh(UINT slices, float radius);
  HRESULT RestoreDeviceObjects(IDirect3DDevice8* device);
  HRESULT InvalidateDeviceObjects(IDirect3DDevice8* device);
  HRESULT Animate(IDirect3DDevice8* device, float time, float level);
  void Draw(IDirect3DDevice8* device, float time, const D3DXMATRIXA16& view, const D3DXMATRIXA16& projection);
  // The world matrix of ball i at time: its place, then its turn about the centre.
  void InstanceWorld(int i, float time, D3DXMATRIXA16& world) const;

  std::unique_ptr<CSpikeBallInstance[]> m_pInstances;
  int m_nInstanceNum = 0;
  UINT m_nSlices = 0;
  UINT m_nQuadNum = 0;
  std::unique_ptr<CSpikeMesh> m_pMesh;
  float m_fDuration = 1.0f;    // seconds of one spike move
  float m_fMaxHeight = 8.0f;
};
