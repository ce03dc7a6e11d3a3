/*
 * Writes and reads the scene file. It holds a signature, then one record per slot in slot order. A
 * record is either the byte 255 for an empty slot, or the slot's index, the length and bytes of
 * its scene data, and a thumbnail made of a bitmap header, one colour entry and the pixel bytes.
 * Load clears every slot first and stops at the first record that fails a check, so the earlier
 * slots stay filled. Sizes read from the file are checked against the bytes left before the
 * transfer buffer grows.
 */
#include "SceneFile.h"

#include <cstdint>
#include <cstring>

#include "DIBImage.h"

namespace {

constexpr BYTE kEmptySlot = 255;
// A thumbnail record's header: the bitmap header and its first colour entry.
constexpr UINT kThumbnailHeaderBytes = sizeof(BITMAPINFOHEADER) + sizeof(RGBQUAD);

// The pixel bytes a header needs, or 0 for a header no thumbnail can have.
std::uint64_t NeededPixelBytes(const BITMAPINFOHEADER& h) {
  // A negative height counts by its size, and 64 bits keep the negation from overflowing.
  const std::int64_t rows = h.biHeight < 0 ? -static_cast<std::int64_t>(h.biHeight) : h.biHeight;
  if (h.biSize != sizeof(BITMAPINFOHEADER) || h.biWidth <= 0 || h.biWidth > CDIBImage::kMaxDimension || rows == 0 ||
      rows > CDIBImage::kMaxDimension)
    return 0;
  switch (h.biBitCount) {
    case 16: case 24: case 32: break;
    default: return 0;
  }
  return static_cast<std::uint64_t>(CDIBImage::BytesPerLine(h.biWidth, h.biBitCount)) * static_cast<std::uint64_t>(rows);
}

}  // namespace

void SceneFile::Store(CArchive& ar, Slots& slots) {
  ar.Write(kSignature, kSignatureLength);
  for (int slot = 0; slot < kSlots; ++slot) StoreSlot(ar, slots[static_cast<std::size_t>(slot)], slot);
}

bool SceneFile::Load(CArchive& ar, Slots& slots, std::vector<BYTE>& transfer) {
  for (SceneSlot& slot : slots) slot.Clear();
  char signature[kSignatureLength] = {};
  if (ar.Read(signature, kSignatureLength) != kSignatureLength ||
      std::memcmp(signature, kSignature, kSignatureLength) != 0)
    return false;
  try {
    for (int slot = 0; slot < kSlots; ++slot)
      if (!LoadSlot(ar, slots[static_cast<std::size_t>(slot)], slot, transfer)) return false;
  } catch (const CArchiveException&) {
    // A read error of the file itself goes to the caller, which reports its reason.
    return false;
  }
  return true;
}

void SceneFile::StoreSlot(CArchive& ar, SceneSlot& entry, int slot) {
  if (!entry.IsUsed()) {
    ar << kEmptySlot;
    return;
  }
  // The slot's index is its marker, so it must stay below 255 to differ from an empty slot.
  ar << static_cast<BYTE>(slot);
  CMemFile* file = entry.GetFile(false);
  const int length = static_cast<int>(file->GetLength());
  ar << length;
  ar.Write(file->GetData(), static_cast<UINT>(length));
  CDIBImage* thumbnail = entry.GetThumbnail(false);
  if (thumbnail && thumbnail->IsCreated()) {
    ar.Write(&thumbnail->GetHeader(), sizeof(BITMAPINFOHEADER));
    ar.Write(thumbnail->GetColorTable(), sizeof(RGBQUAD));
    ar.Write(thumbnail->GetBits(), thumbnail->GetImageSize());
    return;
  }
  // A used slot always has a thumbnail; should one be missing, a black one keeps the file
  // readable.
  BITMAPINFOHEADER header{};
  // The fallback is 64 x 64 at 16 bits, with biSizeImage exactly the pixel bytes, so it passes the
  // size checks in LoadSlot.
  header.biSize = sizeof(BITMAPINFOHEADER);
  header.biWidth = 64;
  header.biHeight = 64;
  header.biPlanes = 1;
  header.biBitCount = 16;
  header.biSizeImage = CDIBImage::BytesPerLine(64, 16) * 64;
  const RGBQUAD none{};
  ar.Write(&header, sizeof(header));
  ar.Write(&none, sizeof(none));
  const std::vector<BYTE> black(header.biSizeImage, 0);
  ar.Write(black.data(), header.biSizeImage);
}

bool SceneFile::LoadSlot(CArchive& ar, SceneSlot& entry, int slot, std::vector<BYTE>& transfer) {
  BYTE marker = 0;
  ar >> marker;
  if (marker == kEmptySlot) {
    entry.Clear();
    return true;
  }
  // A marker that is neither empty nor this slot's index rejects the file, because records must
  // come in slot order.
  if (marker != slot) return false;
  int length = 0;
  ar >> length;
  // The length is checked against what is left in the archive before the buffer grows, so a
  // corrupt value cannot force a huge allocation.
  if (length < 0 || static_cast<ULONGLONG>(length) > ar.GetBytesLeft()) return false;
  if (transfer.size() < static_cast<std::size_t>(length)) transfer.resize(static_cast<std::size_t>(length));
  if (ar.Read(transfer.data(), static_cast<UINT>(length)) != static_cast<UINT>(length)) return false;
  CMemFile* file = entry.GetFile(true);
  file->Write(transfer.data(), static_cast<UINT>(length));
  file->SeekToBegin();

  // Room for a full colour table behind the header, so the image never reads past it.
  BYTE headerBytes[sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD)] = {};
  // Only the header and one colour entry are in the file; the rest of the table stays zero.
  if (ar.Read(headerBytes, kThumbnailHeaderBytes) != kThumbnailHeaderBytes) return false;
  BITMAPINFOHEADER header;
  std::memcpy(&header, headerBytes, sizeof(header));
  const std::uint64_t needed = NeededPixelBytes(header);
  // biSizeImage may be larger than the pixel bytes, and every byte it names is read, but never
  // more than remain.
  if (needed == 0 || header.biSizeImage < needed || header.biSizeImage > ar.GetBytesLeft()) return false;
  if (transfer.size() < header.biSizeImage) transfer.resize(header.biSizeImage);
  if (ar.Read(transfer.data(), header.biSizeImage) != header.biSizeImage) return false;
  try {
    if (!entry.GetThumbnail(true)->CreateFromHeader(reinterpret_cast<const BITMAPINFOHEADER*>(headerBytes),
                                                    transfer.data()))
      return false;
  } catch (const CDIBResourceException&) {
    return false;
  }
  return true;
}
