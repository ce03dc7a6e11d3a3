// A platform plug-in that Qt finds (its keys are in its metadata, read without loading it) and
// cannot load: it needs a library the loader does not find, as an installed X11 plug-in that
// misses one of its libraries.
#include <QObject>

int velmAbsentDependency();

class BrokenPlatform : public QObject {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QPA.QPlatformIntegrationFactoryInterface.5.3" FILE "broken_platform.json")
};

// Keeps the library among the plug-in's needs.
int velmBrokenPlatformNeed() { return velmAbsentDependency(); }

#include "broken_platform.moc"
