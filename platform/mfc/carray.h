// CArray: MFC's growable array. SetSize grows the allocation by nGrowBy elements (or by MFC's
// default of size / 8, at least 4 and at most 1024). Indices out of range throw
// std::out_of_range instead of reading stray memory.
#pragma once

#include <algorithm>
#include <stdexcept>
#include <utility>
#include <vector>

#include "win/types.h"

template <typename TYPE, typename ARG_TYPE = const TYPE&>
class CArray {
 public:
  CArray() = default;
  CArray(const CArray&) = delete;
  CArray& operator=(const CArray&) = delete;

  int GetSize() const { return static_cast<int>(m_data.size()); }
  int GetCount() const { return GetSize(); }
  int GetUpperBound() const { return GetSize() - 1; }
  BOOL IsEmpty() const { return m_data.empty(); }

  // New elements are value-initialised (zero for numbers and pointers).
  void SetSize(int nNewSize, int nGrowBy = -1) {
    if (nGrowBy >= 0) m_nGrowBy = nGrowBy;
    if (nNewSize < 0) nNewSize = 0;
    Reserve(static_cast<std::size_t>(nNewSize));
    m_data.resize(static_cast<std::size_t>(nNewSize));
  }
  void FreeExtra() { m_data.shrink_to_fit(); }
  void RemoveAll() { m_data.clear(); }

  TYPE& GetAt(int nIndex) { return m_data.at(Index(nIndex)); }
  const TYPE& GetAt(int nIndex) const { return m_data.at(Index(nIndex)); }
  TYPE& ElementAt(int nIndex) { return GetAt(nIndex); }
  void SetAt(int nIndex, ARG_TYPE newElement) { GetAt(nIndex) = newElement; }
  TYPE& operator[](int nIndex) { return GetAt(nIndex); }
  const TYPE& operator[](int nIndex) const { return GetAt(nIndex); }
  TYPE* GetData() { return m_data.data(); }
  const TYPE* GetData() const { return m_data.data(); }

  // Grows the array when nIndex is past its end.
  void SetAtGrow(int nIndex, ARG_TYPE newElement) {
    if (nIndex < 0) throw std::out_of_range("CArray index");
    if (nIndex >= GetSize()) SetSize(nIndex + 1);
    m_data[static_cast<std::size_t>(nIndex)] = newElement;
  }
  int Add(ARG_TYPE newElement) {
    const int index = GetSize();
    SetAtGrow(index, newElement);
    return index;
  }
  int Append(const CArray& src) {
    const int first = GetSize();
    m_data.insert(m_data.end(), src.m_data.begin(), src.m_data.end());
    return first;
  }
  void Copy(const CArray& src) {
    if (&src != this) m_data = src.m_data;
  }

  // Inserting past the end first grows the array to nIndex.
  void InsertAt(int nIndex, ARG_TYPE newElement, int nCount = 1) {
    if (nIndex < 0) throw std::out_of_range("CArray index");
    if (nCount <= 0) return;
    if (nIndex > GetSize()) SetSize(nIndex);
    const TYPE copy(newElement);  // newElement may live inside this array
    Reserve(m_data.size() + static_cast<std::size_t>(nCount));
    m_data.insert(m_data.begin() + nIndex, static_cast<std::size_t>(nCount), copy);
  }
  // Removes up to nCount elements from nIndex; what lies past the end is ignored.
  void RemoveAt(int nIndex, int nCount = 1) {
    if (nIndex < 0 || nIndex >= GetSize() || nCount <= 0) return;
    const int last = std::min(GetSize(), nIndex + nCount);
    m_data.erase(m_data.begin() + nIndex, m_data.begin() + last);
  }

  auto begin() { return m_data.begin(); }
  auto end() { return m_data.end(); }
  auto begin() const { return m_data.begin(); }
  auto end() const { return m_data.end(); }

 private:
  void Reserve(std::size_t wanted) {
    if (wanted <= m_data.capacity()) return;
    if (wanted > m_data.max_size()) throw std::length_error("CArray size");
    std::size_t grow = static_cast<std::size_t>(m_nGrowBy);
    if (grow == 0) grow = std::clamp<std::size_t>(m_data.size() / 8, 4, 1024);
    m_data.reserve(std::min(std::max(wanted, m_data.capacity() + grow), m_data.max_size()));
  }

  std::size_t Index(int nIndex) const {
    if (nIndex < 0) throw std::out_of_range("CArray index");
    return static_cast<std::size_t>(nIndex);
  }

  std::vector<TYPE> m_data;
  int m_nGrowBy = 0;
};
