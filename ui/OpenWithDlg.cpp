/*
 * Asks for a command line to open a file with and keeps the answer in public members. The caller
 * sets m_recent, and m_command if the field should start filled, before the dialog opens.
 * OnInitDialog loads the list and the fields, OnBrowse can replace the text, and OnOK copies the
 * fields back and checks the program before closing. The desktop button closes the dialog by a
 * shorter way that skips this check, so m_useDesktop has to be looked at before m_command.
 */
#include "ui/OpenWithDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

#include "framework/Prompts.h"
#include "transfer/dialogs/DialogControls.h"
#include "ui/ProgramLauncher.h"

namespace {

// A program path as one argument of a command line.
QString QuotedArgument(const QString& text) {
    // The result must survive QProcess::splitCommand in OnOK as one argument. A path such as
    // /opt/my app/run gets quotes around it, and a quote inside the path is tripled, which
    // splitCommand reads as one literal quote.
    if (!text.contains(QLatin1Char(' ')) && !text.contains(QLatin1Char('"'))) return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

}  // namespace

COpenWithDlg::COpenWithDlg(const QString& name, const QString& extension, QWidget* parent)
    : CDialog(parent) {
    setObjectName(QStringLiteral("openWithDialog"));
    setWindowTitle(QStringLiteral("Open With"));
    auto* label = new QLabel(QStringLiteral("Open \"%1\" with this &program:").arg(name), this);
    label->setObjectName(QStringLiteral("openWithLabel"));
    // Keeps a file name that contains markup from being shown as rich text.
    label->setTextFormat(Qt::PlainText);
    // Typed, or taken from the recent command lines in its list.
    m_commandCombo = new QComboBox(this);
    m_commandCombo->setObjectName(QStringLiteral("openWithRecent"));
    m_commandCombo->setEditable(true);
    // Without this, pressing Enter would add the typed text to the list of recent commands.
    m_commandCombo->setInsertPolicy(QComboBox::NoInsert);
    m_commandCombo->setMinimumWidth(360);
    // An editable combo box has a line edit, a fixed one has none, so this must follow
    // setEditable.
    m_commandEdit = m_commandCombo->lineEdit();
    m_commandEdit->setObjectName(QStringLiteral("openWithCommand"));
    m_commandEdit->setAccessibleName(QStringLiteral("Program"));
    m_commandEdit->setPlaceholderText(QStringLiteral("program and arguments; %f is the file"));
    label->setBuddy(m_commandCombo);
    m_browseButton = MakeButton("&Browse...", "openWithBrowse", this);
    connect(m_browseButton, &QPushButton::clicked, this, &COpenWithDlg::OnBrowse);
    // With the extension "ter" the box speaks of ".TER files".
    const QString always =
        extension.isEmpty()
            ? QStringLiteral("&Always use this program for files of this type")
            : QStringLiteral("&Always use this program for .%1 files").arg(extension.toUpper());
    m_alwaysBox = new QCheckBox(always, this);
    m_alwaysBox->setObjectName(QStringLiteral("openWithAlways"));
    // Without an extension there is nothing to keep the choice under.
    m_alwaysBox->setEnabled(!extension.isEmpty());

    // The desktop's chooser keeps its own choices: the check box does not apply to it.
    m_desktopButton = MakeButton("&Desktop's Choice...", "openWithDesktop", this);
    m_desktopButton->setToolTip(QStringLiteral("Choose the program in the desktop's own list"));
    m_desktopButton->setVisible(DesktopChooserAvailable());
    // Closes without OnOK, so an empty or unknown command in the field does not hold the user
    // back. This handler does not copy the fields into the members.
    connect(m_desktopButton, &QPushButton::clicked, this, [this] {
        m_useDesktop = true;
        EndDialog(IDOK);
    });

    auto* field = new QHBoxLayout;
    field->addWidget(m_commandCombo, 1);
    field->addWidget(m_browseButton);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("okButton"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cancelButton"));
    // A button with the action role sends neither accepted nor rejected, so only its own handler
    // above closes the dialog.
    buttons->addButton(m_desktopButton, QDialogButtonBox::ActionRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &COpenWithDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &COpenWithDlg::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addLayout(field);
    layout->addWidget(m_alwaysBox);
    layout->addWidget(buttons);
}

// One function serves both directions: dx decides whether the members fill the fields or the
// fields fill the members.
void COpenWithDlg::DoDataExchange(CDataExchange* dx) {
    DDX_Text(dx, m_commandEdit, m_command);
    DDX_Check(dx, m_alwaysBox, m_always);
}

bool COpenWithDlg::OnInitDialog() {
    m_commandCombo->addItems(m_recent);  // before the fields are filled: it sets the text
    CDialog::OnInitDialog();
    m_commandEdit->setFocus();
    // The suggested command is selected whole, so typing replaces it.
    m_commandEdit->selectAll();
    return true;
}

void COpenWithDlg::OnOK() {
    // m_command still holds the old text until this call.
    UpdateData(true);
    // Only the first part is checked: "viewer -n %f" gives "viewer". findExecutable searches PATH
    // for a bare name and tests an absolute path directly. On failure the early return keeps the
    // dialog open with the typed text in place.
    const QStringList arguments = QProcess::splitCommand(m_command);
    const QString program = arguments.isEmpty() ? QString() : arguments.front();
    if (program.isEmpty() || QStandardPaths::findExecutable(program).isEmpty()) {
        AfxMessageBox(program.isEmpty()
                          ? QStringLiteral("ERROR: Please enter the program to open the file with.")
                          : QStringLiteral("ERROR: No program \"%1\" was found.").arg(program),
                      MB_OK | MB_ICONEXCLAMATION);
        m_commandEdit->setFocus();
        return;
    }
    CDialog::OnOK();
}

void COpenWithDlg::OnBrowse() {
    const QString chosen = AfxGetPrompts().GetOpenFileName(this, QStringLiteral("Open With"),
                                                           {QStringLiteral("All Files (*)")});
    if (chosen.isEmpty()) return;
    // The chosen path replaces the whole line, arguments included.
    m_commandEdit->setText(QuotedArgument(chosen));
}
