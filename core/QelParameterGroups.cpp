/*
 * Runs the per-group operations over a name-to-group map, and for loads guards the media slots.
 * ForEachGroup visits every group and stops at the first callback that returns false. Invalidate
 * and lerp always go on to the end. LoadGroup wraps one group's Serialize: it remembers each media
 * value's slot, loads, then puts back any slot outside -1 to 24.
 */
#include "QelParameterGroups.h"

#include "QelParameter.h"
#include "QelRenderEngine.h"
#include "Qel_PlugInCommValue.h"

#include <vector>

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

namespace {

// A media value holds a slot of its manager's table (0 to 24) or -1 for none.
bool IsMediaValue(const CQelValueBase* value) {
  return value->GetVariableType() == 0 && value->GetVariableSubType() >= 1 && value->GetVariableSubType() <= 8;
}

// Loads one group; a media slot outside the tables is refused and the value keeps what it had.
bool LoadGroup(CQelParameter* group, int pos, CArchive& ar) {
  // Sized to the value count before the load and indexed by value position, so the load is
  // expected to keep the number and order of values; non-media entries stay 0 and are never read.
  std::vector<int> before(group->GetValueNum());
  for (int i = 0; i < group->GetValueNum(); ++i)
    if (IsMediaValue(group->GetVariable(i)))
      before[i] = static_cast<CQel_PlugInCommValue*>(group->GetVariable(i))->GetData(pos);
  const bool loaded = group->Serialize(pos, ar);
  for (int i = 0; i < group->GetValueNum(); ++i) {
    if (!IsMediaValue(group->GetVariable(i))) continue;
    auto* media = static_cast<CQel_PlugInCommValue*>(group->GetVariable(i));
    const int slot = media->GetData(pos);
    // Example: a slot of 3 before the load and 30 read from the archive gives back 3; a read of -1
    // (none) or 24 is kept.
    if (slot < -1 || slot > 24) media->m_iData[pos & 1] = before[i];
  }
  return loaded;
}

}  // namespace

bool QelSerializeGroups(const CMapStringToPtr& groups, int pos, CArchive& ar) {
  // Only a load into a real pos gets the slot guard; stores and read-through loads go straight to
  // each group's Serialize.
  if (ar.IsLoading() && pos != CQelValueBase::kReadThrough) return ForEachGroup(groups, [&](CQelParameter* group) { return LoadGroup(group, pos, ar); });
  return ForEachGroup(groups, [&](CQelParameter* group) { return group->Serialize(pos, ar); });
}

bool QelSerializeRecord(const CMapStringToPtr& groups, int version, int pos, CArchive& ar) {
  if (ar.IsStoring()) {
    ar << version;
  } else {
    int stored = 0;
    // On a mismatch the version int has already been consumed and no group is read, so the archive
    // is left just past the version.
    ar >> stored;
    if (stored != version) return false;
  }
  return QelSerializeGroups(groups, pos, ar);
}

HRESULT QelRegisterShaderHandle(CQelRenderEngine* engine, const char* name, DWORD handle, bool vertexShader) {
  // Without an engine nothing is registered and E_FAIL comes back.
  if (!engine) return E_FAIL;
  return vertexShader ? engine->RegisterVertexShaderHandle(name, handle)
                      : engine->RegisterPixelShaderHandle(name, handle);
}

HRESULT QelQueryShaderHandle(const CQelRenderEngine* engine, const char* name, DWORD* handle) {
  if (engine) return engine->QueryShaderHandle(name, handle);
  // The out handle is zeroed so a caller that skips the HRESULT check still reads 0.
  if (handle) *handle = 0;
  return E_FAIL;
}
