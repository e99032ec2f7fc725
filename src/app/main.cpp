#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <csignal>

#include "app/mainform.h"
#include "app/registrations.h"
#include "db/fbclient.h"
#include "ui/application.h"
#include "ui/dialogs.h"

namespace {

int gSignalPipe[2] = {-1, -1};

void onTerminate(int) {
  const char c = 1;
  [[maybe_unused]] const auto written = write(gSignalPipe[1], &c, 1);
}

// The Firebird client takes over SIGTERM and SIGINT for its own shutdown and does not end the
// program; a session logout or Ctrl+C must still close the main window and quit.
void catchTerminateSignals() {
  fb::InitClientSignals();
  if (pipe2(gSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  struct sigaction action = {};
  action.sa_handler = onTerminate;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaction(sig, &action, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  TApplication app(argc, argv);
  SetApplicationTitle(QStringLiteral("Платформа Korvalen"));
  TGuiUserInterface ui;
  SetUserInterface(&ui);
  catchTerminateSignals();
  RegisterWindowClasses();
  int result;
  {
    TMainForm form;
    QSocketNotifier terminate(gSignalPipe[0], QSocketNotifier::Read);
    QObject::connect(&terminate, &QSocketNotifier::activated, &form, [&] {
      char buf[16];
      while (read(gSignalPipe[0], buf, sizeof(buf)) > 0) {
      }
      form.close();  // logs out and disconnects
      app.quit();
    });
    form.show();
    result = app.exec();
  }
  SetUserInterface(nullptr);
  return result;
}
