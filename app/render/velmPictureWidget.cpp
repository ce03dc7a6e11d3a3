/*
 * Shows the newest picture handed to it, stretched over the whole widget, or black until one
 * arrives. Qt's resize, window-state and mouse events are turned into Win32-style messages
 * (WM_SIZE, button messages with MK_ flags and packed coordinates) and passed to the installed
 * message handler; with none set they are dropped and give 0. A close from outside becomes a call
 * to the close-request handler when one is set. Custom events go to velmUiCall::Run first, and
 * only those it does not take reach QWidget.
 */
#include "velmPictureWidget.h"

#include "velmUiCall.h"

#include <QCloseEvent>
#include <QMouseEvent>
#include <QPainter>

#include "win/winuser.h"

namespace {

#define SIZE_RESTORED 0
#define SIZE_MINIMIZED 1

// x goes into the low word and y into the high word, each cut to 16 bits: (-1, 5) becomes
// 0x0005FFFF.
LPARAM PointParam(const QPoint& p) {
  return static_cast<LPARAM>(MAKELONG(static_cast<WORD>(p.x()), static_cast<WORD>(p.y())));
}

}  // namespace

velmPictureWidget::velmPictureWidget(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags) {
  // paintEvent covers every pixel, either by the fill or by the stretched image, so Qt need not
  // clear the background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // WM_MOUSEMOVE is sent even when no button is held.
  setMouseTracking(true);
}

void velmPictureWidget::SetPicture(const QImage& picture, unsigned frame) {
  m_picture = picture;
  ++m_iPictureCount;
  m_uPictureFrame = frame;
  // The watcher sees each picture, while update() may merge several pictures into one paint.
  if (m_watcher) m_watcher(picture, frame);
  update();
}

void velmPictureWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (m_picture.isNull())
    painter.fillRect(rect(), Qt::black);
  else
    painter.drawImage(rect(), m_picture);
}

LRESULT velmPictureWidget::Send(UINT message, WPARAM wParam, LPARAM lParam) {
  return m_handler ? m_handler(message, wParam, lParam) : 0;
}

WPARAM velmPictureWidget::MouseKeys(const QMouseEvent* event) {
  WPARAM keys = 0;
  if (event->buttons() & Qt::LeftButton) keys |= MK_LBUTTON;
  if (event->buttons() & Qt::RightButton) keys |= MK_RBUTTON;
  if (event->buttons() & Qt::MiddleButton) keys |= MK_MBUTTON;
  if (event->modifiers() & Qt::ShiftModifier) keys |= MK_SHIFT;
  if (event->modifiers() & Qt::ControlModifier) keys |= MK_CONTROL;
  return keys;
}

void velmPictureWidget::resizeEvent(QResizeEvent*) {
  Send(WM_SIZE, isMinimized() ? SIZE_MINIMIZED : SIZE_RESTORED,
       static_cast<LPARAM>(MAKELONG(static_cast<WORD>(width()), static_cast<WORD>(height()))));
}

void velmPictureWidget::changeEvent(QEvent* event) {
  // A minimize can change the state without a resize, so the handler learns of it here.
  if (event->type() == QEvent::WindowStateChange)
    Send(WM_SIZE, isMinimized() ? SIZE_MINIMIZED : SIZE_RESTORED,
         static_cast<LPARAM>(MAKELONG(static_cast<WORD>(width()), static_cast<WORD>(height()))));
  QWidget::changeEvent(event);
}

void velmPictureWidget::mouseMoveEvent(QMouseEvent* event) {
  Send(WM_MOUSEMOVE, MouseKeys(event), PointParam(event->position().toPoint()));
}

void velmPictureWidget::mousePressEvent(QMouseEvent* event) {
  // Any button that is not the right or middle one is reported as the left.
  const UINT message = event->button() == Qt::RightButton    ? WM_RBUTTONDOWN
                       : event->button() == Qt::MiddleButton ? WM_MBUTTONDOWN
                                                             : WM_LBUTTONDOWN;
  Send(message, MouseKeys(event), PointParam(event->position().toPoint()));
}

void velmPictureWidget::mouseReleaseEvent(QMouseEvent* event) {
  const UINT message = event->button() == Qt::RightButton    ? WM_RBUTTONUP
                       : event->button() == Qt::MiddleButton ? WM_MBUTTONUP
                                                             : WM_LBUTTONUP;
  Send(message, MouseKeys(event), PointParam(event->position().toPoint()));
}

void velmPictureWidget::closeEvent(QCloseEvent* event) {
  // Closing from outside (the window manager) goes through the owner, which runs the
  // program's own close sequence.
  if (m_closeRequest) {
    // The window stays open; the owner's close sequence decides.
    event->ignore();
    m_closeRequest();
  } else {
    QWidget::closeEvent(event);
  }
}

void velmPictureWidget::customEvent(QEvent* event) {
  if (!velmUiCall::Run(event)) QWidget::customEvent(event);
}
