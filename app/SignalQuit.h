#pragma once
// Termination signals end the event loops instead of the process, so the normal exit still
// runs: the recent-file list is written and the private temporary directory removed. A running
// job is cancelled at its next step and questions are answered Cancel (CWinApp::EndNow).

namespace varnex {

/// Makes SIGINT, SIGTERM and SIGHUP end the program through CWinApp::EndNow; needs a
/// QApplication.
void QuitOnTerminationSignals();

}  // namespace varnex
