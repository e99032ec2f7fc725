/*
 * Delivers SIGTERM, SIGINT and SIGHUP to a callback on the Qt event loop: the handler writes a
 * byte to a non-blocking pipe, and a notifier on its read end drains it and runs the callback. The
 * pipe and the saved handlers are file-level globals.
 */
#include "app/termsignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <iterator>

#include "ui/application.h"

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
int gSignalPipe[2] = {-1, -1};
struct sigaction gPrevious[std::size(kSignals)];

void onTerminate(int) {
  // The interrupted code may be about to read errno.
  const int saved = errno;
  const char c = 1;
  // The pipe is non-blocking, so if it is full the byte is dropped instead of stalling the
  // handler.
  [[maybe_unused]] const auto written = write(gSignalPipe[1], &c, 1);
  errno = saved;
}

}  // namespace

TTerminateSignals::TTerminateSignals(std::function<void()> AOnSignal, QObject* AParent)
    : QObject(AParent), FOnSignal(std::move(AOnSignal)) {
  if (pipe2(gSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  FNotifier = std::make_unique<QSocketNotifier>(gSignalPipe[0], QSocketNotifier::Read);
  connect(FNotifier.get(), &QSocketNotifier::activated, this, [this] {
    char buf[16];
    // Drain every pending byte so that several signals lead to one callback.
    while (read(gSignalPipe[0], buf, sizeof(buf)) > 0) {
    }
    Guarded([this] { FOnSignal(); })();
  });
  struct sigaction action = {};
  action.sa_handler = onTerminate;
  sigemptyset(&action.sa_mask);
  // Interrupted system calls resume instead of failing with EINTR.
  action.sa_flags = SA_RESTART;
  for (size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &action, &gPrevious[i]);
}

TTerminateSignals::~TTerminateSignals() {
  // If pipe2 failed, no handlers were installed.
  if (!FNotifier) return;
  // Restore the handlers before closing the pipe, so a late signal never writes to a closed
  // descriptor.
  for (size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &gPrevious[i], nullptr);
  FNotifier.reset();
  close(gSignalPipe[0]);
  close(gSignalPipe[1]);
  gSignalPipe[0] = gSignalPipe[1] = -1;
}
