/*
 * Stands in for the interactive prompts while an instance lives, answering from queues that the
 * caller fills beforehand. A question first appends a record to `asked`, then takes the front of
 * its queue, so the records keep the order of asking even when no answer was prepared. The
 * single-file, save and folder choosers share the queue `files`, so their answers must be queued
 * in the order the code under test will ask.
 */
#include "framework/ScriptedPrompts.h"

#include "framework/Dialog.h"

namespace {

// The value is moved out before the pop destroys its slot; an empty queue stays untouched and
// yields `fallback`.
template <class T>
T TakeFront(std::deque<T>& queue, T fallback) {
    if (queue.empty()) return fallback;
    T value = std::move(queue.front());
    queue.pop_front();
    return value;
}

}  // namespace

// The current prompts are remembered before this object takes their place, so instances can nest
// if they are destroyed in reverse order.
CScriptedPrompts::CScriptedPrompts() : m_previous(&AfxGetPrompts()) {
    AfxSetPrompts(this);
}

CScriptedPrompts::~CScriptedPrompts() {
    // The real prompts are a function-local object; handing it back would make it "replaced".
    CQtPrompts* real = dynamic_cast<CQtPrompts*>(m_previous);
    AfxSetPrompts(real != nullptr ? nullptr : m_previous);
}

int CScriptedPrompts::MessageBox(QWidget*, const QString& text, const QString& caption,
                                 unsigned type) {
    asked.push_back({QStringLiteral("message"), text, caption, type, {}, {}});
    return TakeFront(answers, IDCANCEL);
}

int CScriptedPrompts::MessageBoxWithCheck(QWidget*, const QString& text, const QString& caption,
                                          unsigned type, const QString& checkText, bool* checked) {
    // Recorded as a plain "message", so Messages() lists it too; only `checkText` tells the two
    // apart.
    asked.push_back({QStringLiteral("message"), text, caption, type, {}, checkText});
    *checked = TakeFront(checks, false);
    return TakeFront(answers, IDCANCEL);
}

QString CScriptedPrompts::GetOpenFileName(QWidget*, const QString& title,
                                          const QStringList& filters) {
    asked.push_back({QStringLiteral("open"), title, {}, 0, filters, {}});
    return TakeFront(files, QString());
}

QStringList CScriptedPrompts::GetOpenFileNames(QWidget*, const QString& title,
                                               const QStringList& filters) {
    asked.push_back({QStringLiteral("openMany"), title, {}, 0, filters, {}});
    return TakeFront(fileLists, QStringList());
}

QString CScriptedPrompts::GetSaveFileName(QWidget*, const QString& title,
                                          const QStringList& filters, const QString& proposed) {
    asked.push_back({QStringLiteral("save"), title, proposed, 0, filters, {}});
    return TakeFront(files, QString());
}

QString CScriptedPrompts::GetExistingDirectory(QWidget*, const QString& title) {
    asked.push_back({QStringLiteral("folder"), title, {}, 0, {}, {}});
    return TakeFront(files, QString());
}

int CScriptedPrompts::RunModal(CDialog& dialog) {
    asked.push_back({QStringLiteral("dialog"), dialog.objectName(), {}, 0, {}, {}});
    auto script = TakeFront(dialogs, std::function<int(CDialog&)>());
    // An empty script counts as IDCANCEL, and so does a result other than IDOK.
    if ((script ? script(dialog) : IDCANCEL) == IDOK) {
        dialog.OnOK();
    } else {
        dialog.OnCancel();
    }
    // The caller gets the dialog's own result after its handler ran, not the script's return
    // value.
    return dialog.GetResult();
}

void CScriptedPrompts::Beep() {
    ++beeps;
}

QStringList CScriptedPrompts::Messages() const {
    QStringList texts;
    for (const Asked& question : asked) {
        if (question.kind == QLatin1String("message")) texts << question.text;
    }
    return texts;
}
