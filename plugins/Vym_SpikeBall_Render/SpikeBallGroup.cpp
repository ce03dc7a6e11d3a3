/*
 * Keeps a set of ball placements sharing one CSpikeMesh. Animate moves every spike of the mesh
 * towards a height drawn from the sound level. Draw rebuilds the raised boxes once and then draws
 * that mesh for each ball under its own world matrix. RestoreDeviceObjects puts every spike back
 * at rest at height 0 before the mesh's buffers are made.
 */
#include "SpikeBallGroup.h"

#include <algorithm>

#include "DX8Shader.h"
#include "win/crt.h"

namespace {
// Scales win::rand into 0..1 by dividing by 32767.
float Random01() { return static_cast<float>(win::rand()) / 32767.0f; }
}  // namespace

CSpikeBallGroup::CSpikeBallGroup(int count) {
  SetInstanceCount(count);
  SetMesh(20, 1.0f);
  m_fDuration = 1.0f;
  m_fMaxHeight = 8.0f;
  for (int i = 0; i < m_nInstanceNum; ++i) {
    CSpikeBallInstance& ball = m_pInstances[i];
    // Each coordinate falls in -20..20, each angle in 0..100 radians.
    for (float& p : ball.m_fPosition) p = (Random01() - 0.5f) * 40.0f;
    ball.m_fYaw = Random01() * 100.0f;
    ball.m_fPitch = Random01() * 100.0f;
    ball.m_fRoll = Random01() * 100.0f;
  }
}

CSpikeBallGroup::~CSpikeBallGroup() = default;

void CSpikeBallGroup::SetInstanceCount(int count) {
  // A negative count gives an empty group.
  m_nInstanceNum = std::max(count, 0);
  m_pInstances = std::make_unique<CSpikeBallInstance[]>(static_cast<std::size_t>(m_nInstanceNum));
}

void CSpikeBallGroup::SetMesh(UINT slices, float radius) {
  m_nSlices = std::max(slices, kMinSlices);
  // With slices / 2 - 2 rings there are slices / 2 - 3 gaps of slices - 1 columns: 20 slices give
  // 19 × 7 = 133 quads.
  m_nQuadNum = (m_nSlices - 1) * (m_nSlices / 2 - 3);
  m_pMesh = std::make_unique<CSpikeMesh>();
  m_pMesh->Init(m_nSlices, radius, m_nQuadNum);
}

HRESULT CSpikeBallGroup::RestoreDeviceObjects(IDirect3DDevice8* device) {
  for (SpikeState& spike : m_pMesh->m_Spikes) {
    spike.height = 0.0f;
    spike.start = -1.0f;
  }
  return m_pMesh->RestoreDeviceObjects(device);
}

HRESULT CSpikeBallGroup::InvalidateDeviceObjects(IDirect3DDevice8* device) {
  return m_pMesh->InvalidateDeviceObjects(device);
}

HRESULT CSpikeBallGroup::Animate(IDirect3DDevice8*, float time, float level) {
  for (SpikeState& spike : m_pMesh->m_Spikes) {
    if (spike.start < 0.0f) {
      // sets out: loud music picks a new height up or down, quiet music lets the spike sink
      spike.startHeight = spike.height;
      spike.start = time;
      spike.duration = m_fDuration;
      // At level 0.5 the change falls in -4..4; the height itself first moves on the next call.
      spike.change = level >= kQuietLevel ? (level * 8.0f) * (Random01() - 0.5f) * 2.0f : kSinkStep;
      continue;
    }
    float g = 1.0f;
    if (spike.duration > 0.0f) g = (time - spike.start) / spike.duration;
    // When the time is up the spike ends at its target and rests for one call before the next move
    // starts.
    if (g > 1.0f || !(spike.duration > 0.0f)) {
      // a move of no length ends at once rather than dividing by zero
      g = 1.0f;
      spike.start = -1.0f;
    }
    float height = g * spike.change + spike.startHeight;
    // The negated test also turns a NaN height into 0.
    if (!(height >= 0.0f)) height = 0.0f;
    if (height > m_fMaxHeight) height = m_fMaxHeight;
    spike.height = height;
  }
  return 0;
}

void CSpikeBallGroup::InstanceWorld(int i, float time, D3DXMATRIXA16& world) const {
  const CSpikeBallInstance& ball = m_pInstances[i];
  D3DXMATRIXA16 rotation, translation;
  D3DXMatrixRotationYawPitchRoll(&rotation, ball.m_fYaw + 0.1f * time, ball.m_fPitch + 0.1f * time,
                                 ball.m_fRoll + 0.1f * time);
  D3DXMatrixTranslation(&translation, ball.m_fPosition[0], ball.m_fPosition[1], ball.m_fPosition[2]);
  // With D3DX row vectors this moves the ball out first and then turns it about the centre, so it
  // circles the origin.
  D3DXMatrixMultiply(&world, &translation, &rotation);
}

void CSpikeBallGroup::Draw(IDirect3DDevice8* device, float time, const D3DXMATRIXA16& view,
                           const D3DXMATRIXA16& projection) {
  // One build per Draw serves every ball of the group.
  m_pMesh->BuildSpikes();
  for (int i = 0; i < m_nInstanceNum; ++i) {
    D3DXMATRIXA16 world;
    InstanceWorld(i, time, world);
    CDX8Shader::SetSHADER_CV_LIGHT_DIRECTION(device, world, D3DXVECTOR3(0.0f, 0.0f, 1.0f));
    CDX8Shader::SetSHADER_CV_WORLDVIEWPROJ(device, world, view, projection);
    m_pMesh->Draw(device);
  }
}
