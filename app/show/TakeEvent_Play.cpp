// Playing an event into the output; the record itself is in TakeEvent.cpp and needs no window.
#include "MainFrame.h"
#include "QelMixerBase.h"
#include "QelParameter.h"
#include "QelRenderBase.h"
#include "QelRenderEngine.h"
#include "QelValueBase.h"
#include "TakeEvent.h"
#include "velmArcBall.h"
#include "velmScreenView.h"

void TakeEvent::Play() {
  CQelRenderEngine* engine = g_pScreenView ? g_pScreenView->GetEngine() : nullptr;
  if (m_byType == kScene) {
    if (g_pMainFrame) g_pMainFrame->RecallScene(m_byIndex, true);
    return;
  }
  if (!engine || !m_pBody) return;
  m_pBody->SeekToBegin();
  CArchive ar(m_pBody.get(), CArchive::load);
  try {
    switch (m_byType) {
      case kEngine:
        engine->Serialize(0, ar);
        break;
      case kValue: {
        CQelALTShortCutBaseManager* layer = nullptr;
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
        if (auto* arcBall = dynamic_cast<velmArcBall*>(engine->GetArcBall())) arcBall->LoadState(*m_pBody);
        break;
      default:
        break;
    }
  } catch (const CException&) {
    // A body that does not hold what its type says changes nothing more.
  }
}
