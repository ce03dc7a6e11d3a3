// The converter's form: the preview, the scale sliders, the DXF options and the icon.
#pragma once

#include <QWidget>

#include "win/types.h"

class QCheckBox;
class QGroupBox;
class QPushButton;
class QSlider;
class CModelPreviewWnd;
class CIconSnapshotWnd;

class CQel3DModelConvertView : public QWidget {
  Q_OBJECT

 public:
  explicit CQel3DModelConvertView(QWidget* parent = nullptr);

  // Creates the Direct3D preview; false when that fails (the program then ends).
  bool OnInitialUpdate();

  bool OpenDXF(const char* pPath);
  bool OpenX(const char* pPath);
  bool OpenQmx(const char* pPath);
  bool SaveQmx(const char* pPath);
  void UpdateControls(bool imported);

  void OnHScroll();
  void OnIconGet();
  void OnBackface();
  // position(1001) / (position(1004) + 1) + 0.0001
  float Scale() const;

  CModelPreviewWnd* m_pPreview;
  CIconSnapshotWnd* m_pIconWnd;
  QSlider* m_pScale;      // 1001
  QSlider* m_pScaleBase;  // 1004
  QGroupBox* m_pDxfOptions;
  QCheckBox* m_pReverse;   // 1005
  QCheckBox* m_pBackface;  // 1006
  QPushButton* m_pIconGet;  // 1003
};
