#include "support/demodb.h"

#include <stdexcept>

#include "db/utils.h"

void DemoDbTest::LoginAs(const QString& ALogin) {
  if (!DB->Loaded()) DB->Load();
  // Thrown rather than asserted so that the failure stops the calling test too.
  if (!DB->Login(ALogin, TestPassword(ALogin)))
    throw std::runtime_error("the demo user " + ALogin.toStdString() + " cannot log in");
}
