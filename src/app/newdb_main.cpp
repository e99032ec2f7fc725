// korvalen-newdb <path>: creates a new database from the initial-database definition.
#include <termios.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>

#include "db/errors.h"
#include "db/newdb.h"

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

// The first user's password comes from KORVALEN_ADMIN_PASSWORD, other users' from
// KORVALEN_PASSWORD_<LOGIN>; without them it is asked on the terminal.
QString passwordFor(const QString& ALogin) {
  const QByteArray var = ALogin == QLatin1String("zuvard")
                             ? QByteArray("KORVALEN_ADMIN_PASSWORD")
                             : "KORVALEN_PASSWORD_" + ALogin.toUpper().toLatin1();
  if (qEnvironmentVariableIsSet(var.constData())) return qEnvironmentVariable(var.constData());
  if (!isatty(STDIN_FILENO))
    throw Exception(
        QStringLiteral("Не задан пароль пользователя %1: задайте переменную окружения %2.")
            .arg(ALogin, QString::fromLatin1(var)));
  for (;;) {
    const QString first = readHidden(QStringLiteral("Пароль пользователя %1: ").arg(ALogin));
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
    CreateInitialDatabase(args[1], passwordFor);
  } catch (const std::exception& e) {
    QTextStream(stderr) << QString::fromUtf8(e.what()) << "\n";
    return 1;
  }
  QTextStream(stdout) << "База данных создана: " << args[1] << "\n";
  return 0;
}
