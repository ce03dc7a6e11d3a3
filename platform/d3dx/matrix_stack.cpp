/*
 * Implements ID3DXMatrixStack as a COM object over a vector whose last element is the top. The
 * constructor seeds one identity matrix, and Pop refuses to remove the last one, so the vector is
 * never empty and back() is always valid. Each rotate, scale and translate call builds a temporary
 * matrix and passes it to MultMatrix or MultMatrixLocal, which apply the stored order.
 * D3DXCreateMatrixStack allocates with nothrow new and ignores Flags.
 */
#include "d3dx/matrix_stack.h"

#include "d3dx/com_object.h"

#include <new>
#include <vector>

namespace {

class MatrixStack final : public d3dx::ComObject<ID3DXMatrixStack> {
 public:
  MatrixStack() {
    stack_.emplace_back();
    D3DXMatrixIdentity(&stack_.back());
  }

  HRESULT Pop() override {
    // With one matrix left the stack is unchanged and E_FAIL is returned.
    if (stack_.size() <= 1) return E_FAIL;
    stack_.pop_back();
    return S_OK;
  }
  HRESULT Push() override {
    try {
      // The top is copied first so the pushed value does not rest on a reference into the vector
      // while it grows. If allocation throws, the stack keeps its old contents.
      const D3DXMATRIXA16 top = stack_.back();
      stack_.push_back(top);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    return S_OK;
  }
  HRESULT LoadIdentity() override {
    D3DXMatrixIdentity(&stack_.back());
    return S_OK;
  }
  HRESULT LoadMatrix(const D3DXMATRIX* pM) override {
    if (!pM) return E_POINTER;
    stack_.back() = *pM;
    return S_OK;
  }
  HRESULT MultMatrix(const D3DXMATRIX* pM) override {
    if (!pM) return E_POINTER;
    // The result replaces the top as top x M.
    D3DXMatrixMultiply(&stack_.back(), &stack_.back(), pM);
    return S_OK;
  }
  HRESULT MultMatrixLocal(const D3DXMATRIX* pM) override {
    if (!pM) return E_POINTER;
    D3DXMatrixMultiply(&stack_.back(), pM, &stack_.back());
    return S_OK;
  }
  HRESULT RotateAxis(const D3DXVECTOR3* pV, FLOAT angle) override {
    if (!pV) return E_POINTER;
    D3DXMATRIXA16 r;
    // D3DXMatrixRotationAxis returns its output pointer, so r goes straight to MultMatrix, which
    // cannot see a null here.
    return MultMatrix(D3DXMatrixRotationAxis(&r, pV, angle));
  }
  HRESULT RotateAxisLocal(const D3DXVECTOR3* pV, FLOAT angle) override {
    if (!pV) return E_POINTER;
    D3DXMATRIXA16 r;
    return MultMatrixLocal(D3DXMatrixRotationAxis(&r, pV, angle));
  }
  HRESULT RotateYawPitchRoll(FLOAT yaw, FLOAT pitch, FLOAT roll) override {
    D3DXMATRIXA16 r;
    return MultMatrix(D3DXMatrixRotationYawPitchRoll(&r, yaw, pitch, roll));
  }
  HRESULT RotateYawPitchRollLocal(FLOAT yaw, FLOAT pitch, FLOAT roll) override {
    D3DXMATRIXA16 r;
    return MultMatrixLocal(D3DXMatrixRotationYawPitchRoll(&r, yaw, pitch, roll));
  }
  HRESULT Scale(FLOAT x, FLOAT y, FLOAT z) override {
    D3DXMATRIXA16 s;
    return MultMatrix(D3DXMatrixScaling(&s, x, y, z));
  }
  HRESULT ScaleLocal(FLOAT x, FLOAT y, FLOAT z) override {
    D3DXMATRIXA16 s;
    return MultMatrixLocal(D3DXMatrixScaling(&s, x, y, z));
  }
  HRESULT Translate(FLOAT x, FLOAT y, FLOAT z) override {
    D3DXMATRIXA16 t;
    return MultMatrix(D3DXMatrixTranslation(&t, x, y, z));
  }
  HRESULT TranslateLocal(FLOAT x, FLOAT y, FLOAT z) override {
    D3DXMATRIXA16 t;
    return MultMatrixLocal(D3DXMatrixTranslation(&t, x, y, z));
  }
  // The pointer is into the vector, so a later Push that reallocates or a Pop can leave it
  // dangling.
  D3DXMATRIX* GetTop() override { return &stack_.back(); }

 private:
  // The destructor is private, so the object can be neither deleted directly nor created as a
  // local outside the class.
  ~MatrixStack() override = default;

  std::vector<D3DXMATRIXA16> stack_;
};

}  // namespace

HRESULT D3DXCreateMatrixStack(DWORD Flags, LPD3DXMATRIXSTACK* ppStack) {
  if (!ppStack) return E_POINTER;
  *ppStack = new (std::nothrow) MatrixStack();
  return *ppStack ? S_OK : E_OUTOFMEMORY;
}
