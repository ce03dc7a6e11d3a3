// One registered shader handle and whether it is a vertex or a pixel shader.
#pragma once

#include "win/types.h"

class CQelShaderClass {
 public:
  CQelShaderClass(bool vertexShader, DWORD handle) : m_bVertexShader(vertexShader), m_dwHandle(handle) {}
  CQelShaderClass(const CQelShaderClass& other) = default;
  CQelShaderClass& operator=(const CQelShaderClass& other) = default;
  virtual ~CQelShaderClass();

  DWORD GetShaderHandle() const { return m_dwHandle; }
  bool IsVertexShader() const { return m_bVertexShader; }

 private:
  bool m_bVertexShader;
  DWORD m_dwHandle;
};
