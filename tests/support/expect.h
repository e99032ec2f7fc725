#pragma once

#include <QString>
#include <functional>

#include "db/errors.h"
#include "db/uihooks.h"

// The message of the system error AFunc raises, or "<no error>".
inline QString ErrorOf(const std::function<void()>& AFunc) {
  try {
    AFunc();
  } catch (const Exception& e) {
    return e.Message();
  }
  return QStringLiteral("<no error>");
}

// The same with the messages of its inner errors, as the error box shows them.
inline QString ErrorTextOf(const std::function<void()>& AFunc) {
  try {
    AFunc();
  } catch (const Exception&) {
    return ErrorText(std::current_exception());
  }
  return QStringLiteral("<no error>");
}

// Developer mode for one scope.
class DevModeScope {
 public:
  explicit DevModeScope(bool AOn) : FOld(DevMode) { DevMode = AOn; }
  ~DevModeScope() { DevMode = FOld; }
  DevModeScope(const DevModeScope&) = delete;
  DevModeScope& operator=(const DevModeScope&) = delete;

 private:
  bool FOld;
};
