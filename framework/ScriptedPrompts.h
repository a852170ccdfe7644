// Prompts for tests: each question takes the next scripted answer and is recorded.
//   CScriptedPrompts prompts;           // installs itself, restores the previous on destruction
//   prompts.answers.push_back(IDNO);    // next message box answers No
//   prompts.checks.push_back(true);     // next message box with a check box: checked
//   prompts.files.push_back("/tmp/a.pak");
//   prompts.dialogs.push_back([](CDialog& d) { ...set controls...; return IDOK; });
// A dialog script sets the dialog's controls and returns IDOK (the dialog's OnOK then runs, as
// if OK was pressed) or IDCANCEL (its OnCancel runs).
// A question without a scripted answer gets IDCANCEL / an empty path and is still recorded.
#pragma once

#include <deque>
#include <functional>

#include "framework/Prompts.h"

class CScriptedPrompts : public CUserPrompts {
  public:
    /// One question that was asked.
    struct Asked {
        QString kind;       ///< "message", "open", "openMany", "save", "folder" or "dialog"
        QString text;       ///< message text, chooser title or dialog object name
        QString caption;    ///< message caption or the proposed file name
        unsigned type = 0;  ///< message box style
        QStringList filters;
        QString check;  ///< the label of a message box's check box; empty without one
    };

    CScriptedPrompts();
    ~CScriptedPrompts() override;
    CScriptedPrompts(const CScriptedPrompts&) = delete;
    CScriptedPrompts& operator=(const CScriptedPrompts&) = delete;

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

    /// Texts of the message boxes shown so far, in order.
    [[nodiscard]] QStringList Messages() const;

    std::deque<int> answers;    ///< message box answers
    std::deque<bool> checks;    ///< check box states of MessageBoxWithCheck (unchecked when none)
    std::deque<QString> files;  ///< open/save/folder chooser answers
    std::deque<QStringList> fileLists;                 ///< GetOpenFileNames answers
    std::deque<std::function<int(CDialog&)>> dialogs;  ///< modal dialog scripts
    std::vector<Asked> asked;                          ///< everything asked, in order
    int beeps = 0;

  private:
    CUserPrompts* m_previous;
};
