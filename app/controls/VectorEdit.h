// Three numeric fields with spin arrows for an x, y, z vector, on a skin background. A change
// is notified only when the fields no longer hold the vector last set.
#pragma once

#include <QRect>
#include <QWidget>
#include <array>

class QDoubleSpinBox;

class CVectorEdit : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kFirstEditId = 1000;
  static constexpr int kFirstSpinId = 1003;
  static constexpr int kEnChange = 0x0300;
  static constexpr double kStep = 0.01;
  static constexpr double kMin = -100.0;
  static constexpr double kMax = 100.0;

  explicit CVectorEdit(QWidget* parent = nullptr);

  bool Create(const QRect& rect, int id);
  void SetValue(float x, float y, float z);
  float GetX() const { return Read(0); }
  float GetY() const { return Read(1); }
  float GetZ() const { return Read(2); }
  float Read(int component) const;
  QDoubleSpinBox* GetEdit(int component) const { return m_edits[static_cast<std::size_t>(component)]; }
  int GetDlgCtrlID() const { return m_id; }

 signals:
  // The edit-change notification: (own id, EN_CHANGE).
  void Command(int id, int code);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void OnEditChanged();
  void Layout();

  int m_id = 0;
  std::array<QDoubleSpinBox*, 3> m_edits{};
  std::array<float, 3> m_last{};
  bool m_bCreated = false;
};
