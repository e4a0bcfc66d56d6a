// The program: the window MovePlate on the desktop, running until it is closed.
#include "facsSteer.h"
#include "qt_application.h"
#include "qt_form.h"

int main(int argc, char* argv[]) {
  platform::qt::TQtApplication application(argc, argv);
  TMovePlate movePlate;
  platform::qt::TQtForm window(movePlate);
  window.AddTimer(movePlate.Timer1);
  window.Show();
  return application.Run();
}
