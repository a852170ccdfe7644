#pragma once
// The application object: starts the document/view layer with the one template, gives the
// process its private temporary directory, opens the archive named on the command line (else
// the most recent one), owns the About box and removes the private directory at the end.
#include "app/PrivateTempDir.h"
#include "framework/WinApp.h"

class CVarnexApp : public CWinApp {
  public:
    CVarnexApp();
    ~CVarnexApp() override;

    /// Start-up; false ends the program (ExitInstance still runs).
    bool InitInstance() override;
    /// Removes the private temporary directory, then the framework's exit (recent list).
    int ExitInstance() override;

    /// Shows the About box.
    void OnAppAbout();
    /// Settings: the dialog, and on OK its values stored in the profile.
    void OnSettings();
    /// The file that holds the profile (settings and recent files); needs no application.
    [[nodiscard]] static QString ProfileFileName();

    /// The private temporary directory (ready once start-up has made it).
    [[nodiscard]] const varnex::PrivateTempDir& PrivateTempDirectory() const {
        return m_privateTempDir;
    }

  private:
    varnex::PrivateTempDir m_privateTempDir;
};
