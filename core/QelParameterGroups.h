// The operations every owner of parameter groups (layers, mixers, the engine) runs over its
// name-to-group map, in the map's order: the order of the stored records.
#pragma once

#include "mfc/carchive.h"
#include "mfc/cmapstringtoptr.h"

class CQelRenderEngine;

// Marks every value of every group changed on both pos.
void QelInvalidateGroups(const CMapStringToPtr& groups);
void QelLerpGroups(const CMapStringToPtr& groups, int pos, float factor);
// Each group's parameter record; false at the first group that fails. A loaded media slot outside
// 0 to 24 (or -1, none) is not taken: the value keeps its slot.
bool QelSerializeGroups(const CMapStringToPtr& groups, int pos, CArchive& ar);
// A versioned record: the int32 version, then the groups. A load of another version reads no
// further and fails.
bool QelSerializeRecord(const CMapStringToPtr& groups, int version, int pos, CArchive& ar);

// The engine services of layers and mixers, which fail quietly without an engine.
HRESULT QelRegisterShaderHandle(CQelRenderEngine* engine, const char* name, DWORD handle, bool vertexShader);
HRESULT QelQueryShaderHandle(const CQelRenderEngine* engine, const char* name, DWORD* handle);
