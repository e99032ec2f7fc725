#pragma once

#include "db/tdb.h"

// The write bracket as a guard: starts the write transaction, rolls it back when the scope
// ends without Commit, so an error on any path leaves the database as it was.
class TWriteBracket {
 public:
  TWriteBracket() { DB->StartTransaction(); }
  ~TWriteBracket() {
    if (FCommitted || !DB->InTransaction()) return;
    try {
      DB->RollbackTransaction();
    } catch (...) {
      // The error that ended the scope is the one to report.
    }
  }
  TWriteBracket(const TWriteBracket&) = delete;
  TWriteBracket& operator=(const TWriteBracket&) = delete;

  void Commit() {
    DB->CommitTransaction();
    FCommitted = true;
  }

 private:
  bool FCommitted = false;
};
