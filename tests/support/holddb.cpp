#include <QCoreApplication>
#include <QProcess>
#include <QTextStream>
#include <cstdio>
#include <stdexcept>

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

int HoldDatabaseMain(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  fb::Attachment att;
  att.Attach(QString::fromLocal8Bit(argv[2]), ConnectionParams());
  std::printf("attached\n");
  std::fflush(stdout);
  // Hold the attachment until the test closes our input.
  char buf[64];
  while (std::fread(buf, 1, sizeof(buf), stdin) > 0) {
  }
  att.Detach();
  return 0;
}
