#include "db/paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryFile>

#include "db/errors.h"

QString ProgramFolder() {
  // Also before the application object exists ("--help").
  return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
}

QString DefaultDatabasePath(const QString& AProgramFolder) {
  const QString name = QStringLiteral("base.fdb");
  // Making a file is the one true test: permission bits say nothing of a read-only mount, and
  // root passes every access() check.
  QTemporaryFile probe(QDir(AProgramFolder).filePath(QStringLiteral(".korvalen-probe-XXXXXX")));
  if (probe.open()) return QDir(AProgramFolder).filePath(name);
  const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  return QDir(data).filePath(QStringLiteral("Korvalen/") + name);
}

QString ConfiguredDatabasePath() {
  const QSettings settings(QStringLiteral("Korvalen"), QStringLiteral("Korvalen"));
  const QString path = settings.value(QStringLiteral("Connection/Database")).toString();
  return path.isEmpty() ? DefaultDatabasePath(ProgramFolder()) : path;
}

void UseUserLockFolder() {
  if (!qEnvironmentVariableIsEmpty("FIREBIRD_LOCK")) return;
  // Every attachment of one database file must go through one lock folder, or two engines
  // would write the file unaware of each other. A folder per user is safe only because the
  // database file is its owner's alone (korvalen-newdb makes it 0600, restores are made so
  // too): no other user's engine can open it, so no other lock folder ever sees it (root aside,
  // whom the engine's own lock on the file, taken in its exclusive mode, still refuses). The
  // engine's shared default, /tmp/firebird, is refused to ordinary users where Debian's
  // server package owns it.
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  const QString folder =
      !runtime.isEmpty() && QFileInfo(runtime).isDir()
          ? QDir(runtime).filePath(QStringLiteral("korvalen-firebird"))
          : QDir(QDir::tempPath()).filePath(QStringLiteral("korvalen-firebird-%1").arg(geteuid()));
  const QByteArray path = QFile::encodeName(folder);
  mkdir(path.constData(), 0700);
  // In a shared folder such as /tmp another user could have made the name first.
  struct stat info {};
  if (lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != geteuid() ||
      (info.st_mode & 077) != 0)
    throw Exception(QStringLiteral("Папку блокировок движка базы данных %1 нельзя использовать: "
                                   "она должна быть папкой пользователя, который запускает "
                                   "программу, закрытой для других. Удалите ее или укажите "
                                   "другую папку в переменной окружения FIREBIRD_LOCK.")
                        .arg(folder));
  qputenv("FIREBIRD_LOCK", path);
}
