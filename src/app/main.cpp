#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <csignal>
#include <cstdio>

#include "app/mainform.h"
#include "app/registrations.h"
#include "db/fbclient.h"
#include "ui/application.h"
#include "ui/dialogs.h"

namespace {

const char kNoGraphicalSession[] =
    "Программе нужен графический сеанс: запустите ее на рабочем столе (экран недоступен).\n";

// Without a display the toolkit ends the program with its own abort; the user gets one
// sentence instead. Only while the application object is made.
QtMessageHandler gDefaultMessages = nullptr;

void startupMessages(QtMsgType AType, const QMessageLogContext& AContext, const QString& AText) {
  if (AType == QtFatalMsg) {
    std::fputs(kNoGraphicalSession, stderr);
    std::fflush(stderr);
    _exit(1);
  }
  if (gDefaultMessages) gDefaultMessages(AType, AContext, AText);
}

bool noDisplay() {
  return qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
         qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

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
  if (noDisplay()) {
    std::fputs(kNoGraphicalSession, stderr);
    return 1;
  }
  gDefaultMessages = qInstallMessageHandler(startupMessages);
  TApplication app(argc, argv);
  qInstallMessageHandler(gDefaultMessages);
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
