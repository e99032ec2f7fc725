#pragma once

#include <QApplication>
#include <exception>
#include <utility>

// Shows an error through the error hook (the silent abort shows nothing).
void HandleException(const std::exception_ptr& AError);

// The application: every error that escapes an event handler ends in the error hook, and the
// program goes on with its event loop.
class TApplication : public QApplication {
 public:
  TApplication(int& argc, char** argv);
  bool notify(QObject* AReceiver, QEvent* AEvent) override;
};

// Qt's GUI libraries are built without exception support, so an error unwinding through
// their frames skips their clean-up. A handler connected to a signal therefore hands its
// errors to the hook at its own boundary; notify() only catches what still slips through.
template <class F>
auto Guarded(F AHandler) {
  return [AHandler = std::move(AHandler)]() mutable {
    try {
      AHandler();
    } catch (...) {
      HandleException(std::current_exception());
    }
  };
}
