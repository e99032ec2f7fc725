#include "app/mainform.h"
#include "ui/application.h"
#include "ui/dialogs.h"

int main(int argc, char** argv) {
  TApplication app(argc, argv);
  SetApplicationTitle(QStringLiteral("Платформа Korvalen"));
  TGuiUserInterface ui;
  SetUserInterface(&ui);
  int result;
  {
    TMainForm form;
    form.show();
    result = app.exec();
  }
  SetUserInterface(nullptr);
  return result;
}
