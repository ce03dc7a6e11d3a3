/*
 * Default effect steps that do nothing and report success, so a subclass overrides only what it
 * needs; Reset puts a pos back to type 0, the tiles.
 */
#include "PanelEffectBase.h"

CPanelEffectBase::CPanelEffectBase() = default;
CPanelEffectBase::~CPanelEffectBase() = default;

HRESULT CPanelEffectBase::Render(int, IDirect3DDevice8*, float, float) { return 0; }
HRESULT CPanelEffectBase::FrameMove(int, IDirect3DDevice8*, float, float) { return 0; }
HRESULT CPanelEffectBase::RestoreDeviceObjects(IDirect3DDevice8*) { return 0; }
HRESULT CPanelEffectBase::InvalidateDeviceObjects(IDirect3DDevice8*) { return 0; }
void CPanelEffectBase::Reset(int pos) { m_byType[pos & 1] = 0; }
