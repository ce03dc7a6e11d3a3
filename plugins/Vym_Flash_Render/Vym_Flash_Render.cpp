/*
 * Plays a Flash movie, chosen in the MOVIE parameter, separately on each of two positions. The
 * engine's Flash manager paints frames on request into a per-pos DIB canvas. Render advances a
 * frame timer by the speed parameter and queues frame requests, and DoRenderSample copies the
 * canvas into the engine's lockable work texture, which CMovieShape then draws as a plane or a
 * cube. The manager keeps the address of each pos's request record, so the destructor, restore,
 * invalidate and delete all drain pending requests through ReleasePlayers before forgetting
 * players. Players are claimed with an in-use mark. The slot watch records each slot's generation,
 * so a player whose slot was registered again is dropped instead of used.
 */
#include "Vym_Flash_Render.h"

#include "DynamicShape.h"
#include "LayerBlend.h"
#include "LayerShader.h"
#include "LayerValues.h"

#include <algorithm>
#include <cmath>

#include "DX8DynamicVertexIndexManager.h"
#include "DX8Shader.h"
#include "DX8w52PrimObj_Plane.h"
#include "MovieShape.h"
#include "QelFlashManager.h"
#include "QelParameter.h"
#include "QelRenderEngine.h"
#include "Qel_EnumValue.h"
#include "Qel_FloatValue.h"
#include "Qel_PlugInCommValue.h"
#include "w52SWFRender.h"
#include "win/timer.h"

namespace {

const char* const kFlatBillboardVS = "6A0ED57E-E437-43d8-A336-B64E17CDE38B";  // GUID_FLATBILLBOARD_VS
constexpr BYTE kMediaFlash = 3;
// Taken from CMovieShape so the vertices written here match the layout its SetStates binds, 20
// bytes each by the header's count.
constexpr DWORD kStride = CMovieShape::kStride;
// Six faces of four corners give 24 vertices; six faces of two triangles of three give 36 indices.
constexpr int kCubeVertices = 24;
constexpr int kCubeIndices = 36;

// One cube face: its outward normal and four corners, ordered so corners 0,1,2 and 1,3,2 form its
// two triangles in GenerateCube.
struct CubeFace {
  float normal[3];
  float corner[4][3];
};

// A cube of edge 4 centred on the origin. GenerateCube maps each face's corners in order to its uv
// table, and the expansion pushes a face out along its normal.
const CubeFace kCubeFaces[6] = {
    {{0, 0, -1}, {{-2, -2, -2}, {-2, 2, -2}, {2, -2, -2}, {2, 2, -2}}},
    {{1, 0, 0}, {{2, -2, -2}, {2, 2, -2}, {2, -2, 2}, {2, 2, 2}}},
    {{0, 0, 1}, {{2, -2, 2}, {2, 2, 2}, {-2, -2, 2}, {-2, 2, 2}}},
    {{-1, 0, 0}, {{-2, -2, 2}, {-2, 2, 2}, {-2, -2, -2}, {-2, 2, -2}}},
    {{0, 1, 0}, {{-2, 2, -2}, {-2, 2, 2}, {2, 2, -2}, {2, 2, 2}}},
    {{0, -1, 0}, {{-2, -2, 2}, {-2, -2, -2}, {2, -2, 2}, {2, -2, -2}}},
};

}  // namespace

// Each pos gets its own 320x240, 32-bit canvas. Its request record points at that canvas and
// starts with no player and nothing pending.
CVym_Flash_Render::CVym_Flash_Render() {
  for (int pos = 0; pos < 2; ++pos) {
    m_pCanvas[pos] = new CDIBCanvas;
    m_pCanvas[pos]->Create(kCanvasWidth, kCanvasHeight, 32);
    m_Request[pos].m_pPlayer = nullptr;
    m_Request[pos].m_pCanvas = m_pCanvas[pos];
    m_Request[pos].m_lStep = 0;
    m_Request[pos].m_lCurrentFrame = 0;
    m_Request[pos].m_bPending = false;
  }
}

CVym_Flash_Render::~CVym_Flash_Render() {
  // The manager keeps only the address of a queued request: it must not outlive the record
  // nor paint into a freed canvas.
  ReleasePlayers();
  for (CDIBCanvas*& canvas : m_pCanvas) {
    delete canvas;
    canvas = nullptr;
  }
}

void CVym_Flash_Render::SetProperty(CQelMixerBase* mixer) {
  CQelRenderBase::SetProperty(mixer);
  // The shape enum's indices are what SetShape tests: 0 and 1 give the plane, 2 and 3 the cube,
  // and 3 also pulses the cube outward.
  CQelParameter* blend = RegisterParameter("Blend");
  m_pShape = NewLayerEnum(blend, "表示", {"デフォルト", "中段３列表示", "キューブ", "キューブ拡張"});
  m_pBrightness = NewLayerFloat(blend, "明るさ", 1.0f);
  m_pBlend = NewLayerEnum(blend, "合成", {"加算", "逆減算"});
  // Render advances by 2 times the speed, so the default 0.5 plays one movie frame per frame time
  // of elapsed seconds.
  m_pSpeed = NewLayerFloat(blend, "再生ｽﾋﾟｰﾄﾞ", 0.5f);
  // The MOVIE data is a slot index, and Render treats -1 as no movie.
  m_pMovie =
      static_cast<CQel_PlugInCommValue*>(RegisterParameter("COMMONQUICKTIME")->NewVariable("MOVIE", 0, kMediaFlash));
}

// Returns at once when neither request is pending or there is no manager. Otherwise it runs one
// idle pass, then polls each millisecond for up to kDrainWaitLimit turns (2000, about two seconds)
// and returns after that whether or not a request is still pending.
void CVym_Flash_Render::DrainRequests() {
  auto pending = [this] { return m_Request[0].m_bPending || m_Request[1].m_bPending; };
  if (!pending()) return;
  CQelRenderEngine* engine = GetRenderEngine();
  CQelFlashManager* manager = engine ? engine->GetFlashManager() : nullptr;
  if (!manager) return;
  // Serving the queue takes every request out of it; one that another thread's idle pass has
  // already taken is waited out.
  manager->OnIdle();
  for (int turns = 0; pending() && turns < kDrainWaitLimit; ++turns) Sleep(1);
}

void CVym_Flash_Render::ReleasePlayers() {
  // Draining comes first, so no queued request still refers to a player or canvas being forgotten.
  DrainRequests();
  for (int pos = 0; pos < 2; ++pos) {
    // The mark is freed only through HeldPlayer, which drops a player whose slot was registered
    // again instead of writing to it.
    if (Cw52SWFRender* player = HeldPlayer(pos)) player->m_bInUse = false;
    m_Request[pos].m_pPlayer = nullptr;
    m_SlotWatch.Forget(pos);
  }
}

Cw52SWFRender* CVym_Flash_Render::HeldPlayer(int pos) {
  // The & 1 keeps any pos within the two records.
  CQelFlashManager_Request& request = m_Request[pos & 1];
  if (!request.m_pPlayer) return nullptr;
  const CQelRenderEngine* engine = GetRenderEngine();
  const CQelFlashManager* manager = engine ? engine->GetFlashManager() : nullptr;
  // without its manager the player is gone as well
  if (!manager || m_SlotWatch.Moved(pos, manager->GetMovieGeneration(m_SlotWatch.Slot(pos))))
    request.m_pPlayer = nullptr;
  return request.m_pPlayer;
}

// Borrows the engine's lockable work texture instead of creating one. Its size and format drive
// the copy routine and clamp in DoRenderSample and the uv extents in Render. Without it this
// returns E_FAIL with m_pWorkTexture still null, and Render then draws nothing.
HRESULT CVym_Flash_Render::InitDeviceObjects(IDirect3DDevice8*) {
  CQelRenderEngine* engine = GetRenderEngine();
  IDirect3DTexture8* work = engine ? engine->GetCanLockWorkTexture() : nullptr;
  if (!work) return E_FAIL;
  const D3DSURFACE_DESC& desc = engine->GetCanLockWorkTextureDesc();
  m_pWorkTexture = work;
  m_uWorkWidth = desc.Width;
  m_uWorkHeight = desc.Height;
  m_WorkFormat = desc.Format;
  return 0;
}

HRESULT CVym_Flash_Render::RestoreDeviceObjects(IDirect3DDevice8* device) {
  DisableBlendChoiceWithoutBlendOp(device, m_pBlend);

  CQelRenderEngine* engine = GetRenderEngine();
  QueryDynamicBuffers(engine, kStride, m_pDynamicVB, m_pDynamicIB);

  // On a shader failure this returns before the players are released and the timers reset.
  if (const HRESULT hr = QueryLayerShader(this, kFlatBillboardVS, m_dwFlatBillboardVS); hr < 0) return hr;

  // Both players are forgotten; their in-use marks are freed while they surely still exist.
  ReleasePlayers();
  for (int pos = 0; pos < 2; ++pos) {
    // Each pos restarts with a zero timer, nothing pending and frame 0.
    m_fFrameTimer[pos] = 0.0f;
    m_Request[pos].m_bPending = false;
    m_Request[pos].m_lCurrentFrame = 0;
  }
  return 0;
}

HRESULT CVym_Flash_Render::InvalidateDeviceObjects(IDirect3DDevice8* device) {
  // The manager keeps its players over a reset, but this layer forgets them on restore: free
  // their marks now, or the movies would stay taken.
  ReleasePlayers();
  // These are only forgotten, not released; RestoreDeviceObjects queries them again.
  m_pDynamicVB = nullptr;
  m_pDynamicIB = nullptr;
  const HRESULT hr = CQelRenderBase::InvalidateDeviceObjects(device);
  // Any success code from the base is reported as 0.
  return hr < 0 ? hr : 0;
}

HRESULT CVym_Flash_Render::DeleteDeviceObjects(IDirect3DDevice8*) {
  // The manager deletes its players after this step; none may be touched afterwards.
  ReleasePlayers();
  // The texture came from the engine and is only forgotten; InitDeviceObjects fetches it again.
  m_pWorkTexture = nullptr;
  return 0;
}

void CVym_Flash_Render::OnShow(int pos) {
  // Goes through HeldPlayer so a player deleted with its re-registered slot is not touched.
  if (Cw52SWFRender* player = HeldPlayer(pos)) player->m_bInUse = true;
}

void CVym_Flash_Render::OnHide(int pos) {
  if (Cw52SWFRender* player = HeldPlayer(pos)) player->m_bInUse = false;
}

HRESULT CVym_Flash_Render::Render(int pos, IDirect3DDevice8* device, CQelMixerBase*, float time, float elapsed) {
  pos &= 1;
  if (!m_pMovie) return 0;  // never given its values: not part of a tree
  CQelRenderEngine* engine = GetRenderEngine();
  CQelFlashManager* manager = engine ? engine->GetFlashManager() : nullptr;
  D3DXMATRIXA16 projection;
  // A 30-degree field of view at 4:3, near 0.1 and far 500, handed to CMovieShape::Draw.
  D3DXMatrixPerspectiveFovLH(&projection, D3DX_PI / 6.0f, 4.0f / 3.0f, 0.1f, 500.0f);
  CQelFlashManager_Request& request = m_Request[pos];

  // A movie registered again in the slot taken (or the slot emptied) is taken afresh, as when
  // the slot is chosen; the old player is gone and its last picture is not shown again.
  const bool replaced = manager && m_SlotWatch.Moved(pos, manager->GetMovieGeneration(m_SlotWatch.Slot(pos)));
  if (replaced) {
    request.m_pPlayer = nullptr;
    m_SlotWatch.Forget(pos);
    // The canvas lock is held while clearing, the same lock DoRenderSample takes while copying.
    if (m_pCanvas[pos]) {
      std::lock_guard<std::mutex> lock(request.m_CanvasLock);
      m_pCanvas[pos]->Fill(0);
    }
  }
  const bool changed = m_pMovie->TakeChange(pos);
  // The player is looked up again when the parameter reports a change or after a replacement.
  if (changed || replaced) {
    const int slot = m_pMovie->GetData(pos);
    if (slot != -1 && manager) {
      // The mark of the player held until now is freed before another is taken.
      if (Cw52SWFRender* held = HeldPlayer(pos)) held->m_bInUse = false;
      Cw52SWFRender* player = nullptr;
      manager->QueryMovie(pos, slot, player);
      request.m_pPlayer = player;
      // Records the slot and its current generation, so later Moved calls see a re-registration.
      m_SlotWatch.Take(pos, slot, manager->GetMovieGeneration(slot));
      if (player && !player->m_bInUse) {
        player->m_bInUse = true;
        // For example, with a 512x512 work texture, u extent = 320/512 = 0.625 and v extent =
        // 239/512 ≈ 0.467, the part of the texture the canvas fills.
        m_fUExtent[pos] = m_uWorkWidth ? static_cast<float>(kCanvasWidth) / static_cast<float>(m_uWorkWidth) : 0.0f;
        m_fVExtent[pos] =
            m_uWorkHeight ? static_cast<float>(kCanvasHeight - 1) / static_cast<float>(m_uWorkHeight) : 0.0f;
        // Starting the timer at one full frame time makes the next Render count at least one
        // frame.
        m_fFrameTimer[pos] = player->m_fFrameTime;
        manager->RequestFrameRender(&request, 0);
        return 0;
      }
      // shown by another Flash layer on this pos
      request.m_pPlayer = nullptr;
    }
  }
  Cw52SWFRender* player = request.m_pPlayer;
  if (!player || !manager) return 0;

  const float frameTime = player->m_fFrameTime;
  // Example: frame time 1/12 s, speed 0.5 and 0.2 s elapsed add 0.2 s, so the loop counts 2 frames
  // and keeps about 0.033 s.
  m_fFrameTimer[pos] += 2.0f * m_pSpeed->GetValue(pos, false) * elapsed;
  LONG frames = 0;
  // a frame time of 0 would never leave the loop
  if (frameTime > 0.0f) {
    while (m_fFrameTimer[pos] >= frameTime) {
      m_fFrameTimer[pos] -= frameTime;
      ++frames;
    }
  }
  if (frames > 0) {
    // The frame count is passed as a negative step.
    manager->RequestFrameRender(&request, -frames);
    if (request.m_lCurrentFrame == player->m_lTotalFrames - 1) manager->RequestFrameRender(&request, 0);
  }

  // The canvas is copied into the work texture even when no device is given.
  DoRenderSample(pos);
  if (!device) return 0;

  const BYTE shape = m_pShape->GetSelectedIndex(pos);
  if (shape > 3) return 0;  // a damaged record names no shape
  const float b = m_pBrightness->GetValue(pos, false);
  // Brightness fills red, green and blue with alpha 0, sent as the shader's color constant.
  const FLOAT color[4] = {b, b, b, 0.0f};
  device->SetVertexShaderConstant(SHADER_CV_COLOR, color, 1);
  SetShape(pos, device, time);
  // If SetShape could not lock the buffers, the offsets written on an earlier frame stay in place.
  if (!m_pDynamicVB || !m_pDynamicIB || !m_pWorkTexture || !m_dwFlatBillboardVS) return 0;

  // the Movie layer's draws: same states and cameras, the picture only mapped the other way up
  CMovieShape::SetStates(device, m_pDynamicVB, m_pDynamicIB, m_dwVertexOffset, m_dwFlatBillboardVS, m_pWorkTexture,
                         m_pBlend->GetSelectedIndex(pos));
  CMovieShape::Draw(device, shape, time, projection, m_dwStartIndex);
  CMovieShape::RestoreStates(device);
  return 0;
}

// Locks all of level 0 and picks a row converter for the work format. For any other format, or
// with no canvas bits, the texture is only locked and unlocked and keeps its contents. Returns
// E_FAIL when there is no texture or the lock fails, and otherwise the unlock's result.
HRESULT CVym_Flash_Render::DoRenderSample(int pos) {
  pos &= 1;
  if (!m_pWorkTexture) return E_FAIL;
  D3DLOCKED_RECT locked{};
  if (FAILED(m_pWorkTexture->LockRect(0, &locked, nullptr, 0)) || !locked.pBits) return E_FAIL;
  const CDIBCanvas* canvas = m_pCanvas[pos];
  const BYTE* bits = canvas ? canvas->GetBits() : nullptr;
  void (*copy)(BYTE*, int, const BYTE*, int, int) = nullptr;
  switch (m_WorkFormat) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
      copy = CQelRenderEngine::CopyDIB32_to_A8R8G8B8;
      break;
    case D3DFMT_R5G6B5:
      copy = CQelRenderEngine::CopyDIB32_to_R5G6B5;
      break;
    case D3DFMT_A1R5G5B5:
      copy = CQelRenderEngine::CopyDIB32_to_A1R5G5B5;
      break;
    default:
      break;
  }
  if (copy && bits) {
    // Taken under the same lock Render holds while clearing this canvas.
    std::lock_guard<std::mutex> lock(m_Request[pos].m_CanvasLock);
    // never past the texture, whatever size the engine made it
    const int width = std::min<int>(canvas->GetWidth(), static_cast<int>(m_uWorkWidth));
    const int height = std::min<int>(canvas->GetHeight(), static_cast<int>(m_uWorkHeight));
    auto* dest = static_cast<BYTE*>(locked.pBits);
    // Each call converts width pixels of one row, with pitch and stride products in ptrdiff_t.
    for (int y = 0; y < height; ++y)
      copy(dest + static_cast<ptrdiff_t>(y) * locked.Pitch, locked.Pitch,
           bits + static_cast<ptrdiff_t>(y) * canvas->GetStride(), width, 1);
  }
  return m_pWorkTexture->UnlockRect(0);
}

// Shapes 0 and 1 write a 2x2 plane and shapes 2 and 3 the cube. The vertex lock returns a byte
// offset and the index lock m_dwStartIndex. On a failed lock the locked vertex buffer is unlocked
// and the function returns early.
void CVym_Flash_Render::SetShape(int pos, IDirect3DDevice8*, float time) {
  pos &= 1;
  if (!m_pDynamicVB || !m_pDynamicIB || !m_pShape) return;
  const BYTE shape = m_pShape->GetSelectedIndex(pos);
  DWORD offset = 0;
  if (shape <= 1) {
    CDX8w52PrimObj_Plane plane;
    plane.SetPlane(2.0f, 2.0f, false);
    // the canvas rows arrive bottom row first
    plane.m_fUMin = 0.0f;
    plane.m_fUMax = m_fUExtent[pos];
    plane.m_fVMin = m_fVExtent[pos];
    plane.m_fVMax = 0.0f;
    void* vertices = m_pDynamicVB->Lock(plane.GetNumVertices() * kStride, offset);
    if (!vertices) return;
    WORD* indices = m_pDynamicIB->Lock(plane.GetNumIndices(), m_dwStartIndex);
    if (!indices) {
      m_pDynamicVB->Unlock();
      return;
    }
    plane.Generate(vertices, indices, kStride, PRIMVERTEX_POSTEX);
    m_pDynamicIB->Unlock();
    m_pDynamicVB->Unlock();
  } else {
    void* vertices = m_pDynamicVB->Lock(kCubeVertices * kStride, offset);
    if (!vertices) return;
    WORD* indices = m_pDynamicIB->Lock(kCubeIndices, m_dwStartIndex);
    if (!indices) {
      m_pDynamicVB->Unlock();
      return;
    }
    // For shape 3 the expansion (sin(time) + 1) * 3.5 swings from 0 to 7, pushing each face up to
    // 7 units beyond its corner at ±2.
    GenerateCube(pos, vertices, indices, shape == 3 ? (std::sin(time) + 1.0f) * 3.5f : 0.0f);
    m_pDynamicIB->Unlock();
    m_pDynamicVB->Unlock();
  }
  // Stored only after both locks succeeded.
  m_dwVertexOffset = offset;
}

// Writes four vertices per face, each corner moved along the face normal by expansion. Each face
// gets triangles (0,1,2) and (1,3,2) of its own four vertices; for face 1, base 4 gives
// 4,5,6,5,7,6 at indices 6 to 11.
void CVym_Flash_Render::GenerateCube(int pos, void* vertices, WORD* indices, float expansion) {
  pos &= 1;
  const float u = m_fUExtent[pos], v = m_fVExtent[pos];
  // upside down: corners 0 and 2 at the bottom of the canvas rows
  const D3DXVECTOR2 uv[4] = {{0.0f, 0.0f}, {0.0f, v}, {u, 0.0f}, {u, v}};
  void* out = vertices;
  for (int f = 0; f < 6; ++f) {
    const CubeFace& face = kCubeFaces[f];
    const D3DXVECTOR3 normal(face.normal[0], face.normal[1], face.normal[2]);
    for (int c = 0; c < 4; ++c) {
      const D3DXVECTOR3 position(face.corner[c][0], face.corner[c][1], face.corner[c][2]);
      out = CDX8w52PrimObject::SetVertex(PRIMVERTEX_POSTEX, kStride, out, position + expansion * normal, normal, uv[c]);
    }
    if (indices) {
      const WORD base = static_cast<WORD>(4 * f);
      const WORD faceIndices[6] = {base, static_cast<WORD>(base + 1), static_cast<WORD>(base + 2),
                                   static_cast<WORD>(base + 1), static_cast<WORD>(base + 3), static_cast<WORD>(base + 2)};
      std::copy(faceIndices, faceIndices + 6, indices + 6 * f);
    }
  }
}
