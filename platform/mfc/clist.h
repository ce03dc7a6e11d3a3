// CList: MFC's doubly linked list, walked with POSITION. A POSITION stays valid until its own
// element is removed. Removing from an empty list hands back a default value.
#pragma once

#include <iterator>
#include <utility>

#include "mfc/position.h"
#include "win/types.h"

template <typename TYPE, typename ARG_TYPE = const TYPE&>
class CList {
  struct CNode {
    CNode* pNext;
    CNode* pPrev;
    TYPE data;
  };
  static CNode* Node(POSITION p) { return reinterpret_cast<CNode*>(p); }
  static POSITION Pos(CNode* n) { return reinterpret_cast<POSITION>(n); }

 public:
  // The node block size is accepted for the original's signature; nodes are allocated singly.
  explicit CList(int /*nBlockSize*/ = 10) {}
  ~CList() { RemoveAll(); }
  CList(const CList&) = delete;
  CList& operator=(const CList&) = delete;

  int GetCount() const { return m_nCount; }
  int GetSize() const { return m_nCount; }
  BOOL IsEmpty() const { return m_nCount == 0; }

  TYPE& GetHead() { return m_pNodeHead->data; }
  const TYPE& GetHead() const { return m_pNodeHead->data; }
  TYPE& GetTail() { return m_pNodeTail->data; }
  const TYPE& GetTail() const { return m_pNodeTail->data; }

  POSITION AddHead(ARG_TYPE newElement) { return InsertBefore(Pos(m_pNodeHead), newElement); }
  POSITION AddTail(ARG_TYPE newElement) { return InsertAfter(Pos(m_pNodeTail), newElement); }

  TYPE RemoveHead() {
    if (!m_pNodeHead) return TYPE();
    TYPE value = std::move(m_pNodeHead->data);
    RemoveAt(Pos(m_pNodeHead));
    return value;
  }
  TYPE RemoveTail() {
    if (!m_pNodeTail) return TYPE();
    TYPE value = std::move(m_pNodeTail->data);
    RemoveAt(Pos(m_pNodeTail));
    return value;
  }
  void RemoveAll() {
    for (CNode* node = m_pNodeHead; node;) {
      CNode* next = node->pNext;
      delete node;
      node = next;
    }
    m_pNodeHead = m_pNodeTail = nullptr;
    m_nCount = 0;
  }

  POSITION GetHeadPosition() const { return Pos(m_pNodeHead); }
  POSITION GetTailPosition() const { return Pos(m_pNodeTail); }
  // The element at rPosition; rPosition moves on (null after the last).
  TYPE& GetNext(POSITION& rPosition) {
    CNode* node = Node(rPosition);
    rPosition = Pos(node->pNext);
    return node->data;
  }
  const TYPE& GetNext(POSITION& rPosition) const { return const_cast<CList*>(this)->GetNext(rPosition); }
  TYPE& GetPrev(POSITION& rPosition) {
    CNode* node = Node(rPosition);
    rPosition = Pos(node->pPrev);
    return node->data;
  }
  const TYPE& GetPrev(POSITION& rPosition) const { return const_cast<CList*>(this)->GetPrev(rPosition); }
  TYPE& GetAt(POSITION position) { return Node(position)->data; }
  const TYPE& GetAt(POSITION position) const { return Node(position)->data; }
  void SetAt(POSITION position, ARG_TYPE newElement) { Node(position)->data = newElement; }

  void RemoveAt(POSITION position) {
    CNode* node = Node(position);
    if (!node) return;
    (node->pPrev ? node->pPrev->pNext : m_pNodeHead) = node->pNext;
    (node->pNext ? node->pNext->pPrev : m_pNodeTail) = node->pPrev;
    delete node;
    --m_nCount;
  }
  // A null position inserts at the head (InsertBefore) or the tail (InsertAfter).
  POSITION InsertBefore(POSITION position, ARG_TYPE newElement) {
    CNode* next = position ? Node(position) : m_pNodeHead;
    CNode* prev = next ? next->pPrev : nullptr;
    return Link(prev, next, newElement);
  }
  POSITION InsertAfter(POSITION position, ARG_TYPE newElement) {
    CNode* prev = position ? Node(position) : m_pNodeTail;
    CNode* next = prev ? prev->pNext : nullptr;
    return Link(prev, next, newElement);
  }

  // The first element equal to searchValue after startAfter (from the head when null), or null.
  POSITION Find(ARG_TYPE searchValue, POSITION startAfter = nullptr) const {
    for (CNode* node = startAfter ? Node(startAfter)->pNext : m_pNodeHead; node; node = node->pNext)
      if (node->data == searchValue) return Pos(node);
    return nullptr;
  }
  // The index-th element from the head, or null when out of range.
  POSITION FindIndex(int index) const {
    if (index < 0 || index >= m_nCount) return nullptr;
    CNode* node = m_pNodeHead;
    while (index-- > 0) node = node->pNext;
    return Pos(node);
  }

  // Walks the list head to tail: for (auto* p : list).
  template <typename REF>
  class Iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = TYPE;
    using difference_type = std::ptrdiff_t;
    using pointer = std::remove_reference_t<REF>*;
    using reference = REF;
    Iterator() = default;
    explicit Iterator(CNode* node) : m_node(node) {}
    REF operator*() const { return m_node->data; }
    Iterator& operator++() {
      m_node = m_node->pNext;
      return *this;
    }
    Iterator operator++(int) {
      Iterator before = *this;
      m_node = m_node->pNext;
      return before;
    }
    friend bool operator==(const Iterator& a, const Iterator& b) { return a.m_node == b.m_node; }

   private:
    CNode* m_node = nullptr;
  };
  using iterator = Iterator<TYPE&>;
  using const_iterator = Iterator<const TYPE&>;
  iterator begin() { return iterator(m_pNodeHead); }
  iterator end() { return iterator(); }
  const_iterator begin() const { return const_iterator(m_pNodeHead); }
  const_iterator end() const { return const_iterator(); }

 private:
  POSITION Link(CNode* prev, CNode* next, ARG_TYPE newElement) {
    auto* node = new CNode{next, prev, TYPE(newElement)};
    (prev ? prev->pNext : m_pNodeHead) = node;
    (next ? next->pPrev : m_pNodeTail) = node;
    ++m_nCount;
    return Pos(node);
  }

  CNode* m_pNodeHead = nullptr;
  CNode* m_pNodeTail = nullptr;
  int m_nCount = 0;
};
