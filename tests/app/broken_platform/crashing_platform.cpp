// A platform plug-in that crashes as it is loaded, as Qt's X11 plug-in crashes where its server
// goes away while it sets its connection up (it reads a reply that never came). Its key begins
// with "xcb", so that the program takes it for the X11 plug-in.
#include <QObject>
#include <cstdlib>

namespace {

struct CrashOnLoad {
  CrashOnLoad() {
    // A null pointer that the compiler cannot see as one.
    volatile int* nowhere = reinterpret_cast<volatile int*>(std::getenv("VELMORA_NO_SUCH_VARIABLE_EVER"));
    *nowhere = 1;
  }
} crashOnLoad;

}  // namespace

class CrashingPlatform : public QObject {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QPA.QPlatformIntegrationFactoryInterface.5.3" FILE "crashing_platform.json")
};

#include "crashing_platform.moc"
