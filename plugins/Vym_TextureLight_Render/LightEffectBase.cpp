/*
 * A base for light effects that keeps, per pos, a running clock and a followed sound level.
 * FrameMove advances both, and Render and the device hooks do nothing, for subclasses to fill in.
 */
#include "LightEffectBase.h"

#include "SoundFollower.h"

CLightEffectBase::CLightEffectBase() = default;
CLightEffectBase::~CLightEffectBase() = default;

void CLightEffectBase::Reset(int pos) {
  // pos is masked to 0 or 1 so either slot is reset in range.
  m_fTime[pos & 1] = 0.0f;
  m_fLevel[pos & 1] = 0.0f;
}

HRESULT CLightEffectBase::FrameMove(int pos, IDirect3DDevice8*, float, float elapsed) {
  pos &= 1;
  m_fTime[pos] += elapsed;
  m_fLevel[pos] = FollowSoundLevel(m_fLevel[pos], m_fSoundLevel, elapsed);
  return 0;
}

HRESULT CLightEffectBase::Render(int, IDirect3DDevice8*, float, float) { return 0; }
HRESULT CLightEffectBase::RestoreDeviceObjects(IDirect3DDevice8*) { return 0; }
HRESULT CLightEffectBase::InvalidateDeviceObjects(IDirect3DDevice8*) { return 0; }
