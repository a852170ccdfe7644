#pragma once
// The controls both transfer dialogs build alike: named buttons and check boxes (tests and the
// accessibility tree find them by name), the OK / Cancel column and the keyboard order.
#include <initializer_list>

class QCheckBox;
class QDialog;
class QDialogButtonBox;
class QPushButton;
class QWidget;

/// A check box with `text` ('&' marks its access key) and the object name `name`.
QCheckBox* MakeCheck(const char* text, const char* name, QWidget* parent);
/// A push button that Enter does not press (OK stays the default).
QPushButton* MakeButton(const char* text, const char* name, QWidget* parent);
/// The dialog's button column with OK ("okButton") and Cancel ("cancelButton") wired to it.
QDialogButtonBox* MakeButtonColumn(QDialog* dialog, QPushButton** ok, QPushButton** cancel);
/// Tab moves through `widgets` in the order given.
void ChainTabOrder(std::initializer_list<QWidget*> widgets);
