#include "DX8Shader.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "win/debug.h"
#include "win/environment.h"
#include "win/inputfile.h"
#include "win/module.h"
#include "win/resource.h"

namespace {

// The device reads a shader blob up to its NUL-ended body without being told its length, so the
// bytes are handed over with at least one zero word after them, whatever the file ends with.
std::vector<DWORD> PaddedBlob(const void* bytes, std::size_t size) {
  std::vector<DWORD> blob((size + 3) / 4 + 1, 0);
  if (size) std::memcpy(blob.data(), bytes, size);
  return blob;
}

// Shader blobs are a few KiB of text; a larger file is no shader of ours.
constexpr std::size_t kMaxShaderBytes = std::size_t(4) << 20;

std::optional<std::vector<DWORD>> ReadBlobFile(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  if (win::ReadWholeFile(path, &bytes, kMaxShaderBytes) != 0) return std::nullopt;
  return PaddedBlob(bytes.data(), bytes.size());
}

void ReportMissing(const std::string& path) {
  const std::string text = "シェーダ－ファイル " + path + " が見つかりません。\n";
  OutputDebugStringA(text.c_str());
}

HRESULT CreateShader(IDirect3DDevice8* pDevice, const DWORD* pDeclaration, const DWORD* pFunction, DWORD usage,
                     int kind, DWORD* pHandle) {
  if (kind == 0) return pDevice->CreateVertexShader(pDeclaration, pFunction, pHandle, usage);
  return pDevice->CreatePixelShader(pFunction, pHandle);
}

void SetMatrix(IDirect3DDevice8* pDevice, DWORD reg, const D3DXMATRIX& m) {
  pDevice->SetVertexShaderConstant(reg, &m, 4);
}

}  // namespace

HRESULT CDX8Shader::LoadAndCreateShader(IDirect3DDevice8* pDevice, const char* path, const DWORD* pDeclaration,
                                        DWORD usage, int kind, DWORD* pHandle) {
  *pHandle = 0;
  std::optional<std::vector<DWORD>> blob = ReadBlobFile(path);
  if (!blob) {
    const std::optional<std::string> folder = win::GetEnvironmentString("W52SHADERLIB");
    if (!folder) {
      ReportMissing(path);
      return E_FAIL;
    }
    // Joined as it stands: the folder is taken as the user wrote it.
    const std::string fallback = *folder + "/" + path;
    blob = ReadBlobFile(fallback);
    if (!blob) {
      ReportMissing(fallback);
      return E_FAIL;
    }
  }
  if (kind != 0 && kind != 1) return S_OK;
  if (FAILED(CreateShader(pDevice, pDeclaration, blob->data(), usage, kind, pHandle))) {
    *pHandle = 0;
    return E_FAIL;
  }
  return S_OK;
}

HRESULT CDX8Shader::CreateFromResource(IDirect3DDevice8* pDevice, DWORD resourceId, const DWORD* pDeclaration,
                                       DWORD usage, int kind, DWORD* pHandle) {
  // The program registers its resources under its file name; a name spelled the Windows way
  // ("NAME.exe") is found too.
  std::string module = win::GetModuleFileNameString(nullptr);
  module = module.substr(module.find_last_of('/') + 1);
  win::ResourceData res = win::FindResourceData(module, "RT_SHADER", static_cast<int>(resourceId));
  if (!res) res = win::FindResourceData(module + ".exe", "RT_SHADER", static_cast<int>(resourceId));
  if (!res) return E_FAIL;
  // No caller asks for another kind; creating nothing must not pass for success here, since the
  // handle is not cleared beforehand.
  if (kind != 0 && kind != 1) return E_FAIL;
  const std::vector<DWORD> blob = PaddedBlob(res.data, res.size);
  return CreateShader(pDevice, pDeclaration, blob.data(), usage, kind, pHandle);
}

void CDX8Shader::DeleteShader(IDirect3DDevice8* pDevice, int kind, DWORD& handle) {
  if (handle == 0) return;
  if (kind != 0)
    pDevice->DeletePixelShader(handle);
  else
    pDevice->DeleteVertexShader(handle);
  handle = 0;
}

HRESULT CDX8Shader::Initialization(IDirect3DDevice8* pDevice) {
  const FLOAT zero[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  const FLOAT one[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  const FLOAT half[4] = {0.5f, 0.5f, 0.5f, 0.5f};
  const FLOAT constants[4] = {0.25f, 0.5f, 1.0f, -1.0f};
  pDevice->SetVertexShaderConstant(SHADER_CV_ZERO, zero, 1);
  pDevice->SetVertexShaderConstant(SHADER_CV_ONE, one, 1);
  pDevice->SetVertexShaderConstant(SHADER_CV_HALF, half, 1);
  pDevice->SetVertexShaderConstant(SHADER_CV_CONSTANTS, constants, 1);
  return S_OK;
}

void CDX8Shader::SetSHADER_CV_WORLDVIEWPROJ(IDirect3DDevice8* pDevice) {
  D3DXMATRIXA16 identity;
  D3DXMatrixIdentity(&identity);
  SetMatrix(pDevice, SHADER_CV_WORLDVIEWPROJ, identity);
}

void CDX8Shader::SetSHADER_CV_WORLDVIEWPROJ(IDirect3DDevice8* pDevice, const D3DXMATRIXA16& world,
                                            const D3DXMATRIXA16& view, const D3DXMATRIXA16& proj) {
  D3DXMATRIXA16 m;
  Make_WORLDVIEWPROJ(m, world, view, proj);
  SetMatrix(pDevice, SHADER_CV_WORLDVIEWPROJ, m);
  SetMatrix(pDevice, SHADER_CV_WORLD, world);
  D3DXMatrixTranspose(&m, &world);
  SetMatrix(pDevice, SHADER_CV_WORLD_TRANSPOSED, m);
}

void CDX8Shader::Make_WORLDVIEWPROJ(D3DXMATRIXA16& out, const D3DXMATRIXA16& world, const D3DXMATRIXA16& view,
                                    const D3DXMATRIXA16& proj) {
  D3DXMATRIXA16 m;
  D3DXMatrixMultiply(&m, &world, &view);
  D3DXMatrixMultiply(&m, &m, &proj);
  D3DXMatrixTranspose(&out, &m);
}

void CDX8Shader::SetSHADER_CV_VIEWPROJ(IDirect3DDevice8* pDevice, const D3DXMATRIXA16& view,
                                       const D3DXMATRIXA16& proj) {
  D3DXMATRIXA16 m;
  D3DXMatrixMultiply(&m, &view, &proj);
  SetMatrix(pDevice, SHADER_CV_VIEWPROJ, m);
}

// A matrix without an inverse (a layer scaled to nothing) leaves the register as it was rather
// than loading an undefined vector.
void CDX8Shader::SetSHADER_CV_EYE_LOCAL(IDirect3DDevice8* pDevice, const D3DXMATRIXA16& mat) {
  D3DXMATRIXA16 inv;
  if (!D3DXMatrixInverse(&inv, nullptr, &mat)) return;
  const FLOAT eye[4] = {inv._41, inv._42, inv._43, 1.0f};
  pDevice->SetVertexShaderConstant(SHADER_CV_EYE_LOCAL, eye, 1);
}

void CDX8Shader::SetSHADER_CV_LIGHT_DIRECTION(IDirect3DDevice8* pDevice, const D3DXMATRIXA16& mat,
                                              const D3DXVECTOR3& direction) {
  D3DXMATRIXA16 inv;
  if (!D3DXMatrixInverse(&inv, nullptr, &mat)) return;
  D3DXVECTOR3 d;
  D3DXVec3TransformNormal(&d, &direction, &inv);
  D3DXVec3Normalize(&d, &d);
  const FLOAT light[4] = {-d.x, -d.y, -d.z, 0.0f};
  pDevice->SetVertexShaderConstant(SHADER_CV_LIGHT_DIRECTION, light, 1);
}

void CDX8Shader::SetSHADER_CV_LIGHT_DIRECTION(IDirect3DDevice8* pDevice, const D3DXVECTOR3& direction) {
  D3DXVECTOR3 d;
  D3DXVec3Normalize(&d, &direction);
  const FLOAT light[4] = {d.x, d.y, d.z, 0.0f};
  pDevice->SetVertexShaderConstant(SHADER_CV_LIGHT_DIRECTION, light, 1);
}
