/*
 * A Qt widget that previews a model through a Direct3D 8 device and captures a 128 x 128 icon of
 * it. Create3DEnvironment makes the device with the widget as its window, then InitDeviceObjects
 * and RestoreDeviceObjects make the textures, shader and light. Invalidate and Delete undo these,
 * and both a reset and a cleanup drop the model. Each Render3DEnvironment moves the camera from
 * the clock, captures the icon into m_IconImage if asked, draws and presents. OnPresent copies the
 * frame into m_Picture for paintEvent. Each open first releases the model, then keeps either an
 * imported X/DXF mesh or a Qmx holder. Save stores the model with the icon that the icon window
 * shrinks to 45 x 45.
 */
#include "ModelPreviewWnd.h"

#include <QCloseEvent>
#include <QMetaObject>
#include <QPainter>
#include <QPointer>
#include <cmath>
#include <cstring>

#include "DX8Shader.h"
#include "IconSnapshotWnd.h"
#include "ImportMesh.h"
#include "QmxModelHolder.h"
#include "uiservices/UIServices.h"

namespace {

constexpr DWORD kShaderResource = 131;
constexpr UINT kIconSide = 128;
constexpr DWORD kMaxVertices = 50000;
constexpr DWORD kMaxFaces = 30000;
// The 45 x 45 16-bit icon body stored in Qmx files: rows of 92 bytes.
constexpr DWORD kStoredIconSize = 92 * 45;
const D3DXVECTOR3 kLightDirection(0.1f, -1.0f, 0.1f);

bool Is32Bit(D3DFORMAT format) { return format == D3DFMT_X8R8G8B8 || format == D3DFMT_A8R8G8B8; }

void ShowLimit(const char* text) { UIServices().MessageBox(text, "QmxConvert", MB_OK | MB_ICONEXCLAMATION); }

}  // namespace

// Makes a square, bottom-up (positive height), uncompressed 16-bit DIB whose bits are zeroed, so
// the picture starts black. For a side of 45 the rows are 92 bytes, which gives kStoredIconSize.
bool CModelPreviewWnd::MakeImage16(CDIBImage& image, LONG side) {
  BITMAPINFOHEADER header{};
  header.biSize = sizeof(BITMAPINFOHEADER);
  header.biWidth = side;
  header.biHeight = side;
  header.biPlanes = 1;
  header.biBitCount = 16;
  header.biCompression = BI_RGB;
  header.biSizeImage = CDIBImage::BytesPerLine(side, 16) * static_cast<DWORD>(side);
  if (!image.CreateFromHeader(&header, nullptr)) return false;
  std::memset(image.GetBits(), 0, header.biSizeImage);
  return true;
}

CModelPreviewWnd::CModelPreviewWnd(QWidget* parent) : QWidget(parent) {
  setObjectName("preview");
  setCursor(Qt::ArrowCursor);
  // The device paints every pixel; nothing is erased underneath.
  setAttribute(Qt::WA_OpaquePaintEvent);
  D3DXMatrixIdentity(&m_matView);
  // The icon image exists from construction, so the icon window always has something to shrink.
  MakeImage16(m_IconImage, kIconSide);
}

CModelPreviewWnd::~CModelPreviewWnd() { Cleanup3DEnvironment(); }

HRESULT CModelPreviewWnd::ConfirmDevice(const D3DCAPS8& caps, DWORD behavior) {
  // Software vertex processing accepts any caps. Hardware vertex processing needs vertex shader
  // 1.0 or later, otherwise Create3DEnvironment falls back to software.
  if (behavior & D3DCREATE_SOFTWARE_VERTEXPROCESSING) return S_OK;
  return caps.VertexShaderVersion >= D3DVS_VERSION(1, 0) ? S_OK : E_FAIL;
}

HRESULT CModelPreviewWnd::Create3DEnvironment() {
  Cleanup3DEnvironment();
  m_pD3D = Direct3DCreate8(D3D_SDK_VERSION);
  if (!m_pD3D) return E_FAIL;
  D3DCAPS8 caps{};
  m_pD3D->GetDeviceCaps(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, &caps);
  DWORD behavior = D3DCREATE_HARDWARE_VERTEXPROCESSING;
  if (FAILED(ConfirmDevice(caps, behavior))) behavior = D3DCREATE_SOFTWARE_VERTEXPROCESSING;
  D3DDISPLAYMODE mode{};
  // The back buffer takes the desktop's format, or X8R8G8B8 if that cannot be read.
  // InitDeviceObjects later checks that the icon textures have the same bit depth.
  m_BackBufferFormat = SUCCEEDED(m_pD3D->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode)) ? mode.Format
                                                                                           : D3DFMT_X8R8G8B8;
  m_d3dpp = D3DPRESENT_PARAMETERS{};
  // A widget that is not yet laid out has a size of 0; the buffer still gets at least 1 x 1.
  m_d3dpp.BackBufferWidth = static_cast<UINT>(std::max(1, width()));
  m_d3dpp.BackBufferHeight = static_cast<UINT>(std::max(1, height()));
  m_d3dpp.BackBufferFormat = m_BackBufferFormat;
  m_d3dpp.BackBufferCount = 1;
  m_d3dpp.SwapEffect = D3DSWAPEFFECT_DISCARD;
  m_d3dpp.Windowed = TRUE;
  // The widget pointer serves as the window handle; frames come back through the present sink
  // registered below.
  m_d3dpp.hDeviceWindow = reinterpret_cast<HWND>(this);
  m_d3dpp.EnableAutoDepthStencil = TRUE;
  m_d3dpp.AutoDepthStencilFormat = D3DFMT_D16;
  if (FAILED(m_pD3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, reinterpret_cast<HWND>(this), behavior,
                                  &m_d3dpp, &m_pd3dDevice))) {
    Cleanup3DEnvironment();
    return E_FAIL;
  }
  D3D8SetPresentSink(m_pd3dDevice, this);
  if (FAILED(InitDeviceObjects()) || FAILED(RestoreDeviceObjects())) {
    Cleanup3DEnvironment();
    return E_FAIL;
  }
  // The clock starts only when the device is complete, so the camera orbit starts at t = 0.
  m_Clock.start();
  return S_OK;
}

// This can run many times (from Create, closeEvent and the destructor), because each step checks
// for null or uses SafeRelease.
void CModelPreviewWnd::Cleanup3DEnvironment() {
  if (m_pd3dDevice) {
    InvalidateDeviceObjects();
    DeleteDeviceObjects();
    D3D8SetPresentSink(m_pd3dDevice, nullptr);
  }
  ReleaseModel();
  SafeRelease(m_pd3dDevice);
  SafeRelease(m_pD3D);
}

HRESULT CModelPreviewWnd::Reset3DEnvironment() {
  if (!m_pd3dDevice) return E_FAIL;
  InvalidateDeviceObjects();
  // The reset reuses the parameters stored at creation, so the back buffer keeps its first size.
  if (FAILED(m_pd3dDevice->Reset(&m_d3dpp))) return E_FAIL;
  return RestoreDeviceObjects();
}

// A probe render target is made and released only to learn the format the device actually gives.
// The lockable texture is then made in that format, so CaptureIcon's CopyRects copies between two
// surfaces of the same format. Any format other than the three that CaptureIcon converts is
// rejected.
HRESULT CModelPreviewWnd::InitDeviceObjects() {
  // The render-target texture tells the format the device gives for X8R8G8B8.
  IDirect3DTexture8* probe = nullptr;
  if (FAILED(m_pd3dDevice->CreateTexture(kIconSide, kIconSide, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8,
                                         D3DPOOL_DEFAULT, &probe)))
    return E_FAIL;
  D3DSURFACE_DESC desc{};
  probe->GetLevelDesc(0, &desc);
  probe->Release();
  if (Is32Bit(desc.Format) != Is32Bit(m_BackBufferFormat)) return E_FAIL;
  if (desc.Format != D3DFMT_X8R8G8B8 && desc.Format != D3DFMT_R5G6B5 && desc.Format != D3DFMT_X1R5G5B5)
    return E_FAIL;
  // This texture is managed and outlives a reset, so DeleteDeviceObjects releases it, not
  // InvalidateDeviceObjects.
  return m_pd3dDevice->CreateTexture(kIconSide, kIconSide, 1, 0, desc.Format, D3DPOOL_MANAGED, &m_pLockTexture);
}

HRESULT CModelPreviewWnd::RestoreDeviceObjects() {
  IDirect3DDevice8* dev = m_pd3dDevice;
  CDX8Shader::Initialization(dev);
  // Each vertex holds position, normal and texture coordinates (32 bytes). This matches the FVF
  // set in OpenImported and the 32-byte stride in SetScale.
  const DWORD declaration[] = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_REG(1, D3DVSDT_FLOAT3),
                               D3DVSD_REG(2, D3DVSDT_FLOAT2), D3DVSD_END()};
  if (FAILED(CDX8Shader::CreateFromResource(dev, kShaderResource, declaration, 0, 0, &m_dwVertexShader)))
    return E_FAIL;
  if (FAILED(dev->CreateTexture(kIconSide, kIconSide, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT,
                                &m_pRenderTexture)))
    return E_FAIL;
  dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  dev->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  dev->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
  dev->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
  // SELECTARG2 takes the colour from the diffuse input alone; the texture does not colour the
  // result.
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  dev->SetRenderState(D3DRS_DITHERENABLE, FALSE);
  dev->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
  dev->SetRenderState(D3DRS_ZENABLE, TRUE);
  D3DMATERIAL8 material{};
  material.Diffuse = D3DCOLORVALUE{1.0f, 1.0f, 1.0f, 1.0f};
  dev->SetMaterial(&material);
  D3DLIGHT8 light{};
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Diffuse = D3DCOLORVALUE{1.0f, 1.0f, 1.0f, 1.0f};
  light.Direction = kLightDirection;
  dev->SetLight(0, &light);
  dev->LightEnable(0, TRUE);
  dev->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
  dev->SetRenderState(D3DRS_LIGHTING, TRUE);
  if (m_pImportMesh) m_pImportMesh->RestoreDeviceObjects(dev);
  // The back buffer and depth surface are kept so CaptureIcon can switch the target back. The
  // references taken here are released in InvalidateDeviceObjects.
  dev->GetRenderTarget(&m_pBackBuffer);
  dev->GetDepthStencilSurface(&m_pDepthSurface);
  // The Qmx camera distance returns to 2.0 on every restore, the same value that SetScale(0.15)
  // gives.
  m_fQmxDistance = 2.0f;
  return S_OK;
}

HRESULT CModelPreviewWnd::InvalidateDeviceObjects() {
  SafeRelease(m_pBackBuffer);
  SafeRelease(m_pDepthSurface);
  SafeRelease(m_pRenderTexture);
  if (m_dwVertexShader) CDX8Shader::DeleteShader(m_pd3dDevice, 0, m_dwVertexShader);
  // Device-pool copies are gone with a reset: the model has to be opened again.
  ReleaseModel();
  return S_OK;
}

HRESULT CModelPreviewWnd::DeleteDeviceObjects() {
  SafeRelease(m_pLockTexture);
  return S_OK;
}

HRESULT CModelPreviewWnd::FrameMove(float t) {
  // The camera orbits the origin at distance d (4 for an imported mesh), at t / 3 radians a second
  // (about 18.8 s a turn), and its height swings with 0.75 d cos(0.2 t). At t = 0 the eye is at
  // (-d, 0.75 d, 0).
  const float d = m_pQmxModel ? m_fQmxDistance : 4.0f;
  const D3DXVECTOR3 eye(-d * std::cos(t / 3.0f), 0.75f * d * std::cos(0.2f * t), d * std::sin(t / 3.0f));
  const D3DXVECTOR3 at(0.0f, 0.0f, 0.0f);
  const D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
  D3DXMatrixLookAtLH(&m_matView, &eye, &at, &up);
  D3DXMATRIXA16 world;
  D3DXMatrixIdentity(&world);
  // A Qmx model is drawn without fixed-function lighting. An imported mesh is drawn with lighting
  // on and an identity world matrix. The shader's light direction is set in both cases.
  if (m_pQmxModel) {
    m_pd3dDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
    m_pd3dDevice->LightEnable(0, FALSE);
  } else {
    m_pd3dDevice->LightEnable(0, TRUE);
    m_pd3dDevice->SetRenderState(D3DRS_LIGHTING, TRUE);
    m_pd3dDevice->SetTransform(D3DTS_WORLD, &world);
  }
  CDX8Shader::SetSHADER_CV_LIGHT_DIRECTION(m_pd3dDevice, world, kLightDirection);
  return S_OK;
}

void CModelPreviewWnd::SetConstants(float aspect) {
  D3DXMATRIXA16 world, view, proj;
  D3DXMatrixIdentity(&world);
  view = m_matView;
  // The view has a 45 degree field of view with near and far planes at 0.1 and 100. The world
  // matrix is the identity, so an imported mesh sits wherever SetScale centred it.
  D3DXMatrixPerspectiveFovLH(&proj, D3DX_PI / 4.0f, aspect, 0.1f, 100.0f);
  CDX8Shader::SetSHADER_CV_WORLDVIEWPROJ(m_pd3dDevice, world, view, proj);
}

void CModelPreviewWnd::DrawScene() {
  IDirect3DDevice8* dev = m_pd3dDevice;
  // The clear colour is the same grey that paintEvent fills in before the first frame arrives.
  dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_XRGB(102, 119, 136), 1.0f, 0);
  if (FAILED(dev->BeginScene())) return;
  const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  if (m_pImportMesh) {
    // Culling is off unless m_bBackface is set, and it returns to counter-clockwise afterwards for
    // whatever draws next.
    if (!m_bBackface) dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    dev->SetVertexShader(m_dwVertexShader);
    dev->SetVertexShaderConstant(SHADER_CV_COLOR, white, 1);
    m_pImportMesh->Render(dev);
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
  } else if (m_pQmxModel) {
    dev->SetPixelShader(0);
    dev->SetVertexShaderConstant(SHADER_CV_COLOR, white, 1);
    // The Qmx model is drawn with the preview's shader and without its own materials.
    m_pQmxModel->m_dwShader = m_dwVertexShader;
    m_pQmxModel->m_bUseMaterials = false;
    m_pQmxModel->Render(dev);
  }
  dev->EndScene();
}

void CModelPreviewWnd::CaptureIcon() {
  IDirect3DDevice8* dev = m_pd3dDevice;
  // Both textures come from device-object setup; without them there is no icon to capture.
  if (!m_pRenderTexture || !m_pLockTexture) return;
  IDirect3DSurface8* target = nullptr;
  IDirect3DSurface8* copy = nullptr;
  m_pRenderTexture->GetSurfaceLevel(0, &target);
  m_pLockTexture->GetSurfaceLevel(0, &copy);
  bool drawn = false;
  // The scene is drawn into the square render texture with aspect 1. The back buffer is then
  // restored as the target before the copy, so the following Render draws to the screen.
  if (target && copy && SUCCEEDED(dev->SetRenderTarget(target, m_pDepthSurface))) {
    SetConstants(1.0f);
    DrawScene();
    dev->SetRenderTarget(m_pBackBuffer, m_pDepthSurface);
    drawn = SUCCEEDED(dev->CopyRects(target, nullptr, 0, copy, nullptr));
  }
  SafeRelease(target);
  SafeRelease(copy);
  // The surfaces are released before bailing out, so a failed draw or copy leaks no references.
  if (!drawn) return;
  D3DSURFACE_DESC desc{};
  m_pLockTexture->GetLevelDesc(0, &desc);
  D3DLOCKED_RECT locked{};
  if (FAILED(m_pLockTexture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY))) return;
  CDIBImage image;
  if (MakeImage16(image, kIconSide)) {
    const DWORD dibPitch = CDIBImage::BytesPerLine(kIconSide, 16);
    for (UINT y = 0; y < kIconSide; ++y) {
      const BYTE* src = static_cast<const BYTE*>(locked.pBits) + static_cast<std::ptrdiff_t>(y) * locked.Pitch;
      // Bottom-up: the top row of the picture is the last stored row.
      WORD* dst = reinterpret_cast<WORD*>(image.GetBits() + (kIconSide - 1 - y) * dibPitch);
      for (UINT x = 0; x < kIconSide; ++x) {
        // Converts X8R8G8B8 to X1R5G5B5 by keeping the top 5 bits of each channel. For example,
        // 0x00FF8040 gives red 0x7C00, green 0x200 and blue 0x08, so 0x7E08.
        if (desc.Format == D3DFMT_X8R8G8B8) {
          DWORD p;
          std::memcpy(&p, src + x * 4, 4);
          dst[x] = static_cast<WORD>(((p >> 9) & 0x7C00) | ((p >> 6) & 0x3E0) | ((p >> 3) & 0x1F));
        } else {
          WORD p;
          std::memcpy(&p, src + x * 2, 2);
          // 5-6-5 loses green's lowest bit; 1-5-5-5 is already the image's layout.
          dst[x] = desc.Format == D3DFMT_R5G6B5 ? static_cast<WORD>(((p >> 1) & 0x7FE0) | (p & 0x1F))
                                                : static_cast<WORD>(p & 0x7FFF);
        }
      }
    }
    // The icon is copied only once it is complete, so m_IconImage is never left half converted.
    m_IconImage.CopyFrom(image);
  }
  // The texture is unlocked even when MakeImage16 fails.
  m_pLockTexture->UnlockRect(0);
  RepaintIcon();
}

HRESULT CModelPreviewWnd::Render() {
  // A capture is one-shot: the flag is cleared first, and the capture runs before the normal draw.
  if (m_bCapture) {
    m_bCapture = false;
    CaptureIcon();
  }
  // The aspect ratio comes from the back buffer's size, which is fixed at creation.
  SetConstants(static_cast<float>(m_d3dpp.BackBufferWidth) / static_cast<float>(m_d3dpp.BackBufferHeight));
  DrawScene();
  return S_OK;
}

HRESULT CModelPreviewWnd::Render3DEnvironment() {
  if (!m_pd3dDevice) return E_FAIL;
  FrameMove(static_cast<float>(m_Clock.nsecsElapsed()) / 1e9f);
  Render();
  return m_pd3dDevice->Present(nullptr, nullptr, nullptr, nullptr);
}

// The presented BGRA rows are copied into a QImage of their own before the call returns, since
// only the copy is used later. The queued call updates m_Picture in the widget's event loop. The
// QPointer drops the update if the widget is destroyed before that call runs.
void CModelPreviewWnd::OnPresent(IDirect3DSwapChain8*, HWND, const BYTE* bgra, UINT width, UINT height,
                                 INT pitch) {
  QImage picture(static_cast<int>(width), static_cast<int>(height), QImage::Format_RGB32);
  for (UINT y = 0; y < height; ++y)
    std::memcpy(picture.scanLine(static_cast<int>(y)), bgra + static_cast<std::ptrdiff_t>(y) * pitch, width * 4);
  QPointer<CModelPreviewWnd> target(this);
  QMetaObject::invokeMethod(
      this,
      [target, picture] {
        if (!target) return;
        target->m_Picture = picture;
        target->update();
      },
      Qt::QueuedConnection);
}

void CModelPreviewWnd::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // m_Picture is null until the first present.
  if (m_Picture.isNull())
    painter.fillRect(rect(), QColor(102, 119, 136));
  else
    painter.drawImage(0, 0, m_Picture);
}

void CModelPreviewWnd::closeEvent(QCloseEvent* event) {
  // Closing the window releases the device and the model at once, not at destruction.
  Cleanup3DEnvironment();
  event->accept();
}

void CModelPreviewWnd::RepaintIcon() {
  if (m_pIconWnd) m_pIconWnd->update();
}

void CModelPreviewWnd::ClearIcon() {
  MakeImage16(m_IconImage, kIconSide);
  RepaintIcon();
}

// An imported mesh needs Destroy before delete; a Qmx holder is only deleted.
void CModelPreviewWnd::ReleaseModel() {
  if (m_pImportMesh) {
    m_pImportMesh->Destroy();
    delete m_pImportMesh;
    m_pImportMesh = nullptr;
  }
  delete m_pQmxModel;
  m_pQmxModel = nullptr;
}

HRESULT CModelPreviewWnd::OpenImported(const char* pPath, bool dxf) {
  // The model is released first, so any failure below leaves no model.
  ReleaseModel();
  if (!m_pd3dDevice) return E_FAIL;
  auto* mesh = new CImportMesh;
  HRESULT hr = dxf ? mesh->CreateFromDXF(m_pd3dDevice, pPath) : mesh->CreateFromX(m_pd3dDevice, pPath);
  if (SUCCEEDED(hr)) hr = mesh->SetFVF(m_pd3dDevice, D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1);
  if (SUCCEEDED(hr)) hr = mesh->RestoreDeviceObjects(m_pd3dDevice);
  if (FAILED(hr)) {
    mesh->Destroy();
    delete mesh;
    return FAILED(hr) ? hr : E_FAIL;
  }
  LPD3DXMESH system = mesh->GetSysMemMesh();
  const char* limit = nullptr;
  // The vertex and face counts are checked on the system-memory copy. Above 50000 vertices or
  // 30000 faces the model is rejected with a message box.
  if (system->GetNumVertices() > kMaxVertices)
    limit = "頂点数が50000を超えています。このモデルは、Qmx形式には変換できません。";
  else if (system->GetNumFaces() > kMaxFaces)
    limit = "面数が30000を超えています。このモデルは、Qmx形式には変換できません。";
  if (limit) {
    ShowLimit(limit);
    mesh->Destroy();
    delete mesh;
    return E_FAIL;
  }
  m_pImportMesh = mesh;
  return S_OK;
}

HRESULT CModelPreviewWnd::OpenX(const char* pPath) { return OpenImported(pPath, false); }

HRESULT CModelPreviewWnd::OpenDXF(const char* pPath) { return OpenImported(pPath, true); }

HRESULT CModelPreviewWnd::OpenQmx(const char* pPath) {
  ReleaseModel();
  if (!m_pd3dDevice) return E_FAIL;
  auto* holder = new CQmxModelHolder;
  if (FAILED(holder->LoadFromFile(m_pd3dDevice, pPath))) {
    delete holder;
    return E_FAIL;
  }
  m_pQmxModel = holder;
  DWORD size = 0;
  const BYTE* icon = holder->m_Mesh.GetIconData(size);
  // The icon is cleared first, so the previous model's icon never shows through. A missing or
  // short icon body leaves it black.
  MakeImage16(m_IconImage, kIconSide);
  // Only a whole 45 x 45 body is drawn; a shorter one would be read past its end.
  if (icon && size >= kStoredIconSize) {
    CDIBImage small;
    if (MakeImage16(small, 45)) {
      // Exactly 4140 bytes fill the 45 x 45 DIB, which is then stretched up to 128 x 128.
      std::memcpy(small.GetBits(), icon, kStoredIconSize);
      DIBSurface* dc = m_IconImage.SelectIntoDC();
      if (dc) {
        dc->stretchMode = HALFTONE;
        small.StretchDraw(dc, 0, 0, kIconSide, kIconSide);
        m_IconImage.DeselectFromDC();
      }
    }
  }
  RepaintIcon();
  return S_OK;
}

void CModelPreviewWnd::SetScale(float s) {
  if (m_pQmxModel) {
    // For a Qmx model the scale only moves the camera. For example, s = 0.15 gives a distance of
    // 2.0.
    m_fQmxDistance = s * 10.0f + 0.5f;
    return;
  }
  if (!m_pImportMesh || !m_pd3dDevice) return;
  // Always from the unscaled system copy, so scaling never accumulates.
  if (FAILED(m_pImportMesh->RestoreDeviceObjects(m_pd3dDevice))) return;
  LPD3DXMESH mesh = m_pImportMesh->GetLocalMesh();
  if (!mesh) return;
  const DWORD count = mesh->GetNumVertices();
  BYTE* p = nullptr;
  if (count == 0 || FAILED(mesh->LockVertexBuffer(0, &p))) return;
  double sum[3] = {0, 0, 0};
  for (DWORD i = 0; i < count; ++i) {
    float pos[3];
    // The position is the first 12 bytes of each 32-byte vertex.
    std::memcpy(pos, p + i * 32, sizeof pos);
    for (int k = 0; k < 3; ++k) sum[k] += pos[k];
  }
  const float mean[3] = {static_cast<float>(sum[0] / count), static_cast<float>(sum[1] / count),
                         static_cast<float>(sum[2] / count)};
  for (DWORD i = 0; i < count; ++i) {
    float pos[3];
    std::memcpy(pos, p + i * 32, sizeof pos);
    for (int k = 0; k < 3; ++k) pos[k] = (pos[k] - mean[k]) * s;
    std::memcpy(p + i * 32, pos, sizeof pos);
  }
  mesh->UnlockVertexBuffer();
}

HRESULT CModelPreviewWnd::Save(const char* pPath) {
  if (!HasModel() || !m_pIconWnd) return E_FAIL;
  DWORD size = 0;
  // If MakeIcon fails, size is 0 and icon is nullptr, and these go to the save as they are.
  const BYTE* icon = m_pIconWnd->MakeIcon(m_IconImage, size);
  if (m_pQmxModel) {
    m_pQmxModel->m_Mesh.SetIconData(size, icon);
    return m_pQmxModel->m_Mesh.SavetoFile(pPath);
  }
  // An imported mesh is saved from its local, scaled copy, with the back-face flag.
  return CDX8w52PrimObj_Mesh::SavetoFile(pPath, m_pImportMesh->GetLocalMesh(), nullptr, 0, nullptr, size, icon,
                                         m_bBackface);
}
