#pragma once

#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

#include "db/newdb.h"
#include "db/tdb.h"

// Median wall time of ARuns calls, in seconds.
inline double MedianSeconds(const std::function<void()>& AFunc, int ARuns) {
  std::vector<double> times;
  for (int i = 0; i < ARuns; ++i) {
    const auto start = std::chrono::steady_clock::now();
    AFunc();
    times.push_back(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// A new initial database in a temporary folder, with a connected session.
class TBenchDatabase {
 public:
  TBenchDatabase() {
    const QString path = FDir.filePath(QStringLiteral("bench.fdb"));
    CreateInitialDatabase(path, [](const QString&) { return QStringLiteral("bench"); });
    Db.SetDatabaseName(path);
    Db.Connect();
  }
  ~TBenchDatabase() {
    if (Db.Loaded()) Db.Clear();
    if (Db.Connected()) Db.Disconnect();
  }

  // Loads the catalogue and logs in as the first user of the initial database.
  TDB& LoadAsFirstUser() {
    Db.Load();
    Db.CurrentUserId = 1;
    return Db;
  }

  TDB Db;

 private:
  QTemporaryDir FDir;
};
