/*
 * Implements the string-to-pointer map as a vector of singly linked bucket chains. Each node keeps
 * its key's full hash, so lookups compare hashes before strings and iteration can work out the
 * node's bucket again. The table is allocated lazily, by InitHashTable with bAllocNow or by the
 * first insertion through operator[], so every lookup path copes with an empty vector.
 * GetNextAssoc and the const_iterator share FirstAssoc and NextAssoc, which walk the buckets in
 * ascending order and each chain from its head.
 */
#include "mfc/cmapstringtoptr.h"

#include <cstring>
#include <string>

#include "win/cp932.h"

namespace {

UINT HashBytes(const char* bytes, std::size_t n) {
  UINT h = 0;
  for (std::size_t i = 0; i < n; ++i)
    h = h * 33u + static_cast<UINT>(static_cast<int>(static_cast<signed char>(bytes[i])));
  return h;
}

}  // namespace

CMapStringToPtr::CMapStringToPtr(int) {}

CMapStringToPtr::~CMapStringToPtr() { RemoveAll(); }

UINT CMapStringToPtr::HashKey(LPCTSTR key) {
  if (!key) return 0;
  const std::size_t n = std::strlen(key);
  bool ascii = true;
  // The scan stops at the first byte of 0x80 or above.
  for (std::size_t i = 0; i < n && ascii; ++i) ascii = static_cast<unsigned char>(key[i]) < 0x80;
  // ASCII is the same in CP932; only other text needs converting.
  if (ascii) return HashBytes(key, n);
  // A key that is not all ASCII is converted with win::Utf8ToCp932Lossy, and the resulting bytes
  // are hashed.
  const std::string cp932 = win::Utf8ToCp932Lossy(std::string_view(key, n));
  return HashBytes(cp932.data(), cp932.size());
}

void CMapStringToPtr::InitHashTable(UINT hashSize, BOOL bAllocNow) {
  // The call is refused once entries exist, and for a size of zero, which the modulo in the bucket
  // lookup could not use.
  if (m_nCount != 0 || hashSize == 0) return;
  m_nHashTableSize = hashSize;
  m_pHashTable.clear();
  // Without bAllocNow the table stays empty until the first insertion allocates m_nHashTableSize
  // buckets.
  if (bAllocNow) m_pHashTable.assign(hashSize, nullptr);
}

CMapStringToPtr::CAssoc* CMapStringToPtr::GetAssocAt(LPCTSTR key, UINT& bucket, UINT& hash) const {
  // A null key is treated as the empty string, here and in RemoveKey.
  if (!key) key = "";
  hash = HashKey(key);
  // The hash and bucket are filled in before the emptiness check, so operator[] can insert with
  // them even when the table is not yet allocated.
  bucket = hash % m_nHashTableSize;
  if (m_pHashTable.empty()) return nullptr;
  for (CAssoc* assoc = m_pHashTable[bucket]; assoc; assoc = assoc->pNext)
    if (assoc->nHashValue == hash && std::strcmp(assoc->key, key) == 0) return assoc;
  return nullptr;
}

BOOL CMapStringToPtr::Lookup(LPCTSTR key, void*& rValue) const {
  UINT bucket, hash;
  const CAssoc* assoc = GetAssocAt(key, bucket, hash);
  if (!assoc) return FALSE;
  rValue = assoc->value;
  return TRUE;
}

void*& CMapStringToPtr::operator[](LPCTSTR key) {
  UINT bucket, hash;
  if (CAssoc* assoc = GetAssocAt(key, bucket, hash)) return assoc->value;
  if (m_pHashTable.empty()) m_pHashTable.assign(m_nHashTableSize, nullptr);
  // The new node goes at the head of its chain with a null value, so the newest key comes first
  // within its bucket, the order iteration relies on.
  auto* assoc = new CAssoc{m_pHashTable[bucket], hash, CString(key), nullptr};
  m_pHashTable[bucket] = assoc;
  ++m_nCount;
  return assoc->value;
}

BOOL CMapStringToPtr::RemoveKey(LPCTSTR key) {
  if (m_pHashTable.empty()) return FALSE;
  if (!key) key = "";
  const UINT hash = HashKey(key);
  // Walking a pointer to each link unlinks a head node and a middle node in the same way.
  for (CAssoc** link = &m_pHashTable[hash % m_nHashTableSize]; *link; link = &(*link)->pNext) {
    CAssoc* assoc = *link;
    if (assoc->nHashValue == hash && std::strcmp(assoc->key, key) == 0) {
      *link = assoc->pNext;
      delete assoc;
      --m_nCount;
      return TRUE;
    }
  }
  return FALSE;
}

void CMapStringToPtr::RemoveAll() {
  // The loop takes each head by reference, so every bucket ends up null before the vector is
  // cleared; the bucket count is kept for the next insertion.
  for (CAssoc*& head : m_pHashTable) {
    while (head) {
      CAssoc* next = head->pNext;
      delete head;
      head = next;
    }
  }
  m_pHashTable.clear();
  m_nCount = 0;
}

CMapStringToPtr::CAssoc* CMapStringToPtr::FirstAssoc() const {
  for (CAssoc* head : m_pHashTable)
    if (head) return head;
  return nullptr;
}

CMapStringToPtr::CAssoc* CMapStringToPtr::NextAssoc(const CAssoc* assoc) const {
  if (assoc->pNext) return assoc->pNext;
  // The current node's bucket is recovered from its stored hash, and the search resumes at the
  // following bucket.
  for (UINT bucket = assoc->nHashValue % m_nHashTableSize + 1; bucket < m_pHashTable.size(); ++bucket)
    if (m_pHashTable[bucket]) return m_pHashTable[bucket];
  return nullptr;
}

void CMapStringToPtr::GetNextAssoc(POSITION& rNextPosition, CString& rKey, void*& rValue) const {
  // BEFORE_START_POSITION starts at the first non-empty bucket; any other value is the node
  // pointer left by the previous call.
  CAssoc* assoc = rNextPosition == BEFORE_START_POSITION ? FirstAssoc() : reinterpret_cast<CAssoc*>(rNextPosition);
  if (!assoc) {
    // Past the end (or an emptied map): nothing to hand out.
    rNextPosition = nullptr;
    return;
  }
  rKey = assoc->key;
  rValue = assoc->value;
  // The position becomes null after the last entry, which ends the caller's loop.
  rNextPosition = reinterpret_cast<POSITION>(NextAssoc(assoc));
}
