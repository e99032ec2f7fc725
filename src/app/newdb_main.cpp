// korvalen-newdb <path>: creates a new database from the initial-database definition.
#include <termios.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QTextStream>
#include <cstdio>

#include "db/errors.h"
#include "db/newdb.h"
#include "db/paths.h"

namespace {

QString readHidden(const QString& APrompt) {
  QTextStream err(stderr);
  err << APrompt;
  err.flush();
  termios old{};
  const bool tty = tcgetattr(STDIN_FILENO, &old) == 0;
  if (tty) {
    termios noEcho = old;
    noEcho.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(STDIN_FILENO, TCSANOW, &noEcho);
  }
  QTextStream in(stdin);
  const QString line = in.readLine();
  if (tty) tcsetattr(STDIN_FILENO, TCSANOW, &old);
  err << "\n";
  return line;
}

const QString kAdminVariable = QStringLiteral("KORVALEN_ADMIN_PASSWORD");
const QString kUserVariablePrefix = QStringLiteral("KORVALEN_PASSWORD_");

// An empty password would let anybody in.
[[noreturn]] void refuseEmpty(const QString& AVariable) {
  throw Exception(
      QStringLiteral("Пустой пароль в переменной окружения %1 не принимается: задайте пароль.")
          .arg(AVariable));
}

// Refused before the database is made rather than after.
void checkPasswordVariables() {
  const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const QString& name : env.keys())
    if ((name == kAdminVariable || name.startsWith(kUserVariablePrefix)) &&
        env.value(name).isEmpty())
      refuseEmpty(name);
}

// The first user's password comes from KORVALEN_ADMIN_PASSWORD, other users' from
// KORVALEN_PASSWORD_<LOGIN>; without them it is asked on the terminal.
QString passwordFor(const QString& ALogin) {
  const QString name =
      ALogin == QLatin1String("zuvard") ? kAdminVariable : kUserVariablePrefix + ALogin.toUpper();
  const QByteArray var = name.toLatin1();
  if (qEnvironmentVariableIsSet(var.constData())) {
    const QString value = qEnvironmentVariable(var.constData());
    if (value.isEmpty()) refuseEmpty(name);
    return value;
  }
  if (!isatty(STDIN_FILENO))
    throw Exception(
        QStringLiteral("Не задан пароль пользователя %1: задайте переменную окружения %2.")
            .arg(ALogin, QString::fromLatin1(var)));
  for (;;) {
    const QString first = readHidden(QStringLiteral("Пароль пользователя %1: ").arg(ALogin));
    if (first.isEmpty()) {
      QTextStream(stderr) << "Пароль не может быть пустым.\n";
      continue;
    }
    const QString second = readHidden(QStringLiteral("Повторите пароль: "));
    if (first == second) return first;
    QTextStream(stderr) << "Пароли не совпадают.\n";
  }
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() != 2) {
    QTextStream(stderr) << "Использование: korvalen-newdb <путь к файлу базы>\n";
    return 2;
  }
  try {
    checkPasswordVariables();
    // The program opens the file through the same lock folder.
    UseUserLockFolder();
    // The user's data folder of an installed program may not exist yet.
    QDir().mkpath(QFileInfo(args[1]).absolutePath());
    CreateInitialDatabase(args[1], passwordFor);
  } catch (const std::exception& e) {
    QTextStream(stderr) << QString::fromUtf8(e.what()) << "\n";
    return 1;
  }
  QTextStream(stdout) << "База данных создана: " << args[1] << "\n";
  return 0;
}
