#include <gtest/gtest.h>
#include <QCoreApplication>
#include <cstring>

#include "support/testdb.h"

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--hold-database") == 0)
    return HoldDatabaseMain(argc, argv);
  if (argc == 3 && std::strcmp(argv[1], "--connect") == 0) return ConnectMain(argc, argv);
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
