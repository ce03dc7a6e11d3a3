// What the targets of the program's own files share: the bytes a store through an archive
// writes, and an archive that loads a block of bytes.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "mfc/carchive.h"
#include "mfc/cmemfile.h"

namespace fuzz {

template <class Store>
std::vector<BYTE> StoredBytes(Store&& store) {
  CMemFile file;
  {
    CArchive ar(&file, CArchive::store);
    store(ar);
    ar.Close();
  }
  return std::vector<BYTE>(file.GetData(), file.GetData() + file.GetLength());
}

// Loads from a copy of the bytes, which the memory file may not outlive.
class LoadArchive {
 public:
  explicit LoadArchive(std::vector<BYTE> bytes)
      : bytes_(std::move(bytes)), file_(bytes_.data(), static_cast<UINT>(bytes_.size())), ar_(&file_, CArchive::load) {}
  CArchive& operator*() { return ar_; }

 private:
  std::vector<BYTE> bytes_;
  CMemFile file_;
  CArchive ar_;
};

}  // namespace fuzz
