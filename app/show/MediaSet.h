// The program's list of media files: 8 categories of 25 slots, the media set file's path and
// whether the list changed since it was stored or loaded.
#pragma once

#include "mfc/carchive.h"
#include "mfc/cstring.h"

class MediaSet {
 public:
  static constexpr int kCategories = 8;
  static constexpr int kSlots = 25;
  static constexpr int kEntries = kCategories * kSlots;
  static constexpr const char* kSignature = "96358E90-33FA-4074-B14D-755CF9DC3F02";

  const CString& GetEntry(int category, int slot) const { return m_entries[category * kSlots + slot]; }
  void SetEntry(int category, int slot, const char* path);
  const CString& GetPath() const { return m_strPath; }
  void SetPath(const char* path) { m_strPath = path; }
  bool IsChanged() const { return m_bChanged; }
  void SetChanged(bool changed) { m_bChanged = changed; }
  // Whether a slot of the category holds the path, compared without case.
  bool IsRegistered(int category, const char* path) const;

  // Stores or loads the signature and the 200 entries; a load with a wrong signature, or one
  // that ends early, returns false and leaves the entries as they were.
  bool Serialize(CArchive& ar);

 private:
  CString m_entries[kEntries];
  CString m_strPath;
  bool m_bChanged = false;
};
