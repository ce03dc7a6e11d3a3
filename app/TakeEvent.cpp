/*
 * A single take event: its stamp, its type, fields that depend on the type, and a memory-file body
 * for the engine, value, layer and arcball types. Serialize writes the stamp and type and then
 * only that type's fields, and loading reads them back in the same order. Play applies the event:
 * a scene event recalls its slot through the main frame, and the other types feed their body to
 * the engine object they name.
 */
#include "TakeEvent.h"

#include <vector>

#include "MainFrame.h"
#include "QelMixerBase.h"
#include "QelParameter.h"
#include "QelRenderBase.h"
#include "QelRenderEngine.h"
#include "QelValueBase.h"
#include "velmArcBall.h"
#include "velmScreenView.h"

TakeEvent::TakeEvent(int time, BYTE type) : m_iTime(time), m_byType(type) {
  if (HasBody(type)) m_pBody = std::make_unique<CMemFile>(1024);
}

TakeEvent::~TakeEvent() = default;

void TakeEvent::SerializeBody(CArchive& ar) {
  if (ar.IsStoring()) {
    const int length = m_pBody ? static_cast<int>(m_pBody->GetLength()) : 0;
    ar << length;
    if (length > 0) ar.Write(m_pBody->GetData(), static_cast<UINT>(length));
    return;
  }
  int length = 0;
  ar >> length;
  // Both length faults throw, so the caller's CException handler rejects the whole take.
  if (length < 0 || static_cast<ULONGLONG>(length) > ar.GetBytesLeft())
    throw CArchiveException(CArchiveException::endOfFile);
  // Loading always replaces the body with a fresh one.
  m_pBody = std::make_unique<CMemFile>(1024);
  if (length > 0) {
    std::vector<BYTE> bytes(static_cast<std::size_t>(length));
    if (ar.Read(bytes.data(), static_cast<UINT>(length)) != static_cast<UINT>(length))
      throw CArchiveException(CArchiveException::endOfFile);
    m_pBody->Write(bytes.data(), static_cast<UINT>(length));
  }
  // Rewound so the first play reads from the start.
  m_pBody->SeekToBegin();
}

void TakeEvent::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar << m_iTime << m_byType;
  } else {
    ar >> m_iTime >> m_byType;
  }
  // The end marker and unknown types carry only their stamp and type.
  switch (m_byType) {
    case kScene:
      if (ar.IsStoring()) ar << m_byIndex; else ar >> m_byIndex;
      break;
    case kEngine:
    case kArcBall:
      SerializeBody(ar);
      break;
    case kValue:
      if (ar.IsStoring()) ar << m_byMixer << m_strLayer << m_strGroup << m_byIndex;
      else ar >> m_byMixer >> m_strLayer >> m_strGroup >> m_byIndex;
      SerializeBody(ar);
      break;
    case kLayer:
      if (ar.IsStoring()) ar << m_byMixer << m_strLayer;
      else ar >> m_byMixer >> m_strLayer;
      SerializeBody(ar);
      break;
    default:
      break;
  }
}

void TakeEvent::Play() {
  CQelRenderEngine* engine = g_pScreenView ? g_pScreenView->GetEngine() : nullptr;
  if (m_byType == kScene) {
    if (g_pMainFrame) g_pMainFrame->RecallScene(m_byIndex, true);
    return;
  }
  if (!engine || !m_pBody) return;
  // Rewinding on every play lets a looping take replay the same body.
  m_pBody->SeekToBegin();
  CArchive ar(m_pBody.get(), CArchive::load);
  try {
    switch (m_byType) {
      case kEngine:
        engine->Serialize(0, ar);
        break;
      case kValue: {
        CQelALTShortCutBaseManager* layer = nullptr;
        // The mixer flag chooses whether the name is looked up among mixers or among renders.
        if (m_byMixer) layer = engine->QueryMixer(m_strLayer);
        else layer = engine->QueryRender(m_strLayer);
        CQelParameter* group = layer ? layer->QueryParameter(m_strGroup) : nullptr;
        CQelValueBase* value = group ? group->GetVariable(m_byIndex) : nullptr;
        if (!value) break;
        value->Serialize(0, ar);
        // A value on the public controller shows its loaded state at once.
        if (value->GetPublicIndex() != 255) {
          value->PropertyLerp(0, 1.0f);
          value->SetPublicIndex(255);
        }
        break;
      }
      case kLayer:
        if (m_byMixer) {
          if (CQelMixerBase* mixer = engine->QueryMixer(m_strLayer)) mixer->Serialize(0, ar);
        } else if (CQelRenderBase* render = engine->QueryRender(m_strLayer)) {
          render->Serialize(0, ar);
        }
        break;
      case kArcBall:
        // The arcball reads its state straight from the body, not through the archive.
        if (auto* arcBall = dynamic_cast<velmArcBall*>(engine->GetArcBall())) arcBall->LoadState(*m_pBody);
        break;
      default:
        break;
    }
  } catch (const CException&) {
    // A body that does not hold what its type says changes nothing more.
  }
}
