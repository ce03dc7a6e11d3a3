// QmxConvert: turns DXF and X models into Qmx model files with an icon.
#include <QApplication>
#include <QTimer>

#include "MainFrame.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  CMainFrame frame;
  // Without a Direct3D preview there is nothing to do: the program ends without a message.
  if (!frame.Create()) return 0;
  frame.show();
  // The idle loop: a zero timer fires whenever the event queue is empty.
  QTimer idle;
  QObject::connect(&idle, &QTimer::timeout, &frame, [&frame] { frame.OnIdle(); });
  idle.start(0);
  return app.exec();
}
