// The instances one plug-in library made, created and freed only through its own entry points
// (their classes' code lives in the library).
#pragma once

#include <vector>

template <typename T>
class CQelPlugInInstanceList {
 public:
  using NewProc = T* (*)();
  using FreeProc = void (*)(T*);

  CQelPlugInInstanceList(NewProc newProc, FreeProc freeProc) : m_pNew(newProc), m_pFree(freeProc) {}
  ~CQelPlugInInstanceList() { FreeAll(); }
  CQelPlugInInstanceList(const CQelPlugInInstanceList&) = delete;
  CQelPlugInInstanceList& operator=(const CQelPlugInInstanceList&) = delete;

  // Null when the library gives no instance; a throwing constructor counts as none rather than
  // ending the show.
  T* Create() {
    T* instance = nullptr;
    try {
      instance = m_pNew();
    } catch (...) {
      return nullptr;
    }
    if (instance) m_instances.push_back(instance);
    return instance;
  }

  // Newest first, the reverse of creation.
  void FreeAll() {
    while (!m_instances.empty()) {
      T* instance = m_instances.back();
      m_instances.pop_back();
      m_pFree(instance);
    }
  }

  // Frees one instance made here, at once; false (nothing freed) for any other pointer.
  bool Free(T* instance) {
    for (auto it = m_instances.begin(); it != m_instances.end(); ++it)
      if (*it == instance) {
        m_instances.erase(it);
        m_pFree(instance);
        return true;
      }
    return false;
  }

  int GetCount() const { return static_cast<int>(m_instances.size()); }

 private:
  NewProc m_pNew;
  FreeProc m_pFree;
  std::vector<T*> m_instances;
};
