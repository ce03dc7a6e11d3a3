// CMapStringToPtr: text keys to pointers in a hash table of 17 buckets (by default), with MFC's
// string hash over the key's CP932 bytes. The iteration order is part of stored formats: buckets
// 0 upwards and, within a bucket, the newest key first. Keys compare byte-wise, case-sensitive.
#pragma once

#include <iterator>
#include <utility>
#include <vector>

#include "mfc/cstring.h"
#include "mfc/position.h"
#include "win/types.h"

class CMapStringToPtr {
  struct CAssoc {
    CAssoc* pNext;
    UINT nHashValue;
    CString key;
    void* value;
  };

 public:
  // The node block size is accepted for the original's signature; nodes are allocated singly.
  explicit CMapStringToPtr(int nBlockSize = 10);
  ~CMapStringToPtr();
  CMapStringToPtr(const CMapStringToPtr&) = delete;
  CMapStringToPtr& operator=(const CMapStringToPtr&) = delete;

  int GetCount() const { return m_nCount; }
  int GetSize() const { return m_nCount; }
  BOOL IsEmpty() const { return m_nCount == 0; }

  BOOL Lookup(LPCTSTR key, void*& rValue) const;
  // The value of the key, added (null, at the head of its bucket) when missing.
  void*& operator[](LPCTSTR key);
  void SetAt(LPCTSTR key, void* newValue) { (*this)[key] = newValue; }
  BOOL RemoveKey(LPCTSTR key);
  void RemoveAll();

  POSITION GetStartPosition() const { return m_nCount == 0 ? nullptr : BEFORE_START_POSITION; }
  void GetNextAssoc(POSITION& rNextPosition, CString& rKey, void*& rValue) const;

  UINT GetHashTableSize() const { return m_nHashTableSize; }
  // Sets the number of buckets; only while the map is empty (ignored otherwise, since moving
  // entries would change the stored order).
  void InitHashTable(UINT hashSize, BOOL bAllocNow = TRUE);
  // h = h * 33 + c over the key's CP932 bytes, c a signed char, in unsigned 32 bits.
  static UINT HashKey(LPCTSTR key);

  // Walks the map in GetNextAssoc order: for (auto [key, value] : map).
  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = std::pair<const CString&, void*>;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = value_type;

    const_iterator() = default;
    value_type operator*() const { return {m_assoc->key, m_assoc->value}; }
    const_iterator& operator++() {
      m_assoc = m_map->NextAssoc(m_assoc);
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator before = *this;
      ++*this;
      return before;
    }
    friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.m_assoc == b.m_assoc; }

   private:
    friend class CMapStringToPtr;
    const_iterator(const CMapStringToPtr* map, CAssoc* assoc) : m_map(map), m_assoc(assoc) {}
    const CMapStringToPtr* m_map = nullptr;
    CAssoc* m_assoc = nullptr;
  };
  const_iterator begin() const { return {this, FirstAssoc()}; }
  const_iterator end() const { return {this, nullptr}; }

 private:
  CAssoc* GetAssocAt(LPCTSTR key, UINT& bucket, UINT& hash) const;
  CAssoc* FirstAssoc() const;
  CAssoc* NextAssoc(const CAssoc* assoc) const;

  std::vector<CAssoc*> m_pHashTable;
  UINT m_nHashTableSize = 17;
  int m_nCount = 0;
};
