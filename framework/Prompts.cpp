#include "framework/Prompts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <memory>

#include "framework/Dialog.h"
#include "framework/FrameWnd.h"
#include "framework/StringTable.h"
#include "framework/WinApp.h"
#include "framework/WorkerJob.h"
#include "framework/WrapLabel.h"

namespace {

CUserPrompts* g_prompts = nullptr;

QMessageBox::Icon IconOf(unsigned type) {
    switch (type & MB_ICONMASK) {
        case MB_ICONSTOP:
            return QMessageBox::Critical;
        case MB_ICONQUESTION:
            return QMessageBox::Question;
        case MB_ICONEXCLAMATION:
            return QMessageBox::Warning;
        case MB_ICONINFORMATION:
            return QMessageBox::Information;
        default:
            return QMessageBox::NoIcon;
    }
}

// The buttons of a style in their order; "Reload" is a Retry button that is labelled so.
QList<QMessageBox::StandardButton> ButtonsOf(unsigned type) {
    switch (type & MB_TYPEMASK) {
        case MB_OKCANCEL:
            return {QMessageBox::Ok, QMessageBox::Cancel};
        case MB_YESNOCANCEL:
            return {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel};
        case MB_YESNO:
            return {QMessageBox::Yes, QMessageBox::No};
        case MB_RELOADCANCEL:
            return {QMessageBox::Retry, QMessageBox::Cancel};
        default:
            return {QMessageBox::Ok};
    }
}

int AnswerOf(int button) {
    switch (button) {
        case QMessageBox::Yes:
            return IDYES;
        case QMessageBox::No:
            return IDNO;
        case QMessageBox::Cancel:
            return IDCANCEL;
        case QMessageBox::Retry:
            return IDRELOAD;
        default:
            return IDOK;
    }
}

// The dialog shows each filter's text exactly (details hidden) while matching with a second
// pattern group: "*.*" means every file, also names without a dot, as on the system the
// texts come from, where Qt would read it literally.
QStringList QtFilters(const QStringList& filters) {
    QStringList result;
    for (const QString& filter : filters) {
        const qsizetype open = filter.lastIndexOf(QLatin1Char('('));
        QString patterns = filter.mid(open + 1).chopped(filter.endsWith(QLatin1Char(')')) ? 1 : 0);
        patterns.replace(QStringLiteral("*.*"), QStringLiteral("*"));
        result << filter + QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
    return result;
}

void SetFilters(QFileDialog& dialog, const QStringList& filters) {
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setOption(QFileDialog::HideNameFilterDetails, true);
    dialog.setNameFilters(QtFilters(filters));
}

QString RunFileDialog(QFileDialog& dialog, const QStringList& filters) {
    SetFilters(dialog, filters);
    if (dialog.exec() != QDialog::Accepted) return QString();
    return dialog.selectedFiles().value(0);
}

// Ctrl+C copies the box's text as it was given (Qt's box does so on Windows only).
class CCopyText : public QObject {
  public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* box = qobject_cast<QMessageBox*>(watched);
        if (box == nullptr || event->type() != QEvent::KeyPress ||
            !static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
            return false;
        }
        QGuiApplication::clipboard()->setText(box->text());
        return true;
    }
};

// A label wraps only between words, so a long path would run past the box's edge: the text is
// shown by a label that also breaks inside a run too long for a line. The box's own label keeps
// the text, hidden, for what the box tells accessibility clients.
void ShowWrappingAnywhere(QMessageBox& box) {
    box.installEventFilter(new CCopyText(&box));
    auto* own = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    if (own == nullptr || box.layout() == nullptr) return;
    auto* label = new CWrapLabel(own->text(), &box);
    label->setObjectName(QStringLiteral("messageText"));
    label->setAlignment(own->alignment());
    label->setContentsMargins(own->contentsMargins());
    label->setAccessibleName(own->text());
    // The layout hands back the item that held the box's label, and the caller owns it.
    QLayoutItem* replaced = box.layout()->replaceWidget(own, label);
    if (replaced == nullptr) {
        delete label;
        return;
    }
    delete replaced;
    own->hide();
}

// The answer while the program ends, shown or not: Cancel where the box offers it, else No, so
// that nothing starts that the ending would cut short.
int EndingAnswer(unsigned type) {
    const QList<QMessageBox::StandardButton> buttons = ButtonsOf(type);
    if (buttons.contains(QMessageBox::Cancel)) return IDCANCEL;
    if (buttons.contains(QMessageBox::No)) return IDNO;
    return IDOK;
}

}  // namespace

std::unique_ptr<QMessageBox> NewMessageBox(QWidget* parent, const QString& text,
                                           const QString& caption, unsigned type) {
    auto box =
        std::make_unique<QMessageBox>(IconOf(type), caption, text, QMessageBox::NoButton, parent);
    ShowWrappingAnywhere(*box);
    box->setObjectName(QStringLiteral("messageBox"));
    const QList<QMessageBox::StandardButton> buttons = ButtonsOf(type);
    for (QMessageBox::StandardButton button : buttons) box->addButton(button);
    if (QAbstractButton* reload = box->button(QMessageBox::Retry)) {
        reload->setText(QStringLiteral("&Reload"));
    }
    const auto chosen = static_cast<qsizetype>((type & MB_DEFMASK) >> 8);
    box->setDefaultButton(buttons.value(chosen, buttons.front()));
    return box;
}

int CQtPrompts::MessageBox(QWidget* parent, const QString& text, const QString& caption,
                           unsigned type) {
    return AnswerOf(NewMessageBox(parent, text, caption, type)->exec());
}

int CQtPrompts::MessageBoxWithCheck(QWidget* parent, const QString& text, const QString& caption,
                                    unsigned type, const QString& checkText, bool* checked) {
    const std::unique_ptr<QMessageBox> box = NewMessageBox(parent, text, caption, type);
    auto* check = new QCheckBox(checkText, box.get());
    check->setObjectName(QStringLiteral("messageCheckBox"));
    box->setCheckBox(check);
    const int answer = AnswerOf(box->exec());
    *checked = check->isChecked();
    return answer;
}

QString CQtPrompts::GetOpenFileName(QWidget* parent, const QString& title,
                                    const QStringList& filters) {
    QFileDialog dialog(parent, title);
    dialog.setFileMode(QFileDialog::ExistingFile);
    return RunFileDialog(dialog, filters);
}

QStringList CQtPrompts::GetOpenFileNames(QWidget* parent, const QString& title,
                                         const QStringList& filters) {
    QFileDialog dialog(parent, title);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    SetFilters(dialog, filters);
    if (dialog.exec() != QDialog::Accepted) return {};
    return dialog.selectedFiles();
}

QString CQtPrompts::GetSaveFileName(QWidget* parent, const QString& title,
                                    const QStringList& filters, const QString& proposed) {
    QFileDialog dialog(parent, title);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QFileInfo(proposed).suffix());  // a typed name without one gets it
    dialog.selectFile(proposed);
    return RunFileDialog(dialog, filters);
}

QString CQtPrompts::GetExistingDirectory(QWidget* parent, const QString& title) {
    return QFileDialog::getExistingDirectory(parent, title, QString(), QFileDialog::ShowDirsOnly);
}

int CQtPrompts::RunModal(CDialog& dialog) {
    dialog.exec();
    return dialog.GetResult();
}

void CQtPrompts::Beep() {
    QApplication::beep();
}

CUserPrompts& AfxGetPrompts() {
    static CQtPrompts real;
    return g_prompts != nullptr ? *g_prompts : real;
}

void AfxSetPrompts(CUserPrompts* prompts) {
    g_prompts = prompts;
}

int AfxMessageBox(const QString& text, unsigned type) {
    if (CWorkerJob::AllCancelled()) return EndingAnswer(type);
    const int answer = AfxGetPrompts().MessageBox(AfxGetMainWnd(), text, AfxGetAppName(), type);
    return CWorkerJob::AllCancelled() ? EndingAnswer(type) : answer;
}

int AfxMessageBoxWithCheck(const QString& text, unsigned type, const QString& checkText,
                           bool* checked) {
    if (CWorkerJob::AllCancelled()) return EndingAnswer(type);
    const int answer = AfxGetPrompts().MessageBoxWithCheck(AfxGetMainWnd(), text, AfxGetAppName(),
                                                           type, checkText, checked);
    return CWorkerJob::AllCancelled() ? EndingAnswer(type) : answer;
}

int AfxMessageBox(int id, unsigned type) {
    return AfxMessageBox(AfxLoadString(id), type);
}

QStringList PakFileFilters() {
    return {DocString(3), QStringLiteral("All Files (*.*)")};
}
