#include <unistd.h>

#include <cstdio>

#include "app/commandline.h"
#include "app/mainform.h"
#include "app/registrations.h"
#include "app/termsignals.h"
#include "db/errors.h"
#include "db/fbclient.h"
#include "db/paths.h"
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

}  // namespace

int main(int argc, char** argv) {
  // Our own options are read before the toolkit's, which needs a display even for "--help".
  QStringList args;
  for (int i = 0; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
  const TCommandLine options = ParseCommandLine(args);
  if (!options.Error.isEmpty()) {
    std::fprintf(stderr, "korvalen: %s\n", options.Error.toUtf8().constData());
    return 2;
  }
  if (options.Help) {
    std::fputs(CommandLineHelp().toUtf8().constData(), stdout);
    return 0;
  }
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
  // Before the first attachment: the Firebird client would otherwise take SIGTERM and SIGINT for
  // its own shutdown, which does not end the program.
  try {
    UseUserLockFolder();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  fb::InitClientSignals();
  RegisterWindowClasses();
  int result;
  {
    TMainForm form(options.Database);
    // A session logout or Ctrl+C closes the main window (logging out and disconnecting) and
    // quits.
    TTerminateSignals terminate([&form] { form.Terminate(); });
    form.show();
    result = app.exec();
  }
  SetUserInterface(nullptr);
  return result;
}
