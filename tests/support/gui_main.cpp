#include <gtest/gtest.h>
#include <cstring>

#include "support/testdb.h"
#include "ui/application.h"
#include "ui/dialogs.h"

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--hold-database") == 0)
    return HoldDatabaseMain(argc, argv);
  TApplication app(argc, argv);
  // Tests close main windows one after another; none of them ends the run.
  app.setQuitOnLastWindowClosed(false);
  SetApplicationTitle(QStringLiteral("Платформа Korvalen"));
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
