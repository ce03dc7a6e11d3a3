// The main frame's movie export.
#include "MainFrame.h"

// TODO(export): the command: dialog, writer, progress.
void CMainFrame::OnMovieExport() {}

HRESULT CMainFrame::BeginMovieExport(const char*) { return E_FAIL; }

void CMainFrame::WriteExportFrame(float) {}

void CMainFrame::EndMovieExport() { m_byTakeState = kTakeIdle; }
