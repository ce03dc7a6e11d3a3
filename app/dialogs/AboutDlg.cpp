#include "AboutDlg.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <algorithm>
#include <cstdio>

#include "d3d8/d3d8.h"
#include "velmSettings.h"
#include "velmDialogLayout.h"
#include "velmFlashWidget.h"
#include "velmUIServices.h"

namespace {

constexpr int kMovieX = 8;
constexpr int kMovieY = 8;
constexpr int kMovieWidth = 320;
constexpr int kMovieHeight = 240;

// Without a device there is no figure to show.
HRESULT QueryDevice(bool, ULONGLONG*, ULONGLONG*) { return E_FAIL; }

// The program's mark: a white "V" on a blue square.
QPixmap ProgramIcon() {
  QPixmap icon(32, 32);
  icon.fill(QColor(24, 48, 120));
  QPainter painter(&icon);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(Qt::white, 4));
  painter.drawLine(7, 7, 16, 25);
  painter.drawLine(16, 25, 25, 7);
  return icon;
}

}  // namespace

CAboutDlg::CAboutDlg(QWidget* parent, VideoMemoryQuery query)
    : QDialog(parent), m_query(query ? std::move(query) : VideoMemoryQuery(QueryDevice)) {
  velmSetupDialog(this, "Velmoraのﾊﾞｰｼﾞｮﾝ情報", 193, 279);
  // The movie is placed in pixels; the box is at least wide enough for it.
  setFixedSize(std::max(width(), kMovieX * 2 + kMovieWidth), height());
  const int inner = velmPixelsToDialogUnits(width()) - 14;  // between the margins, in dialog units

  auto* frame = new QFrame(this);
  frame->setFrameShape(QFrame::Box);
  frame->setGeometry(kMovieX - 1, kMovieY - 1, kMovieWidth + 2, kMovieHeight + 2);
  m_pFlash = new velmFlashWidget(this);
  m_pFlash->setObjectName(QString::number(IDC_FLASH));
  m_pFlash->setGeometry(kMovieX, kMovieY, kMovieWidth, kMovieHeight);

  auto* icon = velmCreateControl<QLabel>(this, 0, 7, 172, 21, 20);
  icon->setPixmap(ProgramIcon());
  velmCreateLabel(this, "Velmora Version 1.0 10/28", 34, 172, inner - 81, 10);
  velmCreateLabel(this, "ライブ映像パフォーマンスのために", 34, 184, inner - 27, 10);
  QPushButton* ok = velmCreateButton(this, IDOK, "OK", 7 + inner - 50, 172, 50, 14);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);

  const char* names[2] = {"Video Memory(Local)", "Video Memory(Non Local)"};
  const int textIds[2] = {IDC_LOCAL_TEXT, IDC_NONLOCAL_TEXT};
  const int barIds[2] = {IDC_LOCAL_BAR, IDC_NONLOCAL_BAR};
  for (int i = 0; i < 2; ++i) {
    const int top = 206 + 34 * i;
    // The name and its figures share a line: a smaller face keeps them apart.
    QWidget* name = velmCreateLabel(this, names[i], 7, top, inner, 10);
    m_pText[i] = velmCreateControl<QLabel>(this, textIds[i], 7, top, inner, 10);
    QFont small = font();
    small.setPointSize(8);
    name->setFont(small);
    m_pText[i]->setFont(small);
    m_pText[i]->setAlignment(Qt::AlignRight | Qt::AlignTop);
    m_pBar[i] = velmCreateControl<QProgressBar>(this, barIds[i], 7, top + 12, inner, 10);
    m_pBar[i]->setTextVisible(false);
  }
  OnInitDialog();
}

CAboutDlg::~CAboutDlg() = default;

std::string CAboutDlg::FormatVideoMemory(ULONGLONG total, ULONGLONG free, int& usedPercent) {
  char text[64];
  std::snprintf(text, sizeof(text), "TOTAL %dMB   FREE %dMB", static_cast<int>(total >> 20),
                static_cast<int>(free >> 20));
  // In 64 bits, and nothing in use when the driver gives no total or more free than total.
  usedPercent = total > 0 && free < total ? static_cast<int>((total - free) * 100 / total) : 0;
  return text;
}

void CAboutDlg::OnInitDialog() {
  if (velmSettings* settings = velmGetSettings()) {
    const std::string movie = settings->GetProgramFolder().str() + "/System/stuffroll.swf";
    if (m_pFlash->LoadMovie(movie)) m_pFlash->Play();
  }
  for (int i = 0; i < 2; ++i) {
    m_pBar[i]->setRange(0, 100);
    m_pBar[i]->setValue(0);
    ULONGLONG total = 0, free = 0;
    if (FAILED(m_query(i == 0, &total, &free))) continue;
    int percent = 0;
    m_pText[i]->setText(QString::fromUtf8(FormatVideoMemory(total, free, percent).c_str()));
    m_pBar[i]->setValue(percent);
  }
}
