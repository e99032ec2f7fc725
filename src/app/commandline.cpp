/*
 * Turns the program's arguments into a TCommandLine and builds the help text. The loop skips
 * AArgs[0] and ignores unknown arguments. When --database appears twice, the later path wins.
 */
#include "app/commandline.h"

#include "db/paths.h"

TCommandLine ParseCommandLine(const QStringList& AArgs) {
  TCommandLine result;
  for (int i = 1; i < AArgs.size(); ++i) {
    const QString& arg = AArgs[i];
    if (arg == QLatin1String("-h") || arg == QLatin1String("--help")) {
      result.Help = true;
    } else if (arg == QLatin1String("--database")) {
      // A missing or empty value after a separate --database stops parsing at once; the "=" form
      // with an empty value sets the same error but parsing goes on.
      if (i + 1 >= AArgs.size() || AArgs[i + 1].isEmpty()) {
        result.Error = QStringLiteral("После --database укажите путь к файлу базы данных.");
        return result;
      }
      result.Database = AArgs[++i];
    } else if (arg.startsWith(QLatin1String("--database="))) {
      // 11 is the length of "--database=".
      result.Database = arg.mid(11);
      if (result.Database.isEmpty())
        result.Error = QStringLiteral("После --database укажите путь к файлу базы данных.");
    }
  }
  return result;
}

QString CommandLineHelp() {
  // %1 is filled with the default database path under the program folder.
  return QStringLiteral(
             "Использование: korvalen [--database ПУТЬ]\n"
             "Платформа Korvalen: базы данных небольшого предприятия без программирования.\n"
             "\n"
             "  --database ПУТЬ  файл базы данных; без параметра — настройка Connection/Database,\n"
             "                   а без нее %1\n"
             "  -h, --help       эта справка\n"
             "\n"
             "Новую базу данных создает программа korvalen-newdb ПУТЬ.\n"
             "Программа распространяется на условиях GNU GPL версии 3 или более поздней.\n")
      .arg(DefaultDatabasePath(ProgramFolder()));
}
