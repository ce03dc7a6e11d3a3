// Picks the decoder by the file's signature (TGA has none and is tried last) and reads files.
#include <cstring>
#include <string>
#include <utility>

#include "d3dx/image_core.h"
#include "win/inputfile.h"
#include "win/workstop.h"

namespace d3dx {

namespace {

thread_local std::string t_refusal;

HRESULT DecodeAny(const std::uint8_t* p, std::size_t size, ImageFile& out, bool infoOnly, const PictureTarget* target) {
  if (p[0] == 'B' && p[1] == 'M') return DecodeBmp(p, size, out, infoOnly);
  if (std::memcmp(p, "DDS ", 4) == 0) return DecodeDds(p, size, out, infoOnly);
  if (size >= 8 && std::memcmp(p, "\x89PNG\r\n\x1a\n", 8) == 0) return DecodePng(p, size, out, infoOnly, target);
  if (p[0] == 0xFF && p[1] == 0xD8 && p[2] == 0xFF) return DecodeJpeg(p, size, out, infoOnly, target);
  return DecodeTga(p, size, out, infoOnly);
}

}  // namespace

std::string TakeRefusal() { return std::exchange(t_refusal, std::string()); }

void KeepRefusal(std::string reason) { t_refusal = std::move(reason); }

HRESULT DecodeImage(const void* data, std::size_t size, ImageFile& out, bool infoOnly, const PictureTarget* target) {
  t_refusal.clear();
  const auto* p = static_cast<const std::uint8_t*>(data);
  if (!p || size < 4) return D3DXERR_INVALIDDATA;
  const HRESULT hr = DecodeAny(p, size, out, infoOnly, target);
  // A decode that was stopped hands out nothing, not even the header it had read.
  if (hr == E_ABORT) out = ImageFile{};
  return hr;
}

HRESULT PictureRowsFor(ImageFile& file, const PictureTarget* target, PictureRows* rows) {
  *rows = {};
  // The picture (or the texture it goes into) is made only for a decode still wanted.
  if (win::WorkStopped("picture")) return E_ABORT;
  if (target) {
    const HRESULT hr = (*target)(file, rows);
    if (FAILED(hr)) return hr;
  }
  if (!rows->first) {
    Image& image = file.faces.emplace_back().emplace_back(file.width, file.height);
    *rows = {reinterpret_cast<std::uint8_t*>(image.argb.data()), std::size_t(file.width) * 4};
  }
  return S_OK;
}

bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& out) {
  // Larger than any texture file we could use: refuse rather than read it into memory.
  constexpr std::size_t kMaxFileBytes = std::size_t(512) << 20;
  return win::ReadWholeFile(path, &out, kMaxFileBytes) == 0;
}

}  // namespace d3dx
