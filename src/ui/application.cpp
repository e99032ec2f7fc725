#include "ui/application.h"

#include "db/tdb.h"

void HandleException(const std::exception_ptr& AError) {
  TDB::ErrorHook(AError);
}

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject* AReceiver, QEvent* AEvent) {
  try {
    return QApplication::notify(AReceiver, AEvent);
  } catch (...) {
    HandleException(std::current_exception());
    return false;
  }
}
