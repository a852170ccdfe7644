// Message boxes, file and folder choosers and modal dialogs, behind one replaceable interface.
// Code asks through AfxMessageBox / AfxGetPrompts(); tests install a CScriptedPrompts
// (ScriptedPrompts.h) with AfxSetPrompts, so no test waits in a modal loop:
//   if (AfxMessageBox("ERROR: ...", MB_OKCANCEL | MB_ICONINFORMATION) == IDCANCEL) return false;
//   QString path = AfxGetPrompts().GetOpenFileName(this, "Open", PakFileFilters());
#pragma once

#include <QString>
#include <QStringList>
#include <memory>

class QMessageBox;
class QWidget;
class CDialog;

// Message box styles (buttons in the low bits, icon above them), as combined by callers.
inline constexpr unsigned MB_OK = 0x0;
inline constexpr unsigned MB_OKCANCEL = 0x1;
inline constexpr unsigned MB_YESNOCANCEL = 0x3;
inline constexpr unsigned MB_YESNO = 0x4;
inline constexpr unsigned MB_RELOADCANCEL = 0x8;  // "Reload" and "Cancel"
inline constexpr unsigned MB_TYPEMASK = 0xF;
inline constexpr unsigned MB_ICONSTOP = 0x10;
inline constexpr unsigned MB_ICONQUESTION = 0x20;
inline constexpr unsigned MB_ICONEXCLAMATION = 0x30;
inline constexpr unsigned MB_ICONINFORMATION = 0x40;
inline constexpr unsigned MB_ICONMASK = 0xF0;
// Which button Enter presses (the first unless one of these is given).
inline constexpr unsigned MB_DEFBUTTON2 = 0x100;
inline constexpr unsigned MB_DEFBUTTON3 = 0x200;
inline constexpr unsigned MB_DEFMASK = 0xF00;

// Answers of message boxes and modal dialogs.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;
inline constexpr int IDRELOAD = 8;

/// The questions the program asks the user. Every modal wait goes through here.
class CUserPrompts {
  public:
    virtual ~CUserPrompts() = default;
    /// Shows a message box with `caption`; returns IDOK, IDCANCEL, IDYES, IDNO or IDRELOAD.
    virtual int MessageBox(QWidget* parent, const QString& text, const QString& caption,
                           unsigned type) = 0;
    /// As MessageBox, with an unchecked check box labelled `checkText` under the text; its
    /// state when the box closed goes to `checked`.
    virtual int MessageBoxWithCheck(QWidget* parent, const QString& text, const QString& caption,
                                    unsigned type, const QString& checkText, bool* checked) = 0;
    /// Asks for one existing file; empty when cancelled. `filters` are "Name (*.ext)" texts.
    virtual QString GetOpenFileName(QWidget* parent, const QString& title,
                                    const QStringList& filters) = 0;
    /// Asks for several existing files; empty when cancelled.
    virtual QStringList GetOpenFileNames(QWidget* parent, const QString& title,
                                         const QStringList& filters) = 0;
    /// Asks for a file to save to, proposing `proposed`; empty when cancelled.
    virtual QString GetSaveFileName(QWidget* parent, const QString& title,
                                    const QStringList& filters, const QString& proposed) = 0;
    /// Asks for an existing directory; empty when cancelled.
    virtual QString GetExistingDirectory(QWidget* parent, const QString& title) = 0;
    /// Runs `dialog` modally (after its OnInitDialog); returns IDOK or IDCANCEL.
    virtual int RunModal(CDialog& dialog) = 0;
    /// Sounds the default beep.
    virtual void Beep() = 0;
};

/// The real dialogs of Qt Widgets.
class CQtPrompts : public CUserPrompts {
  public:
    int MessageBox(QWidget* parent, const QString& text, const QString& caption,
                   unsigned type) override;
    int MessageBoxWithCheck(QWidget* parent, const QString& text, const QString& caption,
                            unsigned type, const QString& checkText, bool* checked) override;
    QString GetOpenFileName(QWidget* parent, const QString& title,
                            const QStringList& filters) override;
    QStringList GetOpenFileNames(QWidget* parent, const QString& title,
                                 const QStringList& filters) override;
    QString GetSaveFileName(QWidget* parent, const QString& title, const QStringList& filters,
                            const QString& proposed) override;
    QString GetExistingDirectory(QWidget* parent, const QString& title) override;
    int RunModal(CDialog& dialog) override;
    void Beep() override;
};

/// The message box CQtPrompts::MessageBox runs, not yet shown. A long name in `text` wraps
/// rather than running past the box's edge, so no part of the text is cut off.
[[nodiscard]] std::unique_ptr<QMessageBox> NewMessageBox(QWidget* parent, const QString& text,
                                                         const QString& caption, unsigned type);

/// The prompts in use (the real dialogs unless replaced).
[[nodiscard]] CUserPrompts& AfxGetPrompts();

/// Replaces the prompts in use; none restores the real dialogs. The caller keeps ownership.
void AfxSetPrompts(CUserPrompts* prompts);

/// Shows a message box captioned with the application title over the main window.
int AfxMessageBox(const QString& text, unsigned type = MB_OK);

/// AfxMessageBox with a check box labelled `checkText`; its final state goes to `checked`.
int AfxMessageBoxWithCheck(const QString& text, unsigned type, const QString& checkText,
                           bool* checked);

/// Shows the string `id` in a message box captioned with the application title.
int AfxMessageBox(int id, unsigned type = MB_OK);

/// The filters of the archive file dialogs: "PAK Archives (*.pak)", then "All Files (*.*)".
[[nodiscard]] QStringList PakFileFilters();
