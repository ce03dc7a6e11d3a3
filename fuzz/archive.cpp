// Archive strings and the media set file: every string read must survive being written and
// read again unchanged, since scene, take and media set files are saved back by the program.
#include <cstdint>
#include <vector>

#include "MediaSet.h"
#include "fuzz_support.h"
#include "mfc/carchive.h"
#include "mfc/cmemfile.h"

namespace {

void CheckRoundTrip(const CString& text) {
  CMemFile out;
  {
    CArchive store(&out, CArchive::store);
    store << text;
    store.Close();
  }
  out.SeekToBegin();
  CArchive load(&out, CArchive::load);
  CString again;
  load >> again;
  FUZZ_CHECK(again == text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  {
    CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
    CArchive ar(&file, CArchive::load);
    try {
      for (int i = 0; i < 64; ++i) {
        CString text;
        ar >> text;
        CheckRoundTrip(text);
      }
    } catch (const CException&) {
    }
  }
  {
    CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
    CArchive ar(&file, CArchive::load);
    MediaSet set;
    if (set.Serialize(ar)) {
      for (int c = 0; c < MediaSet::kCategories; ++c)
        for (int s = 0; s < MediaSet::kSlots; ++s) CheckRoundTrip(set.GetEntry(c, s));
    }
  }
  return 0;
}
