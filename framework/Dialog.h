// Dialogs with data exchange. A program's dialog derives from CDialog, builds its controls in the
// constructor, and binds them to fields in DoDataExchange with the DDX_ helpers:
//   void DoDataExchange(CDataExchange* dx) override {
//       DDX_Text(dx, m_pathEdit, m_targetPath);
//       DDX_Check(dx, m_folderNamesBox, m_useFolderNames);
//   }
// UpdateData(false) fills the controls (OnInitDialog does so), UpdateData(true) reads them
// back (OnOK does so before ending with IDOK). DoModal runs it through the prompts
// (Prompts.h), so tests script the dialog instead of waiting in its loop.
#pragma once

#include <QDialog>
#include <QString>

#include <vector>

class QAbstractButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;

/// The direction of one data exchange.
struct CDataExchange {
    bool m_bSaveAndValidate;  ///< true: controls to fields; false: fields to controls
};

class CDialog : public QDialog {
    Q_OBJECT
  public:
    explicit CDialog(QWidget* parent = nullptr);
    ~CDialog() override;

    /// OnInitDialog, then the modal run through the prompts; IDOK or IDCANCEL.
    int DoModal();
    /// Exchanges data between fields and controls; false when validation fails.
    bool UpdateData(bool saveAndValidate = true);
    /// Before the dialog shows: fills the controls. True keeps the default focus.
    virtual bool OnInitDialog();
    /// OK: reads the controls back and ends with IDOK.
    virtual void OnOK();
    /// Cancel: ends with IDCANCEL.
    virtual void OnCancel();
    /// Ends the modal run with `result` (IDOK or IDCANCEL).
    void EndDialog(int result);
    /// The result EndDialog gave, IDCANCEL until then.
    [[nodiscard]] int GetResult() const { return m_nResult; }

    /// Enter and the default button run OnOK.
    void accept() override { OnOK(); }
    /// Escape and the close box run OnCancel.
    void reject() override { OnCancel(); }

  protected:
    /// Binds fields and controls; default: nothing.
    virtual void DoDataExchange(CDataExchange* dx);

  private:
    int m_nResult = 2;  // IDCANCEL
};

/// Exchanges a line edit's text with `value`.
void DDX_Text(CDataExchange* dx, QLineEdit* edit, QString& value);
/// Shows `value` in a label (labels are never read back).
void DDX_Text(CDataExchange* dx, QLabel* label, QString& value);
/// Exchanges a check box's state (0 or 1) with `value`.
void DDX_Check(CDataExchange* dx, QAbstractButton* box, int& value);
/// Exchanges the index of the checked radio button of `group` with `value` (-1: none).
void DDX_Radio(CDataExchange* dx, const std::vector<QRadioButton*>& group, int& value);
/// Exchanges a combo box's text with `value`: towards the box, the first item beginning with
/// it is selected, else an editable box gets it as typed text.
void DDX_CBString(CDataExchange* dx, QComboBox* combo, QString& value);
/// Exchanges a combo box's selected index with `value` (-1: none).
void DDX_CBIndex(CDataExchange* dx, QComboBox* combo, int& value);
