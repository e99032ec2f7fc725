#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstring>

#include "support/testdb.h"

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--hold-database") == 0)
    return HoldDatabaseMain(argc, argv);
  if (argc == 3 && std::strcmp(argv[1], "--connect") == 0) return ConnectMain(argc, argv);
  // The engine's locks in a folder of the run: the shared default is closed to ordinary users
  // where Debian's server package owns it, and the program would pick a folder of its own.
  QTemporaryDir locks;
  if (!locks.isValid()) return 1;
  qputenv("FIREBIRD_LOCK", QFile::encodeName(locks.path()));
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
