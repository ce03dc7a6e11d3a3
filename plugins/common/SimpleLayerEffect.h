// The small effect object of the spike ball and light ribbon layers: the inputs their layer
// copies in every frame (tempo, sound, spectrum), a decaying sound follower per pos, the camera
// matrices and a texture per pos. The virtual order is fixed: the layers drive their effect
// through it.
#pragma once

#include "d3d8/d3d8.h"
#include "d3dx/d3dx8math.h"
#include "win/types.h"

class DX8DynamicVB;
class DX8DynamicIB;
class CQelRenderBase;
class CQel_PlugInCommValue;

class CSimpleLayerEffect {
 public:
  CSimpleLayerEffect();
  virtual ~CSimpleLayerEffect();
  virtual void Reset(int pos);
  // Steps the sound follower of pos by elapsed seconds.
  virtual HRESULT FrameMove(int pos, IDirect3DDevice8* device, float time, float elapsed);
  virtual HRESULT Render(int pos, IDirect3DDevice8* device, float time, float elapsed);
  virtual HRESULT RestoreDeviceObjects(IDirect3DDevice8* device);
  virtual HRESULT InvalidateDeviceObjects(IDirect3DDevice8* device);

  CSimpleLayerEffect(const CSimpleLayerEffect&) = delete;
  CSimpleLayerEffect& operator=(const CSimpleLayerEffect&) = delete;

  // ---- the owning layer's side, written once for both layers
  // Device restore: the two lit/unlit shader handles, the engine's dynamic buffers, then the
  // effect's own restore. A failed query or restore is returned as it is.
  HRESULT RestoreFromLayer(CQelRenderBase* layer, IDirect3DDevice8* device);
  // Device loss: the effect first, then the layer's base (which marks every value changed).
  HRESULT InvalidateFromLayer(CQelRenderBase* layer, IDirect3DDevice8* device);
  // The inputs of a frame: tempo, sound level / 65535 and the spectrum.
  void TakeFrameInputs(const CQelRenderBase* layer);
  // The texture of pos: the media slot the value holds for pos, from the engine's texture
  // manager (null for an empty slot or without an engine).
  void TakeTexture(const CQelRenderBase* layer, const CQel_PlugInCommValue* value, int pos);
  // Blending of the layer's frame: on with the two factors, stage 0 alpha = texture x diffuse
  // (or the operation given on the same two arguments); and off again afterwards, with stage 0
  // and the pixel shader emptied.
  static void BeginLayerBlend(IDirect3DDevice8* device, DWORD srcBlend, DWORD destBlend,
                              DWORD alphaOp = D3DTOP_MODULATE);
  static void EndLayerBlend(IDirect3DDevice8* device);
  // A draw of texture x diffuse without a pixel shader, depth test or culling, the texture
  // repeated and filtered linearly.
  static void BeginWrappedTextureDraw(IDirect3DDevice8* device, IDirect3DBaseTexture8* texture);
  // Stage 0 reads clamped at the edges and filtered linearly, between mip levels too when mip.
  static void SampleClampedLinear(IDirect3DDevice8* device, bool mip);
  // A draw with the vertex shader and colour (c25), stage 0 = texture of pos x diffuse, no culling
  // and no depth; and the culling and depth the other layers expect, afterwards.
  void BeginDraw(int pos, IDirect3DDevice8* device, DWORD shader, const D3DXCOLOR& color) const;
  static void EndDraw(IDirect3DDevice8* device);

  // The media value "Texture" of the group "COMMONTEXTURE", no slot set.
  static CQel_PlugInCommValue* NewTextureValue(CQelRenderBase* layer);

  // Spectrum bin i, 0 while the engine gives no spectrum.
  float Spectrum(int i) const { return m_pSpectrum ? m_pSpectrum[i] : 0.0f; }

  // The shaders the layers ask the engine's registry for.
  static constexpr const char* kPosNormTextVS = "B9DA6C2B-2366-4491-98CA-FC9F820F95CD";      // lit
  static constexpr const char* kPosNormTextNoNLVS = "ACBE82B2-561E-42e1-BD3D-43D269643CFE";  // one colour

  DX8DynamicVB* m_pDynamicVB = nullptr;
  DX8DynamicIB* m_pDynamicIB = nullptr;
  DWORD m_dwWord[2] = {0, 0};
  float m_fTempo = 0.0f;
  float m_fSoundLevel = 0.0f;
  float* m_pSpectrum = nullptr;
  float m_fLevel[2] = {0.0f, 0.0f};  // follower
  D3DXMATRIXA16 m_matProjection;
  D3DXMATRIXA16 m_matView;
  DWORD m_dwShader[2] = {0, 0};  // the lit and the one-colour shader, as the layer hands them over
  IDirect3DTexture8* m_pTexture[2] = {nullptr, nullptr};  // not reference-counted
};
