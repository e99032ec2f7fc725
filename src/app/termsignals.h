#pragma once

#include <QObject>
#include <functional>
#include <memory>

class QSocketNotifier;

// SIGTERM, SIGHUP and SIGINT (the desktop session ending, Ctrl+C) reach the event loop as a
// call of AOnSignal. The handler only writes a byte to a pipe whose reading end the loop
// watches: nothing else is safe inside a signal handler. One instance at a time; the
// handlers it replaced return when it is destroyed.
class TTerminateSignals : public QObject {
 public:
  explicit TTerminateSignals(std::function<void()> AOnSignal, QObject* AParent = nullptr);
  ~TTerminateSignals() override;
  TTerminateSignals(const TTerminateSignals&) = delete;
  TTerminateSignals& operator=(const TTerminateSignals&) = delete;

 private:
  std::function<void()> FOnSignal;
  std::unique_ptr<QSocketNotifier> FNotifier;
};
