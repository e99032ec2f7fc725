#pragma once

#include <QString>
#include <functional>

#include "db/fbclient.h"

namespace fb {

// The engine's own services, run by the engine of this process: the embedded engine refuses the
// open file to a second process, the engine's backup tool among them.
enum class ServiceAction {
  Backup,   // ADatabase to the backup file AFile
  Restore,  // AFile to the new database ADatabase (an existing file is refused)
  Validate  // ADatabase checked page by page while it may stay in use
};

// Runs AAction through the service manager and hands each line of the engine's report to
// AOnLine as it comes; a refusal of the engine raises Error. Defined in fbclient.cpp, beside
// the rest of the client layer.
void RunService(ServiceAction AAction, const QString& ADatabase, const QString& AFile,
                const ConnectParams& AParams, const std::function<void(const QString&)>& AOnLine);

// The engine refused a file because another process holds it. Defined in tdb.cpp.
bool IsFileHeldByOtherProcess(const Error& AError);

}  // namespace fb
