#pragma once
// Termination signals end the event loop instead of the process, so the normal exit still
// runs: the recent-file list is written and the private temporary directory removed.

namespace varnex {

/// Makes SIGINT, SIGTERM and SIGHUP quit the running event loop; needs a QCoreApplication.
void QuitOnTerminationSignals();

}  // namespace varnex
