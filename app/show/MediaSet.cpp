/*
 * Keeps the 200 paths in one flat array at category * kSlots + slot, so category 2, slot 3 is
 * entry 53. Each SetEntry marks the set changed, and a store or a successful load clears the mark.
 */
#include "MediaSet.h"

#include <cstring>

#include "win/text.h"

// Indices out of range are ignored and leave the change mark as it was.
void MediaSet::SetEntry(int category, int slot, const char* path) {
  if (category < 0 || category >= kCategories || slot < 0 || slot >= kSlots) return;
  m_entries[category * kSlots + slot] = path;
  m_bChanged = true;
}

bool MediaSet::Serialize(CArchive& ar) {
  const UINT signatureLength = static_cast<UINT>(std::strlen(kSignature));
  if (ar.IsStoring()) {
    ar.Write(kSignature, signatureLength);
    for (const CString& entry : m_entries) ar << entry;
    m_bChanged = false;
    return true;
  }
  char signature[64] = {};
  if (ar.Read(signature, signatureLength) != signatureLength || std::memcmp(signature, kSignature, signatureLength) != 0)
    return false;
  // Entries are read into a copy first, so a read that throws leaves m_entries untouched.
  CString loaded[kEntries];
  try {
    for (CString& entry : loaded) ar >> entry;
  } catch (const CException&) {
    return false;
  }
  for (int i = 0; i < kEntries; ++i) m_entries[i] = loaded[i];
  m_bChanged = false;
  return true;
}

bool MediaSet::IsRegistered(int category, const char* path) const {
  if (category < 0 || category >= kCategories || !path) return false;
  const std::string wanted = win::UpperAscii(path);
  for (int slot = 0; slot < kSlots; ++slot)
    if (win::UpperAscii(static_cast<const char*>(GetEntry(category, slot))) == wanted) return true;
  return false;
}
