/*
 * Implements the Direct3D 8 device over one GL context. Most calls check their arguments, then
 * either change the live state in state_ or, while a state block is being recorded, add to
 * recording_. Calls that touch GL take a DeviceGlLock; calls that only touch state take the plain
 * mutex_. LockGl hands the context from thread to thread, and a thread inside BeginScene/EndScene
 * keeps it between calls. Present reads the back buffer into a picture for the optional sink,
 * either at once or one frame late. The device is deleted only when both refs_ (application
 * references) and holds_ (references held by children) reach zero.
 */
#include "d3d8/Device8.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "d3d8/Buffer8.h"
#include "d3d8/Direct3D8.h"
#include "d3d8/Formats.h"
#include "d3d8/StateBlock8.h"
#include "d3d8/Surface8.h"
#include "d3d8/SwapChain8.h"
#include "d3d8/Texture8.h"

namespace velmora::d3d8 {

// ---- hooks children call

void DeviceAddChild(Device8* d, D3DPOOL pool, bool counted, bool holds) { d->AddChild(pool, counted, holds); }
// Children report their pool, whether they count toward Reset, and whether they hold the device.
// RemoveChild takes no hold flag, so a child gives its hold back separately through
// DeviceReleaseHold.
void DeviceRemoveChild(Device8* d, D3DPOOL pool, bool counted) { d->RemoveChild(pool, counted); }
void DeviceReleaseHold(Device8* d) { d->ReleaseHold(); }
IDirect3DDevice8* DeviceInterface(Device8* d) { return d; }

// Every path through LockGl leaves mutex_ locked and lockDepth_ raised, even when it returns
// false, so the destructor always calls UnlockGl to balance it, whatever ok_ says.
DeviceGlLock::DeviceGlLock(Device8* device) : device_(device), ok_(device->LockGl()) {}
DeviceGlLock::~DeviceGlLock() { device_->UnlockGl(); }

namespace {

// Hands out a new GL-backed object, or drops it when the GL could not give it storage.
template <class T, class Out>
HRESULT HandOutNew(T* object, Out** out) {
  // On failure the new object's only reference is released, so it is destroyed. *out keeps the
  // nullptr its caller stored there.
  if (GlOutOfMemory()) {
    object->Release();
    return D3DERR_OUTOFVIDEOMEMORY;
  }
  *out = object;
  return D3D_OK;
}

// The same for a texture, which takes the device's lock itself while it is made, in pieces.
template <class T, class Out>
HRESULT HandOutTexture(T* texture, Out** out) {
  // The texture records the result of its own piecewise creation. Any failure code is passed
  // through as it is, and is not mapped to D3DERR_OUTOFVIDEOMEMORY as HandOutNew does.
  const HRESULT made = texture->storage().made();
  if (FAILED(made)) {
    texture->Release();
    return made;
  }
  *out = texture;
  return D3D_OK;
}

}  // namespace

Device8::Device8(Direct3D8* parent, UINT adapter, D3DDEVTYPE type, HWND focus, DWORD behavior)
    : parent_(parent), adapter_(adapter), type_(type), focus_(focus), behavior_(behavior) {
  // The Direct3D8 parent is kept alive for the device's lifetime and released last, in the
  // destructor.
  parent_->AddRef();
}

Device8::~Device8() {
  {
    // The back end and the shader tables are torn down inside the lock, where the context is
    // current. The context itself is released only after the lock's UnlockGl has run.
    DeviceGlLock lock(this);
    backEnd_.Destroy();
    vertexShaders_.clear();
    pixelShaders_.clear();
  }
  context_.Release();
  parent_->Release();
}

HRESULT Device8::Initialize(D3DPRESENT_PARAMETERS* pp, std::string* error) {
  if (!context_.Create()) {
    *error = context_.error();
    return D3DERR_NOTAVAILABLE;
  }
  // The creating thread is recorded as owner, so the LockGl just below finds itself owner and
  // skips MakeCurrent. Because no scene is open, that lock's UnlockGl then releases the context
  // and clears the owner.
  contextOwner_ = std::this_thread::get_id();
  {
    DeviceGlLock lock(this);
    // Order matters: the back end needs caps_.MaxPointSize, and CreateImplicitSurfaces checks the
    // back buffer size against caps_.MaxTextureWidth/Height.
    FillCapsFromContext(&caps_);
    backEnd_.Create(caps_.MaxPointSize);
    const HRESULT hr = CreateImplicitSurfaces(*pp);
    if (FAILED(hr)) {
      *error = "the presentation parameters ask for a back buffer this device cannot make";
      return hr;
    }
    *pp = params_;
    SetDefaultState();
  }
  return D3D_OK;
}

// ---- lifetime

HRESULT Device8::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  // Only the device interface id is answered. Any other id clears *object and returns
  // E_NOINTERFACE.
  if (riid == IID_IDirect3DDevice8) {
    *object = static_cast<IDirect3DDevice8*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG Device8::AddRef() { return ++refs_; }

ULONG Device8::Release() {
  const ULONG left = --refs_;
  if (left != 0) return left;
  // Children release their holds while the device's bindings go, and this extra hold stops any of
  // those ReleaseHold calls from deleting the device mid-teardown. Example: with two resources
  // holding, holds_ goes from 2 to 3, and the ReleaseHold below brings it to 2, so the device
  // lives on until both resources are gone.
  ++holds_;  // keeps the device while its own objects go
  {
    DeviceGlLock lock(this);
    // State blocks may hold resources, which hold the device: they go first.
    stateBlocks_.clear();
    recording_.reset();
    ReleaseBindings();
    SafeRelease(implicitChain_);
    SafeRelease(autoDepth_);
  }
  ReleaseHold();
  return 0;
}

void Device8::AddChild(D3DPOOL pool, bool counted, bool holds) {
  // Holds are counted for every pool. Only counted default-pool objects are tallied in
  // defaultPoolObjects_, which Reset refuses to pass while it is nonzero.
  if (holds) ++holds_;
  if (counted && pool == D3DPOOL_DEFAULT) ++defaultPoolObjects_;
}

void Device8::RemoveChild(D3DPOOL pool, bool counted) {
  // Mirrors AddChild's pool and counted test so the tally returns to zero. A hold is given back
  // only through ReleaseHold.
  if (counted && pool == D3DPOOL_DEFAULT) --defaultPoolObjects_;
}

void Device8::ReleaseHold() {
  // Deletion needs both counts at zero. An application that releases its last reference still
  // leaves the device alive while any child holds it.
  if (--holds_ == 0 && refs_ == 0) delete this;
}

// ---- lock and context

bool Device8::LockGl() {
  mutex_.lock();
  const auto me = std::this_thread::get_id();
  // The wait below runs on contextFree_ with mutex_, which is unlocked during the wait, so the
  // owning thread can enter and see releaseWanted_.
  if (contextOwner_ != me && contextOwner_ != std::thread::id()) {
    // Another thread keeps the context inside its scene: ask for it and wait, boundedly.
    releaseWanted_ = true;
    const bool freed = contextFree_.wait_for(mutex_, std::chrono::seconds(2),
                                             [&] { return contextOwner_ == std::thread::id(); });
    // On timeout the call returns false with mutex_ still held and lockDepth_ raised. Callers
    // check ok() and the destructor balances the lock.
    if (!freed) {
      std::fprintf(stderr, "velmora_d3d8: another thread kept the device's context for 2 s\n");
      ++lockDepth_;
      return false;
    }
  }
  // The depth counts nested locks on one thread. For example, Present takes a lock and then
  // PresentChain takes a second one, so only the outermost UnlockGl can give the context away.
  ++lockDepth_;
  if (contextOwner_ == me) return true;
  // If MakeCurrent fails, contextOwner_ stays unchanged and the caller sees ok() false.
  if (!context_.MakeCurrent()) return false;
  contextOwner_ = me;
  return true;
}

void Device8::UnlockGl() {
  const auto me = std::this_thread::get_id();
  // Only the outermost unlock, on the thread that owns the context, can release it.
  if (--lockDepth_ == 0 && contextOwner_ == me) {
    // The thread inside a scene keeps the context between calls; any other call gives it back,
    // so that the next thread can make it current.
    if (sceneThread_ != me || releaseWanted_) {
      context_.Release();
      contextOwner_ = std::thread::id();
      releaseWanted_ = false;
      contextFree_.notify_all();
    }
  }
  mutex_.unlock();
}

// ---- swap chains, present, loss and reset

HRESULT Device8::CreateImplicitSurfaces(const D3DPRESENT_PARAMETERS& in) {
  D3DPRESENT_PARAMETERS pp = in;
  // Zero or unknown fields take defaults (640x480, X8R8G8B8, one back buffer). All checks run
  // before params_ or the chain are touched, so a rejection leaves the device as it was.
  if (pp.BackBufferWidth == 0) pp.BackBufferWidth = 640;
  if (pp.BackBufferHeight == 0) pp.BackBufferHeight = 480;
  if (pp.BackBufferFormat == D3DFMT_UNKNOWN) pp.BackBufferFormat = D3DFMT_X8R8G8B8;
  if (pp.BackBufferCount == 0) pp.BackBufferCount = 1;
  const FormatInfo* info = FindFormat(pp.BackBufferFormat);
  if (!info || !info->renderTarget) return D3DERR_INVALIDCALL;
  if (pp.BackBufferWidth > caps_.MaxTextureWidth || pp.BackBufferHeight > caps_.MaxTextureHeight)
    return D3DERR_INVALIDCALL;
  const FormatInfo* depthInfo = nullptr;
  if (pp.EnableAutoDepthStencil) {
    depthInfo = FindFormat(pp.AutoDepthStencilFormat);
    if (!depthInfo || !depthInfo->depth) return D3DERR_INVALIDCALL;
  }
  // params_ keeps the defaulted copy. Initialize and Reset copy it back to the caller, and later
  // calls read it as the device's parameters.
  params_ = pp;
  implicitChain_ = new SwapChain8(this, pp, D3DPOOL_DEFAULT, false);
  if (depthInfo) {
    Surface8::Params p;
    p.kind = Surface8::Kind::DepthStencil;
    p.info = depthInfo;
    p.width = pp.BackBufferWidth;
    p.height = pp.BackBufferHeight;
    p.pool = D3DPOOL_DEFAULT;
    p.counted = false;  // the device's own: not one the application must release before Reset
    autoDepth_ = new Surface8(this, p);
  }
  // The new back buffer and depth surface become the current targets, so a later SetDefaultState
  // sizes the viewport from them.
  state_.BindTargets(implicitChain_->backBuffer(), autoDepth_);
  return D3D_OK;
}

HRESULT Device8::CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS* pp, IDirect3DSwapChain8** out) {
  if (!pp || !out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  DeviceGlLock lock(this);
  if (!lock.ok()) return D3DERR_INVALIDCALL;
  D3DPRESENT_PARAMETERS p = *pp;
  // Zero or unknown fields are taken from the implicit chain's parameters. For example, a width of
  // 0 becomes params_.BackBufferWidth.
  if (p.BackBufferWidth == 0) p.BackBufferWidth = params_.BackBufferWidth;
  if (p.BackBufferHeight == 0) p.BackBufferHeight = params_.BackBufferHeight;
  if (p.BackBufferFormat == D3DFMT_UNKNOWN) p.BackBufferFormat = params_.BackBufferFormat;
  const FormatInfo* info = FindFormat(p.BackBufferFormat);
  if (!info || !info->renderTarget || p.BackBufferWidth > caps_.MaxTextureWidth ||
      p.BackBufferHeight > caps_.MaxTextureHeight)
    return D3DERR_INVALIDCALL;
  *pp = p;
  GlOutOfMemory();
  return HandOutNew(new SwapChain8(this, p, D3DPOOL_DEFAULT, true), out);
}

// The destination rectangle and dirty region are ignored. A null window falls back to the device
// window given at creation or at the last Reset.
HRESULT Device8::Present(const RECT* src, const RECT*, HWND window, const RGNDATA*) {
  DeviceGlLock lock(this);
  if (!implicitChain_) return D3DERR_INVALIDCALL;
  return PresentChain(implicitChain_, src, window ? window : params_.hDeviceWindow);
}

HRESULT Device8::PresentChain(SwapChain8* chain, const RECT* src, HWND window) {
  DeviceGlLock lock(this);
  // Runs before the lost and lock checks, so the frame is marked presented even when this call
  // fails.
  mutex_.Presented();  // the frame ends here, presented or not
  if (lost_) return D3DERR_DEVICELOST;
  if (!lock.ok()) return D3DERR_INVALIDCALL;
  Surface8* bb = chain->backBuffer();
  RECT r{0, 0, static_cast<LONG>(bb->width()), static_cast<LONG>(bb->height())};
  // The source rectangle is clipped to the back buffer. Example: with an 800x600 buffer, a source
  // of {-10,0,1000,300} becomes {0,0,800,300}. A rectangle left empty by clipping is an error.
  if (src) {
    r.left = std::max(r.left, src->left);
    r.top = std::max(r.top, src->top);
    r.right = std::min(r.right, src->right);
    r.bottom = std::min(r.bottom, src->bottom);
    if (r.right <= r.left || r.bottom <= r.top) return D3DERR_INVALIDCALL;
  }
  // The late path swaps the back buffer's storage away, which leaves its contents undefined. The
  // COPY swap effects keep the back buffer after a present, so they always take the immediate
  // path.
  if (sink_ && sink_->TakesPicturesLate() && chain->params().SwapEffect != D3DSWAPEFFECT_COPY &&
      chain->params().SwapEffect != D3DSWAPEFFECT_COPY_VSYNC) {
    PresentLate(chain, r, window);
    return D3D_OK;
  }
  chain->DropLatePicture();  // the back buffer is the last picture again
  const UINT w = static_cast<UINT>(r.right - r.left), h = static_cast<UINT>(r.bottom - r.top);
  // The sink may supply its own buffer. Otherwise presentPixels_ is reused, sized width × height ×
  // 4; for example, 800x300 gives 960000 bytes.
  BYTE* picture = sink_ ? sink_->PictureBuffer(window, w, h) : nullptr;
  if (!picture) {
    presentPixels_.resize(static_cast<std::size_t>(w) * h * 4);
    picture = presentPixels_.data();
  }
  // An X8 back buffer presents opaque.
  backEnd_.ReadColour(bb->glTexture(), GL_TEXTURE_2D, 0, r, picture, !bb->info().hasAlpha);
  // Only the implicit chain advances the frame count. After this read, every frame up to and
  // including this one is done, so framesDone_ equals frames_.
  if (chain == implicitChain_) framesDone_ = ++frames_;  // the read waited for the whole frame
  if (sink_) sink_->OnPresent(chain, window, picture, w, h, static_cast<INT>(w * 4));
  return D3D_OK;
}

void Device8::PresentLate(SwapChain8* chain, const RECT& r, HWND window) {
  Surface8* bb = chain->backBuffer();
  SwapChain8::LatePicture& late = chain->late;
  // This frame goes to the GL now, and is read at the next present, long finished: the picture
  // before it is handed over meanwhile.
  GlFence drawn = backEnd_.Fence();
  // A picture recorded for an earlier sink is dropped rather than handed to the new one, because
  // SetPresentSink bumps sinkSerial_ whenever the sink changes.
  const bool hand = late.pending && late.sinkSerial == sinkSerial_;  // not to a sink set since
  late.pending = false;
  if (hand) {
    const auto w = static_cast<UINT>(late.rect.right - late.rect.left);
    const auto h = static_cast<UINT>(late.rect.bottom - late.rect.top);
    BYTE* picture = sink_->PictureBuffer(late.window, w, h);
    if (!picture) {
      presentPixels_.resize(static_cast<std::size_t>(w) * h * 4);
      picture = presentPixels_.data();
    }
    // The pending picture is read from its own storage once its fence, taken at the previous
    // present, has passed.
    backEnd_.ReadColourAfter(late.drawn, late.storage.get(), late.rect, picture, !bb->info().hasAlpha);
    // That waited for everything drawn before the last present: every frame but this one.
    if (chain == implicitChain_) framesDone_ = frames_;
    sink_->OnPresent(chain, late.window, picture, w, h, static_cast<INT>(w * 4));
  }
  if (chain == implicitChain_) ++frames_;
  // The next frame is drawn into the storage just read (or new storage); the back buffer's
  // contents after a present are undefined, as on Direct3D.
  if (!bb->SwapStorage(late.storage)) {
    chain->DropLatePicture();  // locked, or no storage: this picture is not kept
    return;
  }
  late.drawn = std::move(drawn);
  late.rect = r;
  late.window = window;
  late.sinkSerial = sinkSerial_;
  late.pending = true;
}

void Device8::SetPresentSink(ID3D8PresentSink* sink) {
  std::lock_guard<DeviceMutex> guard(mutex_);
  // The serial changes only when the sink changes. Setting the same sink again keeps a pending
  // late picture valid.
  if (sink != sink_) ++sinkSerial_;
  sink_ = sink;
}

// Marks the device lost with focus not yet back, so TestCooperativeLevel answers D3DERR_DEVICELOST
// and Reset refuses.
void Device8::SimulateLost() {
  focusBack_ = false;
  lost_ = true;
}

void Device8::SimulateFocus() {
  // Focus counts only while the device is lost. That moves TestCooperativeLevel to
  // D3DERR_DEVICENOTRESET and lets Reset proceed.
  if (lost_) focusBack_ = true;
}

HRESULT Device8::TestCooperativeLevel() {
  // Flags only: this must answer even while another thread renders.
  if (!lost_) return D3D_OK;
  // The three answers are: not lost gives D3D_OK, lost with focus back gives
  // D3DERR_DEVICENOTRESET, and lost otherwise gives D3DERR_DEVICELOST.
  return focusBack_ ? D3DERR_DEVICENOTRESET : D3DERR_DEVICELOST;
}

HRESULT Device8::Reset(D3DPRESENT_PARAMETERS* pp) {
  if (!pp) return D3DERR_INVALIDCALL;
  DeviceGlLock lock(this);
  if (!lock.ok()) return D3DERR_INVALIDCALL;
  if (lost_ && !focusBack_) return D3DERR_DEVICELOST;
  if (inScene_) return D3DERR_INVALIDCALL;
  // The bindings go first, so that the device's own references to the back buffer and depth
  // surface do not count. A reference count above 1 then means the application still holds one.
  ReleaseBindings();
  const bool heldBackBuffer = implicitChain_ && implicitChain_->refCount() > 1;
  const bool heldDepth = autoDepth_ && autoDepth_->ownRefs() > 1;
  if (defaultPoolObjects_ > 0 || heldBackBuffer || heldDepth) {
    // As on Direct3D 8: the device stays unusable until every default-pool object is gone.
    lost_ = true;
    focusBack_ = true;
    // A refused Reset restores the current targets and leaves the device in the not-reset state.
    // TestCooperativeLevel answers D3DERR_DEVICENOTRESET until a Reset succeeds.
    state_.BindTargets(implicitChain_ ? implicitChain_->backBuffer() : nullptr, autoDepth_);
    return D3DERR_INVALIDCALL;
  }
  SafeRelease(implicitChain_);
  SafeRelease(autoDepth_);
  const HRESULT hr = CreateImplicitSurfaces(*pp);
  // The old surfaces are already released, so a failed creation leaves no implicit chain, and only
  // a later successful Reset gives the device one again.
  if (FAILED(hr)) {
    lost_ = true;
    focusBack_ = true;
    return hr;
  }
  *pp = params_;
  SetDefaultState();
  lost_ = false;
  focusBack_ = false;
  return D3D_OK;
}

void Device8::ReleaseBindings() { state_.ReleaseBindings(); }

void Device8::SetDefaultState() {
  // Depth defaults follow whether an automatic depth surface was asked for. The viewport is then
  // sized to the bound target.
  state_.SetDefaults(params_.EnableAutoDepthStencil != FALSE, caps_.MaxPointSize);
  ResetViewportToTarget();
}

void Device8::ResetViewportToTarget() {
  D3DVIEWPORT8 v{};
  // With no target bound, the size falls back to the back buffer parameters, for example 640x480
  // when they were left at zero.
  v.Width = state_.renderTarget ? state_.renderTarget->width() : params_.BackBufferWidth;
  v.Height = state_.renderTarget ? state_.renderTarget->height() : params_.BackBufferHeight;
  v.MinZ = 0.0f;
  v.MaxZ = 1.0f;
  state_.SetViewport(v);
}

HRESULT Device8::GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface8** out) {
  // Takes only the mutex, because nothing here touches GL.
  std::lock_guard<DeviceMutex> guard(mutex_);
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  if (!implicitChain_) return D3DERR_INVALIDCALL;
  return implicitChain_->GetBackBuffer(index, type, out);
}

HRESULT Device8::GetFrontBuffer(IDirect3DSurface8* dest) {
  auto* d = dynamic_cast<Surface8*>(dest);
  // Only A8R8G8B8 destinations are accepted. The copy covers the smaller of the two sizes, so an
  // 800x600 back buffer read into a 640x480 surface copies its top-left 640x480.
  if (!d || d->info().format != D3DFMT_A8R8G8B8) return D3DERR_INVALIDCALL;
  DeviceGlLock lock(this);
  if (!lock.ok() || !implicitChain_) return D3DERR_INVALIDCALL;
  // Headless, the front buffer is the picture last presented: kept apart from the back buffer
  // for a sink that takes pictures late, else the back buffer as last drawn.
  Surface8* bb = implicitChain_->backBuffer();
  const GLuint front = implicitChain_->late.storage ? implicitChain_->late.storage.get() : bb->glTexture();
  const UINT w = std::min(bb->width(), d->width()), h = std::min(bb->height(), d->height());
  const RECT r{0, 0, static_cast<LONG>(w), static_cast<LONG>(h)};
  std::vector<BYTE> bgra(static_cast<std::size_t>(w) * h * 4);
  // The read is asked for opaque pixels, whatever the back buffer's format.
  backEnd_.ReadColour(front, GL_TEXTURE_2D, 0, r, bgra.data(), true);
  return d->WriteRect(r, bgra.data(), static_cast<INT>(w * 4));
}

// ---- simple queries

UINT Device8::GetAvailableTextureMem() {
  ULONGLONG total = 0, freeBytes = 0;
  if (SUCCEEDED(QueryVideoMemory(&total, &freeBytes)) && freeBytes > 0)
    return static_cast<UINT>(std::min<ULONGLONG>(freeBytes, 0xFFF00000ull));
  return 256u << 20;  // the driver does not say; a figure that lets the program go on
}

HRESULT Device8::QueryVideoMemory(ULONGLONG* total, ULONGLONG* freeBytes) {
  DeviceGlLock lock(this);
  if (!lock.ok()) return E_FAIL;
  // The extensions report kilobytes, hence the multiplication by 1024 below. For example, 2097152
  // KiB free is 2 GiB.
  GLint kb[4] = {};
  if (epoxy_has_gl_extension("GL_NVX_gpu_memory_info")) {
    glGetIntegerv(0x9048 /* GPU_MEMORY_INFO_TOTAL_AVAILABLE_MEMORY_NVX */, &kb[0]);
    glGetIntegerv(0x9049 /* GPU_MEMORY_INFO_CURRENT_AVAILABLE_VIDMEM_NVX */, &kb[1]);
    if (total) *total = static_cast<ULONGLONG>(kb[0]) * 1024;
    if (freeBytes) *freeBytes = static_cast<ULONGLONG>(kb[1]) * 1024;
    return S_OK;
  }
  if (epoxy_has_gl_extension("GL_ATI_meminfo")) {
    glGetIntegerv(0x87FC /* TEXTURE_FREE_MEMORY_ATI */, kb);
    // This extension gives no total, so the total is reported as 0.
    if (total) *total = 0;
    if (freeBytes) *freeBytes = static_cast<ULONGLONG>(kb[0]) * 1024;
    return S_OK;
  }
  return E_FAIL;
}

// Nothing to evict; it always succeeds.
HRESULT Device8::ResourceManagerDiscardBytes(DWORD) { return D3D_OK; }

HRESULT Device8::GetDirect3D(IDirect3D8** out) {
  if (!out) return D3DERR_INVALIDCALL;
  parent_->AddRef();
  *out = parent_;
  return D3D_OK;
}

HRESULT Device8::GetDeviceCaps(D3DCAPS8* caps) {
  if (!caps) return D3DERR_INVALIDCALL;
  *caps = caps_;
  // The caps come from the GL context, so the device type is set from the creation arguments.
  caps->DeviceType = type_;
  return D3D_OK;
}

HRESULT Device8::GetDisplayMode(D3DDISPLAYMODE* mode) { return parent_->GetAdapterDisplayMode(adapter_, mode); }

HRESULT Device8::GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* p) {
  if (!p) return D3DERR_INVALIDCALL;
  p->AdapterOrdinal = adapter_;
  p->DeviceType = type_;
  p->hFocusWindow = focus_;
  p->BehaviorFlags = behavior_;
  return D3D_OK;
}

HRESULT Device8::SetCursorProperties(UINT, UINT, IDirect3DSurface8*) { return D3D_OK; }
void Device8::SetCursorPosition(int, int, DWORD) {}
BOOL Device8::ShowCursor(BOOL) { return FALSE; }

HRESULT Device8::GetRasterStatus(D3DRASTER_STATUS* status) {
  if (!status) return D3DERR_INVALIDCALL;
  status->InVBlank = FALSE;
  status->ScanLine = 0;
  return D3D_OK;
}

void Device8::SetGammaRamp(DWORD, const D3DGAMMARAMP*) {}
void Device8::GetGammaRamp(D3DGAMMARAMP* ramp) {
  if (!ramp) return;
  // Reports an identity ramp whatever was set. Each 8-bit index is spread over 16 bits: 255 × 257
  // = 65535 and 128 × 257 = 32896.
  for (int i = 0; i < 256; ++i) ramp->red[i] = ramp->green[i] = ramp->blue[i] = static_cast<WORD>(i * 257);
}

// ---- resources

HRESULT Device8::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                               IDirect3DTexture8** out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  const FormatInfo* info = FindFormat(format);
  // Depth formats cannot be textures here; they are made as depth-stencil surfaces.
  if (!info || info->depth || width == 0 || height == 0) return D3DERR_INVALIDCALL;
  if (width > caps_.MaxTextureWidth || height > caps_.MaxTextureHeight) return D3DERR_INVALIDCALL;
  // Render targets live in the default pool; the managed pool is accepted too (the texture
  // then survives a reset), as the toolkit's lockable render-target texture asks for it.
  const bool target = (usage & D3DUSAGE_RENDERTARGET) != 0;
  if (target && ((pool != D3DPOOL_DEFAULT && pool != D3DPOOL_MANAGED) || !info->renderTarget))
    return D3DERR_INVALIDCALL;
  const UINT full = TextureStorage::FullChain(width, height);
  // A level count of 0 or above the full chain asks for the full chain. No GL lock is taken here,
  // because the texture takes it itself while it is made.
  if (levels == 0 || levels > full) levels = full;
  return HandOutTexture(new Texture8(this, width, height, levels, usage, info, pool), out);
}

HRESULT Device8::CreateVolumeTexture(UINT, UINT, UINT, UINT, DWORD, D3DFORMAT, D3DPOOL, IDirect3DVolumeTexture8** out) {
  if (out) *out = nullptr;
  return D3DERR_NOTAVAILABLE;
}

HRESULT Device8::CreateCubeTexture(UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                   IDirect3DCubeTexture8** out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  const FormatInfo* info = FindFormat(format);
  // Cube edges are checked against the width limit only, since the faces are square.
  if (!info || info->depth || edge == 0 || edge > caps_.MaxTextureWidth) return D3DERR_INVALIDCALL;
  const bool target = (usage & D3DUSAGE_RENDERTARGET) != 0;
  // Unlike 2D textures, cube render targets must be in the default pool; the managed pool is
  // refused.
  if (target && (pool != D3DPOOL_DEFAULT || !info->renderTarget)) return D3DERR_INVALIDCALL;
  const UINT full = TextureStorage::FullChain(edge, edge);
  if (levels == 0 || levels > full) levels = full;
  return HandOutTexture(new CubeTexture8(this, edge, levels, usage, info, pool), out);
}

HRESULT Device8::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer8** out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  // A zero length is refused before the lock is taken. The descriptor's Size is the byte length,
  // which BufferStorage allocates for both the CPU copy and the GL buffer.
  if (length == 0) return D3DERR_INVALIDCALL;
  DeviceGlLock lock(this);
  if (!lock.ok()) return D3DERR_INVALIDCALL;
  D3DVERTEXBUFFER_DESC d{D3DFMT_VERTEXDATA, D3DRTYPE_VERTEXBUFFER, usage, pool, length, fvf};
  GlOutOfMemory();
  return HandOutNew(new VertexBuffer8(this, d), out);
}

HRESULT Device8::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                   IDirect3DIndexBuffer8** out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  // Only 16- and 32-bit index formats are accepted.
  if (length == 0 || (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32)) return D3DERR_INVALIDCALL;
  DeviceGlLock lock(this);
  if (!lock.ok()) return D3DERR_INVALIDCALL;
  D3DINDEXBUFFER_DESC d{format, D3DRTYPE_INDEXBUFFER, usage, pool, length};
  GlOutOfMemory();
  return HandOutNew(new IndexBuffer8(this, d), out);
}

HRESULT Device8::CreateStandaloneSurface(int kind, UINT width, UINT height, D3DFORMAT format,
                                         IDirect3DSurface8** out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  const auto k = static_cast<Surface8::Kind>(kind);
  const FormatInfo* info = FindFormat(format);
  // A depth-stencil surface needs a depth format; any other kind needs a render-target format.
  // These surfaces are always placed in the default pool.
  const bool fits = k == Surface8::Kind::DepthStencil ? info && info->depth : info && info->renderTarget;
  if (!fits || width == 0 || height == 0 || width > caps_.MaxTextureWidth || height > caps_.MaxTextureHeight)
    return D3DERR_INVALIDCALL;
  DeviceGlLock lock(this);
  if (!lock.ok()) return D3DERR_INVALIDCALL;
  Surface8::Params p;
  p.kind = k;
  p.info = info;
  p.width = width;
  p.height = height;
  p.pool = D3DPOOL_DEFAULT;
  GlOutOfMemory();
  return HandOutNew(new Surface8(this, p), out);
}

HRESULT Device8::CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE, BOOL,
                                    IDirect3DSurface8** out) {
  // The multisample type and lockable flag are not passed on, so every render target is made
  // single-sampled.
  return CreateStandaloneSurface(static_cast<int>(Surface8::Kind::RenderTarget), width, height, format, out);
}

HRESULT Device8::CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE,
                                           IDirect3DSurface8** out) {
  return CreateStandaloneSurface(static_cast<int>(Surface8::Kind::DepthStencil), width, height, format, out);
}

HRESULT Device8::CreateImageSurface(UINT width, UINT height, D3DFORMAT format, IDirect3DSurface8** out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  const FormatInfo* info = FindFormat(format);
  if (!info || info->depth || width == 0 || height == 0) return D3DERR_INVALIDCALL;
  // Image surfaces live in system memory with no GL storage, so only the mutex is taken and no
  // out-of-memory check is made.
  std::lock_guard<DeviceMutex> guard(mutex_);
  Surface8::Params p;
  p.kind = Surface8::Kind::Image;
  p.info = info;
  p.width = width;
  p.height = height;
  p.pool = D3DPOOL_SYSTEMMEM;
  *out = new Surface8(this, p);
  return D3D_OK;
}

HRESULT Device8::CopyRects(IDirect3DSurface8* srcI, const RECT* rects, UINT count, IDirect3DSurface8* dstI,
                           const POINT* points) {
  auto* src = dynamic_cast<Surface8*>(srcI);
  auto* dst = dynamic_cast<Surface8*>(dstI);
  // Copies need two different surfaces of the same format, neither a depth surface and neither
  // locked.
  if (!src || !dst || src == dst) return D3DERR_INVALIDCALL;
  if (src->info().format != dst->info().format) return D3DERR_INVALIDCALL;
  if (src->kind() == Surface8::Kind::DepthStencil || dst->kind() == Surface8::Kind::DepthStencil)
    return D3DERR_INVALIDCALL;
  if (src->locked() || dst->locked()) return D3DERR_INVALIDCALL;
  DeviceGlLock lock(this);
  if (!lock.ok()) return D3DERR_INVALIDCALL;
  const RECT whole{0, 0, static_cast<LONG>(src->width()), static_cast<LONG>(src->height())};
  // With no rectangle list, the whole source is copied once. With no points, each rectangle keeps
  // its position.
  const UINT n = (rects && count) ? count : 1;
  const FormatInfo& info = src->info();
  std::vector<BYTE> tmp;
  for (UINT i = 0; i < n; ++i) {
    const RECT sr = (rects && count) ? rects[i] : whole;
    const POINT at = points ? points[i] : POINT{sr.left, sr.top};
    // Example: the source {10,20,50,60} copied to point {0,0} gives the destination {0,0,40,40}.
    const RECT dr{at.x, at.y, at.x + (sr.right - sr.left), at.y + (sr.bottom - sr.top)};
    // Rectangles are checked one at a time, so a bad later rectangle returns an error after the
    // earlier ones have already been copied.
    if (!src->ValidRect(sr) || !dst->ValidRect(dr)) return D3DERR_INVALIDCALL;
    const bool gpuCopy = src->gpuOnly() && info.upload == GlUpload::Bgra8 &&
                         (dst->gpuOnly() || dst->takesGpuCopies());
    if (gpuCopy) {
      // A render target into another, or into a texture that keeps a CPU copy: copied in GL,
      // rows already the same way up; that CPU copy is read back only when it is next read.
      backEnd_.CopyColour(src, sr, dst, at);
      if (!dst->gpuOnly()) dst->MarkCpuStale();
      continue;
    }
    // The CPU path reads the source rectangle into tmp with the format's pitch and row count, then
    // writes the same bytes into the destination.
    const UINT pitch = RowPitch(info, static_cast<UINT>(sr.right - sr.left));
    tmp.resize(static_cast<std::size_t>(pitch) * RowCount(info, static_cast<UINT>(sr.bottom - sr.top)));
    HRESULT hr = src->ReadRect(sr, tmp.data(), static_cast<INT>(pitch));
    if (SUCCEEDED(hr)) hr = dst->WriteRect(dr, tmp.data(), static_cast<INT>(pitch));
    if (FAILED(hr)) return hr;
  }
  return D3D_OK;
}

namespace {
// Only 2D and cube textures have storage here. Any other texture, such as a volume texture, yields
// nullptr and so an invalid call.
TextureStorage* StorageOf(IDirect3DBaseTexture8* t) {
  if (auto* t2 = dynamic_cast<Texture8*>(t)) return &t2->storage();
  if (auto* cube = dynamic_cast<CubeTexture8*>(t)) return &cube->storage();
  return nullptr;
}
}  // namespace

HRESULT Device8::UpdateTexture(IDirect3DBaseTexture8* srcI, IDirect3DBaseTexture8* dstI) {
  TextureStorage* src = StorageOf(srcI);
  TextureStorage* dst = StorageOf(dstI);
  if (!src || !dst || src == dst || src->faces() != dst->faces() || src->levels() < dst->levels())
    return D3DERR_INVALIDCALL;
  // A source with more levels gives its smaller ones, matching the destination's sizes.
  const UINT skip = src->levels() - dst->levels();
  for (UINT face = 0; face < dst->faces(); ++face)
    for (UINT level = 0; level < dst->levels(); ++level) {
      const HRESULT hr = CopyRects(src->surface(face, level + skip), nullptr, 0, dst->surface(face, level), nullptr);
      if (FAILED(hr)) return hr;
    }
  return D3D_OK;
}

// ---- targets and scenes

HRESULT Device8::SetRenderTarget(IDirect3DSurface8* rtI, IDirect3DSurface8* dsI) {
  std::lock_guard<DeviceMutex> guard(mutex_);
  // A null target keeps the current one, while a null depth surface unbinds depth.
  Surface8* rt = rtI ? dynamic_cast<Surface8*>(rtI) : state_.renderTarget;
  Surface8* ds = dsI ? dynamic_cast<Surface8*>(dsI) : nullptr;
  if (!rt || !rt->isColourTarget()) return D3DERR_INVALIDCALL;
  if (dsI && (!ds || ds->kind() != Surface8::Kind::DepthStencil)) return D3DERR_INVALIDCALL;
  // A depth surface may be larger than the target, never smaller.
  if (ds && (ds->width() < rt->width() || ds->height() < rt->height())) return D3DERR_INVALIDCALL;
  state_.BindTargets(rt, ds);
  // Any set target resets the viewport to cover the whole new target.
  ResetViewportToTarget();
  return D3D_OK;
}

HRESULT Device8::GetRenderTarget(IDirect3DSurface8** out) {
  std::lock_guard<DeviceMutex> guard(mutex_);
  if (!out || !state_.renderTarget) return D3DERR_INVALIDCALL;
  state_.renderTarget->AddRef();
  *out = state_.renderTarget;
  return D3D_OK;
}

HRESULT Device8::GetDepthStencilSurface(IDirect3DSurface8** out) {
  std::lock_guard<DeviceMutex> guard(mutex_);
  if (!out) return D3DERR_INVALIDCALL;
  *out = state_.depthStencil;
  // With no depth surface bound, *out is null and the call reports D3DERR_NOTFOUND.
  if (!state_.depthStencil) return D3DERR_NOTFOUND;
  state_.depthStencil->AddRef();
  return D3D_OK;
}

HRESULT Device8::BeginScene() {
  std::lock_guard<DeviceMutex> guard(mutex_);
  if (inScene_) return D3DERR_INVALIDCALL;
  inScene_ = true;
  // Recording the scene thread is what lets UnlockGl leave the context current on that thread
  // between calls.
  sceneThread_ = std::this_thread::get_id();
  mutex_.SceneBegun();
  return D3D_OK;
}

HRESULT Device8::EndScene() {
  // The scene thread is cleared inside this lock, so its UnlockGl releases the context.
  DeviceGlLock lock(this);  // the context goes back when this call ends
  if (!inScene_) return D3DERR_INVALIDCALL;
  inScene_ = false;
  sceneThread_ = std::thread::id();
  mutex_.SceneEnded();
  return D3D_OK;
}

// ---- plain state

HRESULT Device8::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* m) {
  // Transform indices above 511 are refused. While a block is being recorded, the matrix goes to
  // the block and the live state is unchanged.
  if (!m || static_cast<DWORD>(state) > 511) return D3DERR_INVALIDCALL;
  std::lock_guard<DeviceMutex> guard(mutex_);
  if (recording_) return recording_->Transform(state, *m), D3D_OK;
  state_.SetTransform(state, *m);
  return D3D_OK;
}

HRESULT Device8::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* m) {
  if (!m || static_cast<DWORD>(state) > 511) return D3DERR_INVALIDCALL;
  std::lock_guard<DeviceMutex> guard(mutex_);
  *m = state_.Transform(state);
  return D3D_OK;
}

HRESULT Device8::MultiplyTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* m) {
  if (!m) return D3DERR_INVALIDCALL;
  D3DMATRIX a;
  HRESULT hr = GetTransform(state, &a);
  if (FAILED(hr)) return hr;
  D3DMATRIX r{};
  // Computes r = m × current, with the given matrix on the left. Going through GetTransform and
  // SetTransform means a recording block gets the product.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 4; ++k) r.m[i][j] += m->m[i][k] * a.m[k][j];
  return SetTransform(state, &r);
}

HRESULT Device8::SetViewport(const D3DVIEWPORT8* vp) {
  if (!vp) return D3DERR_INVALIDCALL;
  std::lock_guard<DeviceMutex> guard(mutex_);
  // The viewport must be nonempty and lie inside the bound target; it is not checked when no
  // target is bound. Example: on an 800x600 target, X 700 with Width 200 is refused.
  if (state_.renderTarget && (vp->Width == 0 || vp->Height == 0 || vp->X + vp->Width > state_.renderTarget->width() ||
                        vp->Y + vp->Height > state_.renderTarget->height()))
    return D3DERR_INVALIDCALL;
  if (recording_) return recording_->Viewport(*vp), D3D_OK;
  state_.SetViewport(*vp);
  return D3D_OK;
}

HRESULT Device8::GetViewport(D3DVIEWPORT8* vp) {
  if (!vp) return D3DERR_INVALIDCALL;
  std::lock_guard<DeviceMutex> guard(mutex_);
  *vp = state_.viewport;
  return D3D_OK;
}

HRESULT Device8::SetMaterial(const D3DMATERIAL8* m) {
  if (!m) return D3DERR_INVALIDCALL;
  std::lock_guard<DeviceMutex> guard(mutex_);
  if (recording_) return recording_->Material(*m), D3D_OK;
  state_.SetMaterial(*m);
  return D3D_OK;
}

HRESULT Device8::GetMaterial(D3DMATERIAL8* m) {
  if (!m) return D3DERR_INVALIDCALL;
  std::lock_guard<DeviceMutex> guard(mutex_);
  *m = state_.material;
  return D3D_OK;
}

HRESULT Device8::SetLight(DWORD index, const D3DLIGHT8* light) {
  // Only point, spot and directional lights are accepted.
  if (!light || light->Type < D3DLIGHT_POINT || light->Type > D3DLIGHT_DIRECTIONAL) return D3DERR_INVALIDCALL;
  std::lock_guard<DeviceMutex> guard(mutex_);
  if (recording_) return recording_->Light(index, *light), D3D_OK;
  state_.SetLight(index, *light);
  return D3D_OK;
}

HRESULT Device8::GetLight(DWORD index, D3DLIGHT8* light) {
  if (!light) return D3DERR_INVALIDCALL;
  std::lock_guard<DeviceMutex> guard(mutex_);
  auto it = state_.lights.find(index);
  // An index never set or enabled is an invalid call, not a default light.
  if (it == state_.lights.end()) return D3DERR_INVALIDCALL;
  *light = it->second.light;
  return D3D_OK;
}

HRESULT Device8::LightEnable(DWORD index, BOOL enable) {
  std::lock_guard<DeviceMutex> guard(mutex_);
  if (recording_) return recording_->LightEnable(index, enable != FALSE), D3D_OK;
  // As on Direct3D: enabling a light never set makes a default white directional light.
  state_.EnableLight(index, enable != FALSE);
  return D3D_OK;
}

HRESULT Device8::GetLightEnable(DWORD index, BOOL* enable) {
  if (!enable) return D3DERR_INVALIDCALL;
  std::lock_guard<DeviceMutex> guard(mutex_);
  auto it = state_.lights.find(index);
  if (it == state_.lights.end()) return D3DERR_INVALIDCALL;
  *enable = it->second.enabled ? TRUE : FALSE;
  return D3D_OK;
}

HRESULT Device8::SetClipPlane(DWORD index, const float* plane) {
  if (!plane || index >= 32) return D3DERR_INVALIDCALL;
  std::lock_guard<DeviceMutex> guard(mutex_);
  // Clip planes and clip status always change the live state, even while a block is being
  // recorded.
  state_.SetClipPlane(index, plane);
  return D3D_OK;
}

HRESULT Device8::GetClipPlane(DWORD index, float* plane) {
  if (!plane || index >= 32) return D3DERR_INVALIDCALL;
  std::lock_guard<DeviceMutex> guard(mutex_);
  std::memcpy(plane, state_.clipPlanes[index], sizeof(state_.clipPlanes[index]));
  return D3D_OK;
}

HRESULT Device8::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
  if (static_cast<DWORD>(state) >= D3DRS_STATE_COUNT) return D3DERR_INVALIDCALL;
  std::lock_guard<DeviceMutex> guard(mutex_);
  if (recording_) return recording_->RenderState(state, value), D3D_OK;
  state_.SetRenderState(state, value);
  return D3D_OK;
}

HRESULT Device8::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
  if (!value || static_cast<DWORD>(state) >= D3DRS_STATE_COUNT) return D3DERR_INVALIDCALL;
  std::lock_guard<DeviceMutex> guard(mutex_);
  *value = state_.rs[state];
  return D3D_OK;
}

HRESULT Device8::BeginStateBlock() {
  std::lock_guard<DeviceMutex> guard(mutex_);
  // Only one block can be recorded at a time. Until EndStateBlock, the setters that check
  // recording_ write into it instead of the live state.
  if (recording_) return D3DERR_INVALIDCALL;
  recording_ = std::make_unique<StateBlock8>();
  return D3D_OK;
}

HRESULT Device8::EndStateBlock(DWORD* token) {
  std::lock_guard<DeviceMutex> guard(mutex_);
  if (!token || !recording_) return D3DERR_INVALIDCALL;
  *token = nextStateBlock_++;
  stateBlocks_[*token] = std::move(recording_);
  return D3D_OK;
}

HRESULT Device8::ApplyStateBlock(DWORD token) {
  std::lock_guard<DeviceMutex> guard(mutex_);
  auto it = stateBlocks_.find(token);
  // Applying, capturing and deleting are refused while a block is being recorded, and for tokens
  // not found.
  if (recording_ || it == stateBlocks_.end()) return D3DERR_INVALIDCALL;
  it->second->Apply(this);
  return D3D_OK;
}

HRESULT Device8::CaptureStateBlock(DWORD token) {
  std::lock_guard<DeviceMutex> guard(mutex_);
  auto it = stateBlocks_.find(token);
  if (recording_ || it == stateBlocks_.end()) return D3DERR_INVALIDCALL;
  it->second->Capture(state_);
  return D3D_OK;
}

HRESULT Device8::DeleteStateBlock(DWORD token) {
  std::lock_guard<DeviceMutex> guard(mutex_);
  auto it = stateBlocks_.find(token);
  if (recording_ || it == stateBlocks_.end()) return D3DERR_INVALIDCALL;
  stateBlocks_.erase(it);
  return D3D_OK;
}

HRESULT Device8::CreateStateBlock(D3DSTATEBLOCKTYPE type, DWORD* token) {
  if (!token || type < D3DSBT_ALL || type > D3DSBT_VERTEXSTATE) return D3DERR_INVALIDCALL;
  std::lock_guard<DeviceMutex> guard(mutex_);
  if (recording_) return D3DERR_INVALIDCALL;
  auto block = std::make_unique<StateBlock8>();
  // The block is limited to the chosen kind of state, then filled from the current state.
  block->Select(type);
  block->Capture(state_);
  *token = nextStateBlock_++;
  stateBlocks_[*token] = std::move(block);
  return D3D_OK;
}

HRESULT Device8::SetClipStatus(const D3DCLIPSTATUS8* status) {
  if (!status) return D3DERR_INVALIDCALL;
  clipStatus_ = *status;
  return D3D_OK;
}

HRESULT Device8::GetClipStatus(D3DCLIPSTATUS8* status) {
  if (!status) return D3DERR_INVALIDCALL;
  *status = clipStatus_;
  return D3D_OK;
}

HRESULT Device8::GetTexture(DWORD stage, IDirect3DBaseTexture8** out) {
  if (!out || stage >= kMaxStages) return D3DERR_INVALIDCALL;
  std::lock_guard<DeviceMutex> guard(mutex_);
  *out = state_.textures[stage];
  if (*out) (*out)->AddRef();
  return D3D_OK;
}

HRESULT Device8::SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) {
  if (stage >= kMaxStages) return D3DERR_INVALIDCALL;
  // Only textures made by this device's texture types are accepted; a null texture unbinds the
  // stage.
  if (texture && !dynamic_cast<TextureBase*>(texture)) return D3DERR_INVALIDCALL;
  std::lock_guard<DeviceMutex> guard(mutex_);
  if (recording_) return recording_->Texture(stage, texture), D3D_OK;
  state_.BindTexture(stage, texture);
  return D3D_OK;
}

HRESULT Device8::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) {
  if (!value || stage >= kMaxStages || static_cast<DWORD>(type) >= D3DTSS_STATE_COUNT) return D3DERR_INVALIDCALL;
  std::lock_guard<DeviceMutex> guard(mutex_);
  *value = state_.tss[stage][type];
  return D3D_OK;
}

HRESULT Device8::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
  if (stage >= kMaxStages || static_cast<DWORD>(type) >= D3DTSS_STATE_COUNT) return D3DERR_INVALIDCALL;
  std::lock_guard<DeviceMutex> guard(mutex_);
  if (recording_) return recording_->StageState(stage, type, value), D3D_OK;
  state_.SetStageState(stage, type, value);
  return D3D_OK;
}

HRESULT Device8::ValidateDevice(DWORD* passes) {
  // Always reports a single pass.
  if (passes) *passes = 1;
  return D3D_OK;
}

// Palettes are not supported; the current palette reads back as 0.
HRESULT Device8::GetInfo(DWORD, void*, DWORD) { return S_FALSE; }
HRESULT Device8::SetPaletteEntries(UINT, const PALETTEENTRY*) { return D3DERR_NOTAVAILABLE; }
HRESULT Device8::GetPaletteEntries(UINT, PALETTEENTRY*) { return D3DERR_NOTAVAILABLE; }
HRESULT Device8::SetCurrentTexturePalette(UINT) { return D3DERR_NOTAVAILABLE; }
HRESULT Device8::GetCurrentTexturePalette(UINT* n) {
  if (n) *n = 0;
  return D3DERR_NOTAVAILABLE;
}

HRESULT Device8::SetStreamSource(UINT stream, IDirect3DVertexBuffer8* vb, UINT stride) {
  // Streams 0 to 15 are accepted. A buffer that is not one of this library's vertex buffers is
  // refused, and a null buffer unbinds the stream.
  if (stream >= 16) return D3DERR_INVALIDCALL;
  auto* buffer = vb ? dynamic_cast<VertexBuffer8*>(vb) : nullptr;
  if (vb && !buffer) return D3DERR_INVALIDCALL;
  std::lock_guard<DeviceMutex> guard(mutex_);
  if (recording_) return recording_->Stream(stream, buffer, stride), D3D_OK;
  state_.BindStream(stream, buffer, stride);
  return D3D_OK;
}

HRESULT Device8::GetStreamSource(UINT stream, IDirect3DVertexBuffer8** out, UINT* stride) {
  if (stream >= 16 || !out || !stride) return D3DERR_INVALIDCALL;
  std::lock_guard<DeviceMutex> guard(mutex_);
  *out = state_.streams[stream].buffer;
  if (*out) (*out)->AddRef();
  *stride = state_.streams[stream].stride;
  return D3D_OK;
}

HRESULT Device8::SetIndices(IDirect3DIndexBuffer8* ib, UINT base) {
  // As with streams, only this library's index buffers or null are accepted, and the base index is
  // stored with the binding.
  auto* buffer = ib ? dynamic_cast<IndexBuffer8*>(ib) : nullptr;
  if (ib && !buffer) return D3DERR_INVALIDCALL;
  std::lock_guard<DeviceMutex> guard(mutex_);
  if (recording_) return recording_->Indices(buffer, base), D3D_OK;
  state_.BindIndices(buffer, base);
  return D3D_OK;
}

HRESULT Device8::GetIndices(IDirect3DIndexBuffer8** out, UINT* base) {
  if (!out || !base) return D3DERR_INVALIDCALL;
  std::lock_guard<DeviceMutex> guard(mutex_);
  *out = state_.indices;
  if (*out) (*out)->AddRef();
  *base = state_.baseVertexIndex;
  return D3D_OK;
}

// Software vertex processing and patches are not supported and always report D3DERR_NOTAVAILABLE.
HRESULT Device8::ProcessVertices(UINT, UINT, UINT, IDirect3DVertexBuffer8*, DWORD) { return D3DERR_NOTAVAILABLE; }
HRESULT Device8::DrawRectPatch(UINT, const float*, const D3DRECTPATCH_INFO*) { return D3DERR_NOTAVAILABLE; }
HRESULT Device8::DrawTriPatch(UINT, const float*, const D3DTRIPATCH_INFO*) { return D3DERR_NOTAVAILABLE; }
HRESULT Device8::DeletePatch(UINT) { return D3DERR_NOTAVAILABLE; }

}  // namespace velmora::d3d8

// ---- our additions

using velmora::d3d8::Device8;

HRESULT D3D8SetPresentSink(IDirect3DDevice8* device, ID3D8PresentSink* sink) {
  // Each helper accepts only devices made by this library, found by dynamic_cast; any other device
  // gives E_INVALIDARG.
  auto* d = dynamic_cast<Device8*>(device);
  if (!d) return E_INVALIDARG;
  d->SetPresentSink(sink);
  return S_OK;
}

HRESULT D3D8SimulateDeviceLost(IDirect3DDevice8* device) {
  auto* d = dynamic_cast<Device8*>(device);
  if (!d) return E_INVALIDARG;
  d->SimulateLost();
  return S_OK;
}

HRESULT D3D8SimulateFocusRegained(IDirect3DDevice8* device) {
  auto* d = dynamic_cast<Device8*>(device);
  if (!d) return E_INVALIDARG;
  d->SimulateFocus();
  return S_OK;
}

// These act on the device mutex type as a whole, not on any one device.
void D3D8BeginBackgroundWork() { velmora::d3d8::DeviceMutex::EnterBackgroundWork(); }
void D3D8EndBackgroundWork() { velmora::d3d8::DeviceMutex::LeaveBackgroundWork(); }

UINT D3D8DeviceCallsWaiting(IDirect3DDevice8* device) {
  auto* d = dynamic_cast<Device8*>(device);
  // A foreign device reports 0 waiting calls rather than an error.
  return d ? static_cast<UINT>(d->deviceMutex().Waiting()) : 0;
}

HRESULT D3D8SetBackgroundPieceHook(IDirect3DDevice8* device, void (*hook)(void* context), void* context) {
  auto* d = dynamic_cast<Device8*>(device);
  if (!d) return E_INVALIDARG;
  d->deviceMutex().SetPieceHook(hook, context);
  return S_OK;
}

UINT D3D8LiveGLObjectCount(IDirect3DDevice8* device) {
  auto* d = dynamic_cast<Device8*>(device);
  // Reads the atomic count of live GL objects kept by the device's counter.
  return d ? static_cast<UINT>(d->glCounter()->live.load()) : 0;
}

HRESULT D3D8QueryVideoMemory(IDirect3DDevice8* device, ULONGLONG* total, ULONGLONG* freeBytes) {
  // Passes through to QueryVideoMemory, which gives E_FAIL when neither memory extension is
  // present or the GL lock fails.
  auto* d = dynamic_cast<Device8*>(device);
  if (!d) return E_INVALIDARG;
  return d->QueryVideoMemory(total, freeBytes);
}
