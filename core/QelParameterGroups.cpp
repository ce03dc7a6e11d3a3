#include "QelParameterGroups.h"

#include "QelParameter.h"
#include "QelRenderEngine.h"

namespace {

template <typename Fn>
bool ForEachGroup(const CMapStringToPtr& groups, Fn&& fn) {
  POSITION p = groups.GetStartPosition();
  while (p) {
    CString key;
    void* group = nullptr;
    groups.GetNextAssoc(p, key, group);
    if (!fn(static_cast<CQelParameter*>(group))) return false;
  }
  return true;
}

}  // namespace

void QelInvalidateGroups(const CMapStringToPtr& groups) {
  ForEachGroup(groups, [](CQelParameter* group) { return group->InvalidateDeviceObjects(), true; });
}

void QelLerpGroups(const CMapStringToPtr& groups, int pos, float factor) {
  ForEachGroup(groups, [&](CQelParameter* group) { return group->PropertyLerp(pos, factor), true; });
}

bool QelSerializeGroups(const CMapStringToPtr& groups, int pos, CArchive& ar) {
  return ForEachGroup(groups, [&](CQelParameter* group) { return group->Serialize(pos, ar); });
}

bool QelSerializeRecord(const CMapStringToPtr& groups, int version, int pos, CArchive& ar) {
  if (ar.IsStoring()) {
    ar << version;
  } else {
    int stored = 0;
    ar >> stored;
    if (stored != version) return false;
  }
  return QelSerializeGroups(groups, pos, ar);
}

HRESULT QelRegisterShaderHandle(CQelRenderEngine* engine, const char* name, DWORD handle, bool vertexShader) {
  if (!engine) return E_FAIL;
  return vertexShader ? engine->RegisterVertexShaderHandle(name, handle)
                      : engine->RegisterPixelShaderHandle(name, handle);
}

HRESULT QelQueryShaderHandle(const CQelRenderEngine* engine, const char* name, DWORD* handle) {
  if (engine) return engine->QueryShaderHandle(name, handle);
  if (handle) *handle = 0;
  return E_FAIL;
}
