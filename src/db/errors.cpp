/*
 * These are the error classes and their raising helpers. A raised ExceptionPos records the
 * exception currently being handled as its inner error, which builds a chain. ErrorText walks that
 * chain to produce one message, outermost error first.
 */
#include "db/errors.h"

#include "db/format.h"

// The UTF-8 copy is kept as a member so that what() returns a pointer that lives as long as the
// exception does.
Exception::Exception(QString AMessage) : FMessage(std::move(AMessage)), FUtf8(FMessage.toUtf8()) {}

ExceptionPos::ExceptionPos(const QString& AMsg, QObject* AParent)
    : Exception(AMsg), FParent(AParent) {}

ExceptionPos ExceptionPos::CreateFmt(const QString& AMsg, std::initializer_list<Variant> AArgs,
                                     QObject* AParent) {
  return ExceptionPos(Format(AMsg, AArgs), AParent);
}

void RaiseExceptionPos(const QString& AMsg, QObject* AParent) {
  ExceptionPos e(AMsg, AParent);
  // Called outside any handler, current_exception is null, so the new error has no inner one and
  // the chain ends with it.
  e.SetInner(std::current_exception());
  throw e;
}

void RaiseExceptionPosFmt(const QString& AFormat, std::initializer_list<Variant> AArgs,
                          QObject* AParent) {
  RaiseExceptionPos(Format(AFormat, AArgs), AParent);
}

void Abort() {
  throw EAbort();
}

QString ErrorText(const std::exception_ptr& AError) {
  return ErrorText(AError, {});
}

QString ErrorText(const std::exception_ptr& AError,
                  const std::function<QString(const Exception&)>& ALead) {
  QString text;
  std::exception_ptr current = AError;
  while (current) {
    std::exception_ptr next;
    QString msg;
    try {
      // Rethrowing is the only way to see the type inside an exception_ptr. Only Exception carries
      // an inner error, so a std::exception or an unknown error ends the walk.
      std::rethrow_exception(current);
    } catch (const Exception& e) {
      msg = e.Message();
      next = e.Inner();
      if (ALead) {
        const QString lead = ALead(e);
        // The lead goes only in front of its own error's message; inner errors get their own call
        // to ALead on later passes.
        if (!lead.isEmpty()) msg = lead + QStringLiteral("\r\n") + msg;
      }
    } catch (const std::exception& e) {
      msg = QString::fromUtf8(e.what());
    } catch (...) {
      msg = QStringLiteral("Unknown error");
    }
    // Messages are separated by CR LF. Example: an outer "Save failed" over an inner "Lock
    // conflict" yields "Save failed\r\nLock conflict".
    if (!text.isEmpty()) text += QStringLiteral("\r\n");
    text += msg;
    current = next;
  }
  return text;
}
