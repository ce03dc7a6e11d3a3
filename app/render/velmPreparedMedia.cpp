#include "velmPreparedMedia.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "DIBCanvas.h"
#include "DIBColorConverter.h"
#include "DShowMovieReader.h"
#include "DX8w52PrimObj_Mesh.h"
#include "ImportMesh.h"
#include "MediaManager.h"
#include "Qel3DModelManager.h"
#include "Qel3DModelManager_Model.h"
#include "QelMovieManager.h"
#include "QelMovieManager_Movie.h"
#include "QelTextureManager.h"
#include "d3dx/d3dx8.h"
#include "d3dx/image_core.h"
#include "velmFileReport.h"
#include "win/inputfile.h"
#include "win/text.h"
#include "win/workstop.h"
#include "win/workstopcheck.h"

namespace {

namespace fs = std::filesystem;

constexpr int kCell = MediaManager::kCellSize;

bool SameFileContents(const fs::path& a, const fs::path& b) {
  // Converted models are small; a file larger than this is not the same model.
  constexpr std::size_t kMaxModelBytes = std::size_t(64) << 20;
  std::string bytesA, bytesB;
  return win::ReadWholeFile(a.string(), &bytesA, kMaxModelBytes) == 0 &&
         win::ReadWholeFile(b.string(), &bytesB, kMaxModelBytes) == 0 && bytesA == bytesB;
}

bool EndsWithNoCase(const char* path, const char* ending) {
  const std::size_t n = std::strlen(path), m = std::strlen(ending);
  return n >= m && win::UpperAscii(path + n - m) == win::UpperAscii(ending);
}

// An uncompressed picture's header.
BITMAPINFOHEADER PlainHeader(int width, int height, int bits) {
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = width;
  header.biHeight = height;
  header.biPlanes = 1;
  header.biBitCount = static_cast<WORD>(bits);
  header.biCompression = BI_RGB;
  header.biSizeImage = CDIBImage::BytesPerLine(width, bits) * static_cast<DWORD>(height < 0 ? -height : height);
  return header;
}

// The picture, or none when it cannot be made.
bool TakePicture(CDIBImage& image, const BITMAPINFOHEADER& header, const void* bits) {
  try {
    if (image.CreateFromHeader(&header, bits)) return true;
  } catch (const CDIBResourceException&) {
  }
  image.Reset();
  return false;
}

// A bottom-up 32-bit picture of top-down ARGB rows.
bool ImageFromArgb(const std::uint32_t* argb, int width, int height, CDIBImage& image) {
  std::vector<std::uint32_t> rows(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y)
    std::memcpy(&rows[static_cast<std::size_t>(height - 1 - y) * width], &argb[static_cast<std::size_t>(y) * width],
                static_cast<std::size_t>(width) * 4);
  return TakePicture(image, PlainHeader(width, height, 32), rows.data());
}

// One locked level averaged into a cell. Rows are converted a strip at a time (a block row of
// a compressed level), so a large level is never copied whole; a level smaller than the cell is
// taken as it is, for the cell's stretch.
bool CellFromLevel(D3DFORMAT format, const BYTE* bits, std::size_t pitch, UINT width, UINT height, CDIBImage& image) {
  if (!bits || width == 0 || height == 0 || !d3dx::CanConvert(format)) return false;
  d3dx::Image rows;
  if (width < static_cast<UINT>(kCell) || height < static_cast<UINT>(kCell)) {
    if (!d3dx::ReadSurface(format, bits, pitch, width, height, rows)) return false;
    return ImageFromArgb(rows.argb.data(), static_cast<int>(width), static_cast<int>(height), image);
  }
  const bool blocks = d3dx::IsBlockFormat(format);
  const UINT strip = blocks ? 4 : 16;
  // A load nobody wants any more gives up between bands of a large level.
  win::WorkStopCheck band("thumbnail band", d3dx::kBandTexels, false);
  std::vector<std::uint64_t> sums(static_cast<std::size_t>(kCell) * kCell * 4, 0);
  std::vector<int> cellX(width);
  for (UINT x = 0; x < width; ++x) cellX[x] = static_cast<int>(std::uint64_t(x) * kCell / width);
  for (UINT top = 0; top < height; top += strip) {
    const UINT count = std::min(strip, height - top);
    // a block row's pitch steps four texel rows
    const BYTE* source = bits + (blocks ? std::size_t(top / 4) : std::size_t(top)) * pitch;
    if (!d3dx::ReadSurface(format, source, pitch, width, count, rows)) return false;
    for (UINT y = 0; y < count; ++y) {
      const auto cy = static_cast<std::size_t>(std::uint64_t(top + y) * kCell / height);
      std::uint64_t* line = &sums[cy * kCell * 4];
      for (UINT x = 0; x < width; ++x) {
        const std::uint32_t argb = rows.at(x, y);
        std::uint64_t* cell = line + cellX[x] * 4;
        cell[0] += argb & 0xFF;
        cell[1] += (argb >> 8) & 0xFF;
        cell[2] += (argb >> 16) & 0xFF;
        ++cell[3];
      }
    }
    if (top + count < height && band.Next(std::uint64_t(width) * count)) return false;
  }
  std::vector<std::uint32_t> argb(static_cast<std::size_t>(kCell) * kCell, 0);
  for (std::size_t i = 0; i < argb.size(); ++i) {
    const std::uint64_t* cell = &sums[i * 4];
    argb[i] = static_cast<std::uint32_t>((cell[0] / cell[3]) | ((cell[1] / cell[3]) << 8) | ((cell[2] / cell[3]) << 16));
  }
  return ImageFromArgb(argb.data(), kCell, kCell, image);
}

}  // namespace

velmPreparedMedia::velmPreparedMedia(const Request& request)
    : m_iCategory(request.category), m_iSlot(request.slot), m_strEntry(request.entry), m_strFile(request.file) {}

velmPreparedMedia::~velmPreparedMedia() {
  if (m_pTexture) m_pTexture->Release();
  if (m_pCube) m_pCube->Release();
  std::free(m_pPixels);
}

std::unique_ptr<velmPreparedMedia> velmPreparedMedia::Make(const Request& request) {
  auto made = std::make_unique<velmPreparedMedia>(request);
  switch (request.category) {
    case MediaManager::kMovie: made->MakeMovie(); break;
    case MediaManager::kModel: made->MakeModel(request.device); break;
    case MediaManager::kFlash:
    case MediaManager::kText: made->MakeFlash(request.flashOwner); break;
    case MediaManager::kTexture:
      // the live slots are the engine's own
      if (request.slot < CQelTextureManager::kFirstLiveSlot) made->MakeTexture(request.device);
      break;
    case MediaManager::kCubeMap: made->MakeCube(request.device); break;
    case MediaManager::kBumpMap: made->MakeBump(request.device); break;
    case MediaManager::kPicture: made->MakePicture(); break;
    default: break;
  }
  if (made->m_hr == E_ABORT || win::WorkStopped("medium made")) {
    // Not wanted any more: nothing it made is handed out, and it is no failure to report.
    auto none = std::make_unique<velmPreparedMedia>(request);
    none->m_hr = E_ABORT;
    return none;
  }
  if (FAILED(made->m_hr) && made->m_strReason.empty()) {
    // The reason a VJ can act on: the file is not there, cannot be read, or is not usable
    // media. Asked here, on the thread that failed to open it.
    made->m_strReason = request.found ? MediaManager::LoadFailureReason(request.category, made->m_strFile)
                                      : velmFileReason(ENOENT);
  }
  return made;
}

void velmPreparedMedia::MakeMovie() {
  // One open checks the movie and gives the thumbnail its first frame.
  CDShowMovieReader reader;
  m_hr = CQelMovieManager::PrepareMovie(m_strFile, reader, m_pMovie);
  if (FAILED(m_hr)) return;
  std::error_code error;
  const auto bytes = fs::file_size(static_cast<const char*>(m_strFile), error);
  if (error) return;
  if (static_cast<long long>(bytes) > MediaManager::kMaxThumbnailMovieBytes) {
    m_notes.push_back({"Over 100MB", static_cast<const char*>(m_strFile), {}});
    return;
  }
  const BITMAPINFOHEADER* frame = reader.GetVideoFrame(0);
  if (!frame) return;
  DWORD colors = frame->biClrUsed;
  if (frame->biCompression == BI_BITFIELDS && (frame->biBitCount == 16 || frame->biBitCount == 32)) colors += 3;
  TakePicture(m_thumbnail, *frame, reinterpret_cast<const BYTE*>(frame) + frame->biSize + colors * 4);
}

void velmPreparedMedia::MakeModel(IDirect3DDevice8* device) {
  CString path = m_strFile;
  if (EndsWithNoCase(path, "DXF")) {
    path = ConvertDXF(device, path, m_notes);
    if (path.IsEmpty()) return;
    m_strEntry = m_strFile = path;
  }
  m_hr = CQel3DModelManager::Prepare3DModel(path, m_pModel);
  if (FAILED(m_hr)) return;
  // the icon the Qmx model carries: a 45 x 45 picture of 16 bits
  DWORD size = 0;
  const BYTE* icon = m_pModel->m_pMesh->GetIconData(size);
  const BITMAPINFOHEADER header = PlainHeader(kCell, kCell, 16);
  if (icon && size >= header.biSizeImage) TakePicture(m_thumbnail, header, icon);
}

void velmPreparedMedia::MakeFlash(HWND owner) {
  m_hr = CQelFlashManager::PrepareMovie(owner, m_strFile, m_players) < 0 ? E_FAIL : 0;
  if (FAILED(m_hr)) return;
  // frame 0 of a movie, frame 48 of a text movie, of the pos-0 player that no one plays yet
  CDIBCanvas canvas;
  if (!canvas.Create(320, 240, 16)) return;
  canvas.Fill(0);
  CQelFlashManager::GotoRender(canvas.GetDC(), m_players.pos[0].get(), m_iCategory == MediaManager::kText ? 48 : 0);
  canvas.ReleaseDC();
  m_thumbnail.CreateFromBitmap(canvas.GetBitmap());
}

void velmPreparedMedia::MakeTexture(IDirect3DDevice8* device) {
  m_pool = D3DPOOL_DEFAULT;
  m_hr = CQelTextureManager::LoadFromFile(device, m_strFile, m_pTexture, m_pool);
  if (SUCCEEDED(m_hr) && !m_pTexture) m_hr = E_FAIL;
  if (SUCCEEDED(m_hr)) TextureThumbnail(m_pTexture, m_thumbnail);
}

void velmPreparedMedia::MakeCube(IDirect3DDevice8* device) {
  m_hr = CQelTextureManager::CubeMapLoadFromFile(device, m_strFile, m_pCube);
  if (SUCCEEDED(m_hr) && !m_pCube) m_hr = E_FAIL;
  if (SUCCEEDED(m_hr)) TextureThumbnail(m_pCube, m_thumbnail);
}

void velmPreparedMedia::MakeBump(IDirect3DDevice8* device) {
  // a normal map of the picture's red channel, managed so that it outlives a device reset
  IDirect3DTexture8* heights = nullptr;
  m_hr = CQelTextureManager::LoadFromFile(device, m_strFile, heights, D3DPOOL_MANAGED);
  if (SUCCEEDED(m_hr) && !heights) m_hr = E_FAIL;
  if (FAILED(m_hr)) return;
  D3DSURFACE_DESC desc{};
  heights->GetLevelDesc(0, &desc);
  m_pool = D3DPOOL_MANAGED;
  m_hr = D3DXCreateTexture(device, desc.Width, desc.Height, 0, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &m_pTexture);
  if (SUCCEEDED(m_hr)) m_hr = D3DXComputeNormalMap(m_pTexture, heights, nullptr, 0, D3DX_CHANNEL_RED, 10.0f);
  heights->Release();
  if (FAILED(m_hr)) {
    if (m_pTexture) m_pTexture->Release();
    m_pTexture = nullptr;
    return;
  }
  m_hr = 0;
  TextureThumbnail(m_pTexture, m_thumbnail);
}

void velmPreparedMedia::MakePicture() {
  CDIBImage picture;
  if (!picture.LoadFromFile(m_strFile)) return;
  const LONG width = picture.GetWidth(), height = picture.GetHeight();
  if (width <= 0 || height <= 0) return;
  const LONG limit = CQelTextureManager::kPictureTextureSize;
  if (width > limit || height > limit) {
    m_strReason = std::to_string(width) + " x " + std::to_string(height) + " is larger than the " +
                  std::to_string(limit) + " x " + std::to_string(limit) + " a picture may be";
    return;
  }
  if (picture.GetBitCount() <= 7) {
    m_strReason = "a " + std::to_string(picture.GetBitCount()) + "-bit picture; a picture takes 8 bits a pixel or more";
    return;
  }
  CDIBColorConverter converter;
  if (!converter.Attach(picture) || converter.Convert(32) != 32 || !converter.GetPixels()) return;
  const BITMAPINFOHEADER& header = converter.GetHeader();
  const std::size_t row = static_cast<std::size_t>(width) * 4;
  if (converter.GetPixelBytes() < row * static_cast<std::size_t>(height)) return;
  // The texture manager takes the pixels top row first, from the C allocator.
  auto* pixels = static_cast<BYTE*>(std::malloc(row * static_cast<std::size_t>(height)));
  if (!pixels) {
    m_hr = E_OUTOFMEMORY;
    return;
  }
  const bool bottomUp = header.biHeight > 0;
  for (LONG y = 0; y < height; ++y)
    std::memcpy(pixels + row * static_cast<std::size_t>(y),
                converter.GetPixels() + row * static_cast<std::size_t>(bottomUp ? height - 1 - y : y), row);
  m_pPixels = pixels;
  m_ulWidth = static_cast<unsigned long>(width);
  m_ulHeight = static_cast<unsigned long>(height);
  m_thumbnail.CopyFrom(picture);
  m_hr = 0;
}

bool velmPreparedMedia::TextureThumbnail(IDirect3DBaseTexture8* texture, CDIBImage& image) {
  if (!texture) return false;
  const bool cube = texture->GetType() == D3DRTYPE_CUBETEXTURE;
  auto* flat = static_cast<IDirect3DTexture8*>(texture);
  auto* faces = static_cast<IDirect3DCubeTexture8*>(texture);
  const auto describe = [&](UINT level, D3DSURFACE_DESC* desc) {
    return cube ? faces->GetLevelDesc(level, desc) : flat->GetLevelDesc(level, desc);
  };
  // the smallest level that still covers the cell
  UINT level = 0;
  D3DSURFACE_DESC desc{};
  for (UINT candidate = 0; candidate < texture->GetLevelCount(); ++candidate) {
    D3DSURFACE_DESC d{};
    if (FAILED(describe(candidate, &d))) break;
    if (candidate > 0 && (d.Width < static_cast<UINT>(kCell) || d.Height < static_cast<UINT>(kCell))) break;
    level = candidate;
    desc = d;
  }
  if (desc.Width == 0 || desc.Height == 0) return false;
  D3DLOCKED_RECT locked{};
  const HRESULT hr = cube ? faces->LockRect(D3DCUBEMAP_FACE_POSITIVE_X, level, &locked, nullptr, D3DLOCK_READONLY)
                          : flat->LockRect(level, &locked, nullptr, D3DLOCK_READONLY);
  if (FAILED(hr)) return false;
  const bool made = CellFromLevel(desc.Format, static_cast<const BYTE*>(locked.pBits),
                                  static_cast<std::size_t>(locked.Pitch), desc.Width, desc.Height, image);
  if (cube)
    faces->UnlockRect(D3DCUBEMAP_FACE_POSITIVE_X, level);
  else
    flat->UnlockRect(level);
  return made;
}

CString velmPreparedMedia::ConvertDXF(IDirect3DDevice8* device, const CString& dxfPath, std::vector<Note>& notes) {
  CImportMesh mesh;
  if (FAILED(mesh.CreateFromDXF(device, dxfPath)) ||
      FAILED(mesh.SetFVF(device, D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1)) || FAILED(mesh.RestoreDeviceObjects(device)))
    return CString();
  // A load no longer wanted leaves no converted file behind.
  if (win::WorkStopped("dxf converted")) return CString();
  // The Qmx file is written beside the DXF file, which stays. A file of that name that holds
  // another model is never overwritten: the model then takes the next free name.
  const std::string dxf = static_cast<const char*>(dxfPath);
  const std::string stem = dxf.substr(0, dxf.size() - 3);
  const std::string fresh = stem + "convert.tmp";
  if (FAILED(CDX8w52PrimObj_Mesh::SavetoFile(fresh.c_str(), mesh.GetSysMemMesh(), nullptr, 0, nullptr, 0, nullptr,
                                             true))) {
    notes.push_back({"Can not write the converted model", fresh, velmFileReason(errno)});
    return CString();
  }
  std::error_code error;
  for (int n = 1; n < 100; ++n) {
    const std::string target =
        n == 1 ? stem + "qmx" : stem.substr(0, stem.size() - 1) + "_" + std::to_string(n) + ".qmx";
    if (fs::exists(target, error)) {
      if (!SameFileContents(fresh, target)) continue;
      fs::remove(fresh, error);
      return CString(target.c_str());
    }
    fs::rename(fresh, target, error);
    if (error) break;
    return CString(target.c_str());
  }
  const int reason = error ? error.value() : EEXIST;  // or every free name was taken
  fs::remove(fresh, error);
  notes.push_back({"Can not write the converted model", dxf, velmFileReason(reason)});
  return CString();
}
