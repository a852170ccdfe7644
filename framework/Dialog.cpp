/*
 * Runs modal dialogs and moves values between their controls and fields. DoModal fills the
 * controls through OnInitDialog and hands the dialog to the prompts; OnOK reads them back before
 * EndDialog records the result. Both directions pass through the derived class's DoDataExchange,
 * where the flag in CDataExchange tells each DDX_ helper which way to copy.
 */
#include "framework/Dialog.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include "framework/Prompts.h"
#include "framework/Resource.h"
#include "framework/StringTable.h"

CDialog::CDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(AfxLoadString(AFX_IDS_APP_TITLE));
}

CDialog::~CDialog() = default;

int CDialog::DoModal() {
    // A dialog run again must not start with the result of its last run.
    m_nResult = IDCANCEL;
    OnInitDialog();
    return AfxGetPrompts().RunModal(*this);
}

bool CDialog::UpdateData(bool saveAndValidate) {
    CDataExchange dx{saveAndValidate};
    DoDataExchange(&dx);
    return true;
}

bool CDialog::OnInitDialog() {
    // Done here rather than in the constructor, where the virtual call would not reach a derived
    // DoDataExchange.
    UpdateData(false);
    return true;
}

void CDialog::OnOK() {
    if (!UpdateData(true)) return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() {
    EndDialog(IDCANCEL);
}

void CDialog::EndDialog(int result) {
    m_nResult = result;
    // Calls done directly: accept and reject are overridden to run OnOK and OnCancel, which would
    // lead back here.
    done(result == IDOK ? QDialog::Accepted : QDialog::Rejected);
}

void CDialog::DoDataExchange(CDataExchange*) {}

void DDX_Text(CDataExchange* dx, QLineEdit* edit, QString& value) {
    if (dx->m_bSaveAndValidate) {
        value = edit->text();
    } else {
        edit->setText(value);
    }
}

void DDX_Text(CDataExchange* dx, QLabel* label, QString& value) {
    if (!dx->m_bSaveAndValidate) label->setText(value);
}

void DDX_Check(CDataExchange* dx, QAbstractButton* box, int& value) {
    if (dx->m_bSaveAndValidate) {
        value = box->isChecked() ? 1 : 0;
    } else {
        box->setChecked(value != 0);
    }
}

void DDX_Radio(CDataExchange* dx, const std::vector<QRadioButton*>& group, int& value) {
    if (dx->m_bSaveAndValidate) {
        // Stays -1 when no button is checked.
        value = -1;
        for (size_t i = 0; i < group.size(); ++i) {
            if (group[i]->isChecked()) value = static_cast<int>(i);
        }
        return;
    }
    for (size_t i = 0; i < group.size(); ++i) {
        // Auto-exclusive buttons refuse to be unchecked one by one, so switch it off meanwhile.
        const bool exclusive = group[i]->autoExclusive();
        group[i]->setAutoExclusive(false);
        // A value of -1 matches no index and so clears the whole group.
        group[i]->setChecked(static_cast<int>(i) == value);
        group[i]->setAutoExclusive(exclusive);
    }
}

void DDX_CBString(CDataExchange* dx, QComboBox* combo, QString& value) {
    if (dx->m_bSaveAndValidate) {
        value = combo->currentText();
        return;
    }
    // The first item that begins with the value (case ignored) is selected; an editable box
    // that has none shows the value as typed text.
    const int item = value.isEmpty() ? -1 : combo->findText(value, Qt::MatchStartsWith);
    // A box that is not editable gets index -1 when nothing matches, which clears its selection.
    if (item >= 0 || !combo->isEditable()) {
        combo->setCurrentIndex(item);
    } else {
        combo->setEditText(value);
    }
}

void DDX_CBIndex(CDataExchange* dx, QComboBox* combo, int& value) {
    if (dx->m_bSaveAndValidate) {
        value = combo->currentIndex();
    } else {
        combo->setCurrentIndex(value);
    }
}
