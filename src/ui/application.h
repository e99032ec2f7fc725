#pragma once

#include <QApplication>
#include <QLocale>
#include <exception>
#include <utility>

// Shows an error through the error hook (the silent abort shows nothing).
void HandleException(const std::exception_ptr& AError);

// The application: every error that escapes an event handler ends in the error hook, and the
// program goes on with its event loop. It sets the program's look (style, font, icon) and
// locale.
class TApplication : public QApplication {
 public:
  TApplication(int& argc, char** argv);
  bool notify(QObject* AReceiver, QEvent* AEvent) override;
};

// The program's locale: Russian unless the setting Interface/Locale names another. Dates,
// numbers, the field-type conversions and the numeric key filter all follow it.
QLocale ProgramLocale();
// Makes ALocale the default of every conversion and widget created from now on.
void ApplyProgramLocale(const QLocale& ALocale = ProgramLocale());

// Installs Qt's own translations for ALocale into AApp, so that the standard menus (an edit's
// context menu) and dialogs speak the program's language.
void InstallQtTranslations(QCoreApplication* AApp, const QLocale& ALocale);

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
