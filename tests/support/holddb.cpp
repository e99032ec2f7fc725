/*
 * Lets a test keep a database attached from another process, or try a connection there, by
 * rerunning the test executable with a mode argument. HeldDatabase starts the holder, waits for
 * its "attached" line and, on destruction, closes the holder's input so the holder detaches and
 * exits; a holder still running after ten seconds is killed. ConnectInOtherProcess runs the
 * connect mode with the given environment and returns what it prints, trimmed: "connected" or the
 * error text.
 */
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QProcess>
#include <QTextStream>
#include <cstdio>
#include <stdexcept>

#include "db/errors.h"
#include "db/fbclient.h"
#include "db/tdb.h"
#include "support/testdb.h"

struct HeldDatabase::Impl {
  QProcess Process;
};

HeldDatabase::HeldDatabase(const QString& APath) : FImpl(std::make_unique<Impl>()) {
  FImpl->Process.start(QCoreApplication::applicationFilePath(),
                       {QStringLiteral("--hold-database"), APath});
  if (!FImpl->Process.waitForStarted(10000)) throw std::runtime_error("holder did not start");
  if (!FImpl->Process.waitForReadyRead(20000) || !FImpl->Process.readLine().startsWith("attached"))
    throw std::runtime_error("holder did not attach");
}

HeldDatabase::~HeldDatabase() {
  FImpl->Process.closeWriteChannel();
  if (!FImpl->Process.waitForFinished(10000)) FImpl->Process.kill();
}

// Expects argv[2] to be the database path.
int HoldDatabaseMain(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  fb::Attachment att;
  att.Attach(QString::fromLocal8Bit(argv[2]), ConnectionParams());
  std::printf("attached\n");
  std::fflush(stdout);
  // Hold the attachment until the test closes our input.
  char buf[64];
  // fread returns 0 only at end of input or on error, so the loop ends when the parent closes the
  // channel.
  while (std::fread(buf, 1, sizeof(buf), stdin) > 0) {
  }
  att.Detach();
  return 0;
}

QString ConnectInOtherProcess(const QString& APath, const QStringList& AEnvironment) {
  QProcess process;
  process.setEnvironment(AEnvironment);
  process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--connect"), APath});
  if (!process.waitForFinished(60000)) {
    process.kill();
    throw std::runtime_error("the connecting process did not finish");
  }
  return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

namespace {

// Root passes every permission check of the file system; the process gives that power up to
// meet the checks an ordinary user meets.
void dropPermissionOverride() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2] = {};
  // Capabilities come as two 32-bit words, and capability n is bit n % 32 of word n / 32. If
  // reading them fails, nothing is changed.
  if (syscall(SYS_capget, &header, data) != 0) return;
  for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH})
    data[cap / 32].effective &= ~(1u << (cap % 32));
  syscall(SYS_capset, &header, data);
}

}  // namespace

int ConnectMain(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  dropPermissionOverride();
  TDB db;
  db.SetDatabaseName(QString::fromLocal8Bit(argv[2]));
  QString result = QStringLiteral("connected");
  try {
    db.Connect();
    db.Load();
  } catch (...) {
    result = ErrorText(std::current_exception());
  }
  std::printf("%s\n", result.toUtf8().constData());
  // The exit code is 0 whether or not the connection succeeded; the outcome is only in the printed
  // line.
  return 0;
}
