// The effect object of the generated-geometry layers: the inputs their layer copies in every
// frame (tempo, sound, spectrum, aspect), a clock and a decaying sound follower per pos, the
// camera, and slots each effect uses in its own way. The virtual order is fixed: the layers of
// every library drive their effect through it.
#pragma once

#include <cmath>

#include "d3d8/d3d8.h"
#include "d3dx/d3dx8math.h"
#include "win/types.h"

class DX8DynamicVB;
class DX8DynamicIB;
class CQelTextureManager;
class CQelRenderBase;
class CDX8w52PrimObject;

class CLayerEffect {
 public:
  CLayerEffect();
  virtual ~CLayerEffect();
  virtual void Reset(int pos);
  // Advances the clock of pos and the sound follower by elapsed seconds.
  virtual HRESULT FrameMove(int pos, IDirect3DDevice8* device, float time, float elapsed);
  virtual HRESULT Render(int pos, IDirect3DDevice8* device, float time, float elapsed);
  virtual HRESULT RestoreDeviceObjects(IDirect3DDevice8* device);
  virtual HRESULT InvalidateDeviceObjects(IDirect3DDevice8* device);

  CLayerEffect(const CLayerEffect&) = delete;
  CLayerEffect& operator=(const CLayerEffect&) = delete;

  // ---- the owning layer's side of the pattern, written once for every such layer
  // Device restore: the shader handles by their GUID texts into the handle slots (at most six),
  // the engine's dynamic buffers, the texture manager when asked for, then the effect's own
  // restore. A failed query or restore is returned as it is.
  HRESULT RestoreFromLayer(CQelRenderBase* layer, IDirect3DDevice8* device, const char* const* shaderNames,
                           int shaderCount, bool useTextureManager);
  // Device loss: the effect first, then the layer's base (which marks every value changed).
  HRESULT InvalidateFromLayer(CQelRenderBase* layer, IDirect3DDevice8* device);
  // The inputs of a frame of pos: tempo, sound level / 65535, spectrum and the viewport aspect.
  void TakeFrameInputs(const CQelRenderBase* layer, int pos);

  // The projection and look-at points that several effects restore with.
  void SetDefaultCamera();

  // ---- the beat pulse several figures turn with
  // Length of a beat; a tempo that is not positive counts as 120, as the engine's beat clock does,
  // so the beat loop always ends.
  static float BeatLength(float tempo) { return 60.0f / (tempo > 0.0f ? tempo : 120.0f); }
  // The share of the turn at position f (0..1) in the beat: strongest on the beat, none in its
  // last fifth.
  static float PulseFactor(float f) { return f > 0.8f ? 0.0f : std::sqrt(0.8f - f); }
  static constexpr float kPulseTurn = 4.712389f;  // 3 pi / 2
  // One step of the pulse: phase runs on by step and wraps within the beat of the current tempo;
  // angle turns by rate x the pulse share x step x 3 pi / 2.
  void PulseTurn(float& phase, float& angle, float rate, float step) const;

  // ---- toolkit shapes generated into the engine's dynamic buffers as 32-byte vertices
  // Locks room for the shape, lets it generate into it and leaves the byte offset and the index
  // offset of the lock in the two offset words. False (offsets 0, nothing left locked) when the
  // buffers cannot take it.
  bool BuildShape(CDX8w52PrimObject& shape);
  // A wire cube of half extents (x, y, z), built as above.
  bool BuildWireCube(float x, float y, float z);

  DX8DynamicVB* m_pDynamicVB;
  DX8DynamicIB* m_pDynamicIB;
  DWORD m_dwVBOffset;
  DWORD m_dwIBOffset;
  float m_fTempo = 120.0f;
  float m_fSoundLevel = 0.0f;
  float* m_pSpectrum = nullptr;
  float m_fTime[2] = {0.0f, 0.0f};
  float m_fLevel[2] = {0.0f, 0.0f};
  float m_fAspect = 4.0f / 3.0f;
  D3DXMATRIXA16 m_matProjection;
  D3DXMATRIXA16 m_matView;
  D3DXVECTOR3 m_vEye[2];
  D3DXVECTOR3 m_vLookAt[2];
  D3DXVECTOR3 m_vLight[2];
  void* m_pSlot[2] = {nullptr, nullptr};
  IDirect3DTexture8* m_pTexture[2] = {nullptr, nullptr};  // not reference-counted
  DWORD m_dwSpare[2] = {0, 0};
  D3DXCOLOR m_Color[2];
  DWORD m_dwShader[6] = {0, 0, 0, 0, 0, 0};
  int m_iSelection[2] = {-1, -1};
  CQelTextureManager* m_pTextureManager = nullptr;
  float m_fPair[2][2] = {{0.0f, 0.0f}, {0.0f, 0.0f}};
  BYTE m_byMode[2] = {0, 0};

  static constexpr int kShaderSlots = 6;
};
