// The reference counting shared by the D3DX objects, and a holder of one COM reference.
#pragma once

#include "win/types.h"

#include <atomic>
#include <utility>

namespace d3dx {

inline constexpr GUID kIIDUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// Implements IUnknown for an interface; the object starts with one reference.
template <typename Interface>
class ComObject : public Interface {
 public:
  HRESULT QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    if (!(riid == kIIDUnknown)) {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    this->AddRef();
    *object = static_cast<IUnknown*>(this);
    return S_OK;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  ~ComObject() override = default;

 private:
  std::atomic<ULONG> refs_{1};
};

// Holds one reference of a COM object and releases it when dropped.
template <typename T>
class Ref {
 public:
  Ref() = default;
  explicit Ref(T* p) : p_(p) {}  // adopts a reference
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  Ref(Ref&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  Ref& operator=(Ref&& o) noexcept {
    if (this != &o) {
      Reset();
      p_ = std::exchange(o.p_, nullptr);
    }
    return *this;
  }
  ~Ref() { Reset(); }

  static Ref Share(T* p) {
    if (p) p->AddRef();
    return Ref(p);
  }
  void Reset() {
    if (p_) p_->Release();
    p_ = nullptr;
  }
  T** Out() {
    Reset();
    return &p_;
  }
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  // Hands a new reference to a caller's out pointer.
  void CopyTo(T** out) const {
    if (p_) p_->AddRef();
    *out = p_;
  }

 private:
  T* p_ = nullptr;
};

}  // namespace d3dx
