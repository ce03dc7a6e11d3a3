/*
 * Builds the converter's fixed-size form: the preview on top, two sliders whose ratio sets the
 * model scale, the DXF option boxes, and the icon snapshot with its capture button. It passes file
 * opening and saving through to the preview, and every open clears the icon first. A slider change
 * recomputes Scale() and hands it to the preview. The backface box and the icon button only set
 * flags on the preview. The icon window is handed to the preview so the preview can reach it.
 */
#include "Qel3DModelConvertView.h"

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include "IconSnapshotWnd.h"
#include "ModelPreviewWnd.h"

namespace {

// Dialog units of the form's 9-point font: 1.5 pixels each way.
int Du(int units) { return units * 3 / 2; }

// QSlider keeps the value inside the range, so a position beyond maximum would be clamped.
QSlider* MakeSlider(int maximum, int position, QWidget* parent) {
  auto* slider = new QSlider(Qt::Horizontal, parent);
  slider->setRange(0, maximum);
  slider->setValue(position);
  return slider;
}

}  // namespace

CQel3DModelConvertView::CQel3DModelConvertView(QWidget* parent) : QWidget(parent) {
  // Du(184) x Du(270) is 276 x 405 pixels; the preview and the controls below must fit in that.
  setFixedSize(Du(184), Du(270));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 4);

  m_pPreview = new CModelPreviewWnd(this);
  // The preview is fixed at 276 x 237 pixels before OnInitialUpdate, because the windowed device
  // is created for the widget's size at that time.
  m_pPreview->setFixedSize(Du(184), Du(158));
  layout->addWidget(m_pPreview);

  // The preview runs edge to edge; the controls below keep off the window's edges.
  constexpr int kSide = 6;
  auto* scaleRow = new QHBoxLayout;
  scaleRow->setContentsMargins(kSide, 0, kSide, 0);
  scaleRow->addWidget(new QLabel("ｽｹｰﾙ", this));
  // Starts at 0, so the initial scale is 0 / 1001 + 0.0001 = 0.0001.
  m_pScale = MakeSlider(100, 0, this);
  m_pScale->setObjectName("1001");
  scaleRow->addWidget(m_pScale);
  layout->addLayout(scaleRow);
  auto* baseRow = new QHBoxLayout;
  baseRow->setContentsMargins(kSide, 0, kSide, 0);
  baseRow->addWidget(new QLabel("ｽｹｰﾙ基準", this));
  // The base runs 0 to 10000; the +1 in Scale() keeps a base of 0 from dividing by zero.
  m_pScaleBase = MakeSlider(10000, 1000, this);
  m_pScaleBase->setObjectName("1004");
  baseRow->addWidget(m_pScaleBase);
  layout->addLayout(baseRow);

  auto* bottom = new QHBoxLayout;
  bottom->setContentsMargins(kSide, 0, kSide, 0);
  m_pDxfOptions = new QGroupBox("DXFｵﾌﾟｼｮﾝ", this);
  auto* options = new QVBoxLayout(m_pDxfOptions);
  m_pReverse = new QCheckBox("ﾘﾊﾞｰｽ", m_pDxfOptions);
  m_pBackface = new QCheckBox("裏面除去", m_pDxfOptions);
  // Set before the signals are connected, so no OnBackface call happens here; it matches the
  // preview's own default of true.
  m_pBackface->setChecked(true);
  options->addWidget(m_pReverse);
  options->addWidget(m_pBackface);
  bottom->addWidget(m_pDxfOptions);

  auto* iconFrame = new QGroupBox("ｱｲｺﾝ", this);
  auto* iconLayout = new QVBoxLayout(iconFrame);
  m_pIconWnd = new CIconSnapshotWnd(m_pPreview, iconFrame);
  iconLayout->addWidget(m_pIconWnd, 0, Qt::AlignCenter);
  bottom->addWidget(iconFrame);
  m_pIconGet = new QPushButton("ｱｲｺﾝGET", this);
  bottom->addWidget(m_pIconGet);
  layout->addLayout(bottom);
  // The preview gets the icon window only after both exist.
  m_pPreview->m_pIconWnd = m_pIconWnd;

  // The connections come after the initial values are set, so building the form sends no scale to
  // the preview.
  connect(m_pScale, &QSlider::valueChanged, this, [this] { OnHScroll(); });
  connect(m_pScaleBase, &QSlider::valueChanged, this, [this] { OnHScroll(); });
  connect(m_pBackface, &QCheckBox::toggled, this, [this] { OnBackface(); });
  connect(m_pIconGet, &QPushButton::clicked, this, [this] { OnIconGet(); });
}

// Must run after the constructor has fixed the preview's size.
bool CQel3DModelConvertView::OnInitialUpdate() { return SUCCEEDED(m_pPreview->Create3DEnvironment()); }

bool CQel3DModelConvertView::OpenDXF(const char* pPath) {
  m_pPreview->ClearIcon();
  return SUCCEEDED(m_pPreview->OpenDXF(pPath));
}

bool CQel3DModelConvertView::OpenX(const char* pPath) {
  m_pPreview->ClearIcon();
  return SUCCEEDED(m_pPreview->OpenX(pPath));
}

bool CQel3DModelConvertView::OpenQmx(const char* pPath) {
  m_pPreview->ClearIcon();
  return SUCCEEDED(m_pPreview->OpenQmx(pPath));
}

bool CQel3DModelConvertView::SaveQmx(const char* pPath) { return SUCCEEDED(m_pPreview->Save(pPath)); }

// Re-sends the current slider scale so a newly opened model uses it; the DXF options are enabled
// only for imported DXF or X models.
void CQel3DModelConvertView::UpdateControls(bool imported) {
  OnHScroll();
  m_pReverse->setEnabled(imported);
  m_pBackface->setEnabled(imported);
}

float CQel3DModelConvertView::Scale() const {
  // For example, 500 over a base of 1000 gives 500 / 1001 + 0.0001 ≈ 0.4996; the added 0.0001
  // keeps the scale above zero when the first slider is at 0.
  return static_cast<float>(m_pScale->value()) / static_cast<float>(m_pScaleBase->value() + 1) + 0.0001f;
}

void CQel3DModelConvertView::OnHScroll() { m_pPreview->SetScale(Scale()); }

// This only raises the flag; no capture happens in this call.
void CQel3DModelConvertView::OnIconGet() { m_pPreview->m_bCapture = true; }

void CQel3DModelConvertView::OnBackface() { m_pPreview->m_bBackface = m_pBackface->isChecked(); }
