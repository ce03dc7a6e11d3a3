/*
 * Plays a movie file per pos into the engine's lockable work texture and draws that texture on one
 * of the shapes picked by 表示. Render follows a fixed chain. A display change picks the shape
 * index, and a changed movie value or a replaced slot reloads the source through SetMediaSource.
 * DoRenderSample seeks to the play position, waits for the frame, advances the position and copies
 * the frame into the work texture. SetShape then writes the shape's vertices before the draw. Each
 * pos has its own grab manager, play position and frame size; the work texture, buffers and
 * projection are shared.
 */
#include "Vym_Movie_Render.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>

#include "DIBColorConverter.h"
#include "DynamicShape.h"
#include "LayerBlend.h"
#include "LayerShader.h"
#include "LayerValues.h"
#include "MovieShape.h"
#include "DX8DynamicIB.h"
#include "DX8DynamicVB.h"
#include "DX8DynamicVertexIndexManager.h"
#include "DX8Shader.h"
#include "QelMovieManager.h"
#include "QelParameter.h"
#include "QelRenderEngine.h"
#include "Qel_EnumValue.h"
#include "Qel_FloatValue.h"
#include "Qel_PlugInCommValue.h"
#include "w52DX8ShowGrabManager.h"
#include "win/timer.h"

namespace {

const char* const kFlatBillboardVS = "6A0ED57E-E437-43d8-A336-B64E17CDE38B";  // GUID_FLATBILLBOARD_VS
constexpr BYTE kMediaMovie = 1;

}  // namespace

CVym_Movie_Render::CVym_Movie_Render() {
  m_pGrabManager[0] = new Cw52DX8ShowGrabManager;
  m_pGrabManager[1] = new Cw52DX8ShowGrabManager;
  D3DXMatrixIdentity(&m_matProjection);
}

CVym_Movie_Render::~CVym_Movie_Render() {
  delete m_pGrabManager[0];
  delete m_pGrabManager[1];
}

void CVym_Movie_Render::SetProperty(CQelMixerBase* mixer) {
  CQelRenderBase::SetProperty(mixer);
  CQelParameter* display = RegisterParameter("Display");

  m_pDisplay = NewLayerEnum(display, "表示", {"デフォルト", "中段３列表示", "キューブ", "キューブ拡張"});

  m_pBrightness = NewLayerFloat(display, "明るさ", 1.0f);

  m_pSpeed = NewLayerFloat(display, "再生速度", 0.25f);

  m_pBlend = NewLayerEnum(display, "合成", {"加算", "逆減算"});

  m_pTempoSync = NewLayerSwitch(display, "テンポに同期", "no", "yes", 0);

  m_pMovie = static_cast<CQel_PlugInCommValue*>(RegisterParameter("COMMONMOVIE")->NewVariable("AVIMOVIE1", 0, kMediaMovie));
}

HRESULT CVym_Movie_Render::InitDeviceObjects(IDirect3DDevice8*) {
  CQelRenderEngine* engine = GetRenderEngine();
  m_pWorkTexture = engine ? engine->GetCanLockWorkTexture() : nullptr;
  // Without the engine's lockable texture the device objects fail to initialise. Its size and
  // format are kept for the bounds check and the format choice in DoRenderSample.
  if (!m_pWorkTexture) return E_FAIL;
  const D3DSURFACE_DESC& desc = engine->GetCanLockWorkTextureDesc();
  m_uiWorkWidth = desc.Width;
  m_uiWorkHeight = desc.Height;
  m_WorkFormat = desc.Format;
  return 0;
}

HRESULT CVym_Movie_Render::DeleteDeviceObjects(IDirect3DDevice8*) {
  m_pWorkTexture = nullptr;  // the engine's, freed by the engine
  return 0;
}

HRESULT CVym_Movie_Render::RestoreDeviceObjects(IDirect3DDevice8* device) {
  DisableBlendChoiceWithoutBlendOp(device, m_pBlend);

  D3DXMatrixPerspectiveFovLH(&m_matProjection, D3DX_PI / 6.0f, 4.0f / 3.0f, 0.1f, 500.0f);

  CQelRenderEngine* engine = GetRenderEngine();
  QueryDynamicBuffers(engine, kStride, m_pDynamicVB, m_pDynamicIB);

  // A missing billboard shader fails the restore, after the projection and buffers have been set.
  if (const HRESULT hr = QueryLayerShader(this, kFlatBillboardVS, m_dwFlatBillboardVS); hr < 0) return hr;
  return 0;
}

HRESULT CVym_Movie_Render::InvalidateDeviceObjects(IDirect3DDevice8* device) {
  // the engine frees its dynamic buffers with the device objects
  m_pDynamicVB = nullptr;
  m_pDynamicIB = nullptr;
  const HRESULT hr = CQelRenderBase::InvalidateDeviceObjects(device);
  // Any success code from the base class is returned as 0.
  return hr < 0 ? hr : 0;
}

void CVym_Movie_Render::OnShow(int pos) {
  pos &= 1;
  // Only a loaded movie is rewound.
  if (!m_pGrabManager[pos]->IsEmpty()) m_llPlayPosition[pos] = 0;  // the movie restarts each time it is shown
}

void CVym_Movie_Render::OnHide(int pos) {
  pos &= 1;
  if (!m_pGrabManager[pos]->IsEmpty()) m_pGrabManager[pos]->ChangeMediaControlState(Stopped);
}

HRESULT CVym_Movie_Render::SetMediaSource(int pos, int slot) {
  pos &= 1;
  CQelRenderEngine* engine = GetRenderEngine();
  CQelMovieManager* movies = engine ? engine->GetMovieManager() : nullptr;
  if (!movies) return E_FAIL;
  CString path;
  movies->QueryMovie(slot, path);
  // The slot and its generation are recorded before the load, so they stand even when the load
  // fails.
  m_SlotWatch.Take(pos, slot, movies->GetGeneration(slot));
  Cw52DX8ShowGrabManager* manager = m_pGrabManager[pos];
  // an empty slot fails to open too, and leaves the manager empty
  if (FAILED(manager->LoadMediaFile(path))) return E_FAIL;
  Cw52DX8ShowSimpleGrabInformation* info = manager->GetGrabInformation();
  if (!info) return E_FAIL;
  m_llPlayPosition[pos] = 0;
  m_iFrameWidth[pos] = info->m_BitmapInfoHeader.biWidth;
  // A negative DIB height marks a top-down bitmap, so the row count is its absolute value.
  m_iFrameHeight[pos] = std::abs(info->m_BitmapInfoHeader.biHeight);
  return 0;
}

float CVym_Movie_Render::CalcSpeedWeight(int pos) {
  pos &= 1;
  Cw52DX8ShowSimpleGrabInformation* info = m_pGrabManager[pos]->GetGrabInformation();
  const int bpm = GetBPM();
  if (!info || bpm <= 0) return 0.0f;  // no tempo: the picture holds
  // Durations are in 100-ns units: 80000000 is 8 s.
  const double seconds = static_cast<double>(info->m_rtDuration) * 1e-7;
  const long n = std::lround(m_pSpeed->GetValue(pos) * 5.0f);
  // The speed × 5, rounded, picks a power of two of beats: speed 0.25 gives n = 1 and 4 beats. The
  // exponent is clamped to ±60, which keeps ldexp finite.
  const double beats = std::ldexp(1.0, static_cast<int>(std::clamp(n + 1, -60L, 60L)));
  // The result is movie seconds per real second: an 8 s movie over 4 beats at 120 bpm (2 s) plays
  // at 4.
  return static_cast<float>(seconds / ((60.0 / bpm) * beats));
}

HRESULT CVym_Movie_Render::DoRenderSample(int pos, float elapsed) {
  pos &= 1;
  CDIBColorConverter converter;
  Cw52DX8ShowGrabManager* manager = m_pGrabManager[pos];
  Cw52DX8ShowSimpleGrabInformation* info = manager->GetGrabInformation();
  if (!info) return 0;
  // -1 marks that no frame has arrived since this seek; the loop below waits until a frame sets
  // it.
  info->m_dSampleTime = -1.0;
  manager->SetSETimePosition(m_llPlayPosition[pos]);
  manager->ForceRun();
  // Waits for at most kMaxWaitSleeps sleeps of about 1 ms each.
  for (int sleeps = 0; info->m_dSampleTime < 0.0; ++sleeps) {
    if (sleeps == kMaxWaitSleeps) {
      // No frame here (a movie whose frames end before its stated length): the work texture
      // keeps what it holds and the movie starts over, rather than wait here every frame.
      m_llPlayPosition[pos] = 0;
      return 0;
    }
    Sleep(1);
  }

  // Without tempo sync the speed is 4 × the value, so the default 0.25 plays at real time.
  const float speed = m_pTempoSync->GetSelectedIndex(pos) == 1 ? CalcSpeedWeight(pos) : m_pSpeed->GetValue(pos) * 4.0f;
  // Advances in 100-ns units: speed 1 over an elapsed 0.02 s adds 200000.
  m_llPlayPosition[pos] += static_cast<LONGLONG>(static_cast<double>(speed) * elapsed * 10000000.0);
  // A seek shows the nearest frame, so from the middle of the last frame to the end there is
  // none: stopping there would wait out every later frame.
  if (m_llPlayPosition[pos] >= info->m_rtDuration - info->m_rtTimePerFrame / 2) m_llPlayPosition[pos] = 0;
  // a negative speed would otherwise seek before the start for ever
  if (m_llPlayPosition[pos] < 0) m_llPlayPosition[pos] = 0;

  info->Lock();  // the streaming thread may be storing the next frame
  const BITMAPINFOHEADER header = info->m_BitmapInfoHeader;
  const LONG rows = header.biHeight < 0 ? -header.biHeight : header.biHeight;
  // Rows are padded to 4 bytes: 3 pixels at 24 bits take (72 + 31) / 32 × 4 = 12 bytes, times the
  // row count.
  const std::int64_t needed =
      static_cast<std::int64_t>((static_cast<std::int64_t>(header.biWidth) * header.biBitCount + 31) / 32 * 4) * rows;
  // a header that claims more than the frame holds is not read past the frame
  const bool whole = info->m_pBuffer && info->m_lBytesUsed > 0 && needed <= info->m_lBytesUsed &&
                     header.biSizeImage <= static_cast<DWORD>(info->m_lBytesUsed);
  // The header is copied and the frame attached under the lock, so the size checks and the attach
  // see the same frame.
  const int attached = whole ? converter.AttachFrame(&header, info->m_pBuffer) : 0;
  info->Unlock();
  if (!attached) return 0;
  // Only a successful 32-bit conversion goes on to the copy.
  if (converter.Convert(32) != 32 || !converter.GetPixels()) return 0;

  const int width = converter.GetHeader().biWidth;
  const int height = std::abs(converter.GetHeader().biHeight);
  if (!m_pWorkTexture || width > static_cast<int>(m_uiWorkWidth) || height > static_cast<int>(m_uiWorkHeight))
    return 0;  // never written past the work texture
  // Only the frame's rectangle is locked and written; the rest of the work texture keeps what it
  // held.
  const RECT rect{0, 0, width, height};
  D3DLOCKED_RECT locked{};
  if (FAILED(m_pWorkTexture->LockRect(0, &locked, &rect, 0))) return E_FAIL;
  BYTE* dest = static_cast<BYTE*>(locked.pBits);
  const BYTE* dib = converter.GetPixels();
  switch (m_WorkFormat) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
      CQelRenderEngine::CopyDIB32_to_A8R8G8B8(dest, locked.Pitch, dib, width, height);
      break;
    case D3DFMT_R5G6B5:
      CQelRenderEngine::CopyDIB32_to_R5G6B5(dest, locked.Pitch, dib, width, height);
      break;
    case D3DFMT_A1R5G5B5:
      CQelRenderEngine::CopyDIB32_to_A1R5G5B5(dest, locked.Pitch, dib, width, height);
      break;
    // Other formats are left unwritten, and the unlock still runs.
    default:
      break;
  }
  // Returns the unlock's result, which Render passes on when it fails.
  return m_pWorkTexture->UnlockRect(0);
}

void CVym_Movie_Render::GenerateCube(int pos, void* vertices, WORD* indices, float expansion) {
  pos &= 1;
  CMovieShape::GenerateCube(vertices, indices, m_fUSize[pos], m_fVSize[pos], expansion);
}

bool CVym_Movie_Render::SetShape(int pos, IDirect3DDevice8*, float time) {
  pos &= 1;
  // The frame's share of the work texture: a 320-wide frame in a 512-wide texture gives 0.625. A
  // zero texture size falls back to 1.
  m_fUSize[pos] = m_uiWorkWidth ? static_cast<float>(m_iFrameWidth[pos]) / static_cast<float>(m_uiWorkWidth) : 1.0f;
  m_fVSize[pos] = m_uiWorkHeight ? static_cast<float>(m_iFrameHeight[pos]) / static_cast<float>(m_uiWorkHeight) : 1.0f;
  return CMovieShape::Write(m_iShape[pos], m_pDynamicVB, m_pDynamicIB, m_iFrameWidth[pos], m_iFrameHeight[pos],
                           m_fUSize[pos], m_fVSize[pos], time, m_dwVertexOffset, m_dwStartIndex);
}

HRESULT CVym_Movie_Render::Render(int pos, IDirect3DDevice8* device, CQelMixerBase*, float time, float elapsed) {
  pos &= 1;
  if (!m_pDisplay) return 0;  // never given its values: not part of a tree
  if (m_pDisplay->TakeChange(pos)) {
    const BYTE selected = m_pDisplay->GetSelectedIndex(pos);
    // An index beyond the shapes turns drawing off for pos until another choice is made.
    m_iShape[pos] = selected < CMovieShape::kNum ? selected : -1;
  }
  if (m_iShape[pos] < 0) return 0;
  CQelRenderEngine* engine = GetRenderEngine();
  const CQelMovieManager* movies = engine ? engine->GetMovieManager() : nullptr;
  const bool replaced = movies && m_SlotWatch.Moved(pos, movies->GetGeneration(m_SlotWatch.Slot(pos)));
  const bool changed = m_pMovie->TakeChange(pos);
  if (changed || replaced) {
    const int slot = m_pMovie->GetData(pos);
    // A negative slot or a failed load skips this frame's drawing.
    if (slot < 0 || SetMediaSource(pos, slot) < 0) return 0;
  }
  if (m_pGrabManager[pos]->IsEmpty()) return 0;
  const HRESULT hr = DoRenderSample(pos, elapsed);
  // A failed lock of the work texture ends Render with that error; a missing frame does not.
  if (hr < 0) return hr;
  if (!device || !SetShape(pos, device, time)) return 0;

  const float b = m_pBrightness->GetValue(pos);
  // Brightness scales red, green and blue alike, and alpha is 0.
  const float color[4] = {b, b, b, 0.0f};
  device->SetVertexShaderConstant(SHADER_CV_COLOR, color, 1);

  CMovieShape::SetStates(device, m_pDynamicVB, m_pDynamicIB, m_dwVertexOffset, m_dwFlatBillboardVS, m_pWorkTexture,
                         m_pBlend->GetSelectedIndex(pos));
  CMovieShape::Draw(device, m_iShape[pos], time, m_matProjection, m_dwStartIndex);
  CMovieShape::RestoreStates(device);
  return 0;
}
