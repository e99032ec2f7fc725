#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <exception>
#include <functional>
#include <initializer_list>

#include "db/variant.h"

// Base of the system's errors: a message and, when raised while another error was being
// handled, that error as the inner one.
class Exception : public std::exception {
 public:
  explicit Exception(QString AMessage);
  const QString& Message() const { return FMessage; }
  const char* what() const noexcept override { return FUtf8.constData(); }
  const std::exception_ptr& Inner() const { return FInner; }
  void SetInner(std::exception_ptr AInner) { FInner = std::move(AInner); }

 private:
  QString FMessage;
  QByteArray FUtf8;
  std::exception_ptr FInner;
};

// Conversion errors of variant values ("Variant is null", ...).
class EVariantError : public Exception {
 public:
  using Exception::Exception;
};

// The silent abort: cancels the operation under way and shows nothing.
class EAbort : public Exception {
 public:
  EAbort() : Exception(QStringLiteral("Operation aborted")) {}
};

// The system's error: a message and the control next to which it is shown.
class ExceptionPos : public Exception {
 public:
  ExceptionPos(const QString& AMsg, QObject* AParent);
  static ExceptionPos CreateFmt(const QString& AMsg, std::initializer_list<Variant> AArgs,
                                QObject* AParent);
  QObject* Parent() const { return FParent.data(); }
  // The card points a failed field check at the field's control.
  void SetParent(QObject* AParent) { FParent = AParent; }

 private:
  QPointer<QObject> FParent;
};

// Raise a new ExceptionPos; inside a handler the error being handled becomes its inner error.
[[noreturn]] void RaiseExceptionPos(const QString& AMsg, QObject* AParent = nullptr);
[[noreturn]] void RaiseExceptionPosFmt(const QString& AFormat, std::initializer_list<Variant> AArgs,
                                       QObject* AParent = nullptr);
[[noreturn]] void Abort();

// Message of an error followed by its inner errors' messages, each on a new line (CR LF).
QString ErrorText(const std::exception_ptr& AError);
// The same, with ALead's sentence (when it gives one) put before the message of an error it
// knows how to tell in the user's words; the error's own message stays as the detail.
QString ErrorText(const std::exception_ptr& AError,
                  const std::function<QString(const Exception&)>& ALead);
