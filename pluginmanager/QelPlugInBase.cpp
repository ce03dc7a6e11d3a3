/*
 * Holds one loaded library's name, path, module and optional common entry points. Each wrapper
 * gives a fixed answer when the library does not export that entry, instead of calling through
 * null.
 */
#include "QelPlugInBase.h"

#include <utility>

// The icon entry is copied into the public field, so the layer selector can call it without going
// through the entries.
CQelPlugInBase::CQelPlugInBase(PlugInType type, const char* name, const char* filePath, win::ModuleHolder module,
                               const CommonEntries& entries)
    : m_pIconBitmap(entries.iconBitmap),
      m_type(type),
      m_strName(name),
      m_strFilePath(filePath),
      m_module(std::move(module)),
      m_entries(entries) {}

// The kinds have freed their instances by now; m_module closes the library last.
CQelPlugInBase::~CQelPlugInBase() = default;

CString CQelPlugInBase::GetAutherComment() const {
  if (!m_entries.autherComment) return CString();
  return CString(m_entries.autherComment());
}

int CQelPlugInBase::GetVersion() const { return m_entries.version ? m_entries.version() : -1; }

HRESULT CQelPlugInBase::ConfirmDevice(D3DCAPS8* caps, DWORD behavior, D3DFORMAT backBufferFormat) const {
  return m_entries.confirmDevice ? m_entries.confirmDevice(caps, behavior, backBufferFormat) : S_OK;
}
