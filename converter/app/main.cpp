// QmxConvert: turns DXF and X models into Qmx model files with an icon.
#include <QApplication>
#include <QTimer>

#include "QmxMainFrame.h"
#include "uiservices/QtUIServices.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // The kit's own file choosers speak the converter's language where Qt's Japanese texts are
  // installed; without them they stay English.
  CQtUIServices::InstallKitTranslation();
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
