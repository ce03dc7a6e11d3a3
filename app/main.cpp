// The program: one application object whose start-up runs the whole show.
#include <QApplication>

#include "velmApp.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  CvelmApp app;
  app.InitInstance();
  return app.ExitInstance();
}
