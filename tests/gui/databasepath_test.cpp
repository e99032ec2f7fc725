// The database file the program opens: the option, the setting Connection/Database, the default.
#include <gtest/gtest.h>

#include <QSettings>

#include "app/commandline.h"
#include "db/paths.h"
#include "db/tdb.h"
#include "ui/settings.h"

namespace {

TEST(DatabasePath, TheOptionReplacesTheSettingWhichReplacesTheDefault) {
  ProgramSettings()->remove("Connection/Database");
  TDB db;
  const QString byDefault = DefaultDatabasePath(ProgramFolder());
  EXPECT_EQ(db.DatabaseName(), byDefault);
  // The test binaries live in a build folder, where a file can be made.
  EXPECT_EQ(byDefault, ProgramFolder() + "/base.fdb");

  ProgramSettings()->setValue("Connection/Database", "/srv/книги/base.fdb");
  EXPECT_EQ(db.DatabaseName(), "/srv/книги/base.fdb");

  struct Case {
    QStringList Args;
    bool Help;
    QString Database;
    QString Error;
  };
  const QString missing = "После --database укажите путь к файлу базы данных.";
  const Case cases[] = {
      {{"korvalen"}, false, "", ""},
      {{"korvalen", "--database", "/tmp/другая.fdb"}, false, "/tmp/другая.fdb", ""},
      {{"korvalen", "--database=/tmp/b.fdb", "-platform", "offscreen"}, false, "/tmp/b.fdb", ""},
      {{"korvalen", "--help"}, true, "", ""},
      {{"korvalen", "-h"}, true, "", ""},
      {{"korvalen", "--database"}, false, "", missing},
      {{"korvalen", "--database="}, false, "", missing},
  };
  for (const Case& c : cases) {
    const TCommandLine line = ParseCommandLine(c.Args);
    EXPECT_EQ(line.Help, c.Help) << c.Args.join(' ').toStdString();
    EXPECT_EQ(line.Database, c.Database) << c.Args.join(' ').toStdString();
    EXPECT_EQ(line.Error, c.Error) << c.Args.join(' ').toStdString();
  }
  // What the main window is given replaces the setting.
  db.SetDatabaseName(ParseCommandLine({"korvalen", "--database", "/tmp/другая.fdb"}).Database);
  EXPECT_EQ(db.DatabaseName(), "/tmp/другая.fdb");
  ProgramSettings()->remove("Connection/Database");

  EXPECT_TRUE(CommandLineHelp().contains("--database ПУТЬ"));
  EXPECT_TRUE(CommandLineHelp().contains(byDefault));
}

}  // namespace
