// The preview: a Direct3D device that draws into this widget through the present sink, showing
// the imported or Qmx model turning, and capturing a 128 x 128 icon from it on request.
#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QWidget>

#include "DIBImage.h"
#include "d3d8/d3d8.h"
#include "d3dx/d3dx8.h"
#include "win/types.h"

class CImportMesh;
class CQmxModelHolder;
class CIconSnapshotWnd;

class CModelPreviewWnd : public QWidget, public ID3D8PresentSink {
  Q_OBJECT

 public:
  explicit CModelPreviewWnd(QWidget* parent = nullptr);
  ~CModelPreviewWnd() override;

  // The device for this widget's size (windowed) and its objects; a failure leaves nothing.
  HRESULT Create3DEnvironment();
  void Cleanup3DEnvironment();
  // One frame at the preview's own clock: FrameMove, Render, Present.
  HRESULT Render3DEnvironment();
  // Device loss as the framework handles it: objects invalidated and restored.
  HRESULT Reset3DEnvironment();

  HRESULT OpenX(const char* pPath);
  HRESULT OpenDXF(const char* pPath);
  HRESULT OpenQmx(const char* pPath);
  void SetScale(float s);
  HRESULT Save(const char* pPath);
  // A blank 128 x 128 icon image, repainted.
  void ClearIcon();
  void ReleaseModel();
  // A black bottom-up 16-bit (5-5-5) image of side x side pixels.
  static bool MakeImage16(CDIBImage& image, LONG side);

  bool HasModel() const { return m_pImportMesh || m_pQmxModel; }
  bool IsImported() const { return m_pImportMesh != nullptr; }
  IDirect3DDevice8* GetDevice() const { return m_pd3dDevice; }
  // The last picture presented into this widget.
  const QImage& GetPicture() const { return m_Picture; }

  void OnPresent(IDirect3DSwapChain8* swapChain, HWND window, const BYTE* bgra, UINT width, UINT height,
                 INT pitch) override;

  CImportMesh* m_pImportMesh = nullptr;
  CQmxModelHolder* m_pQmxModel = nullptr;
  bool m_bBackface = true;
  bool m_bCapture = false;
  DWORD m_dwVertexShader = 0;
  float m_fQmxDistance = 2.0f;
  CDIBImage m_IconImage;  // 128 x 128, 16-bit
  CIconSnapshotWnd* m_pIconWnd = nullptr;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  static HRESULT ConfirmDevice(const D3DCAPS8& caps, DWORD behavior);
  HRESULT InitDeviceObjects();
  HRESULT RestoreDeviceObjects();
  HRESULT FrameMove(float t);
  HRESULT Render();
  HRESULT InvalidateDeviceObjects();
  HRESULT DeleteDeviceObjects();

  HRESULT OpenImported(const char* pPath, bool dxf);
  void DrawScene();
  void CaptureIcon();
  void SetConstants(float aspect);
  void RepaintIcon();

  IDirect3D8* m_pD3D = nullptr;
  IDirect3DDevice8* m_pd3dDevice = nullptr;
  D3DPRESENT_PARAMETERS m_d3dpp{};
  D3DFORMAT m_BackBufferFormat = D3DFMT_X8R8G8B8;
  IDirect3DTexture8* m_pRenderTexture = nullptr;  // 128 x 128 render target
  IDirect3DTexture8* m_pLockTexture = nullptr;    // 128 x 128, managed, same format
  IDirect3DSurface8* m_pBackBuffer = nullptr;
  IDirect3DSurface8* m_pDepthSurface = nullptr;
  D3DXMATRIX m_matView;
  QElapsedTimer m_Clock;
  QImage m_Picture;
};
