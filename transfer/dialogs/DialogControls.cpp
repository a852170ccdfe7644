/*
 * Builds the pieces the transfer dialogs have in common and sets the keyboard order. What is made
 * here gets a Qt parent, which deletes it, so callers keep plain pointers.
 */
#include "transfer/dialogs/DialogControls.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>

QCheckBox* MakeCheck(const char* text, const char* name, QWidget* parent) {
    auto* box = new QCheckBox(QString::fromUtf8(text), parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

QPushButton* MakeButton(const char* text, const char* name, QWidget* parent) {
    auto* button = new QPushButton(QString::fromUtf8(text), parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoDefault(false);
    return button;
}

QDialogButtonBox* MakeButtonColumn(QDialog* dialog, QPushButton** ok, QPushButton** cancel) {
    // Both out pointers are written unconditionally and must not be null; the buttons belong to
    // the returned box, which the caller still has to place in a layout.
    auto* buttons = new QDialogButtonBox(Qt::Vertical, dialog);
    *ok = buttons->addButton(QDialogButtonBox::Ok);
    *cancel = buttons->addButton(QDialogButtonBox::Cancel);
    (*ok)->setObjectName(QStringLiteral("okButton"));
    (*cancel)->setObjectName(QStringLiteral("cancelButton"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

// Links neighbours pairwise: a, b, c gives the calls (a, b) and (b, c). An empty or one-element
// list changes nothing.
void ChainTabOrder(std::initializer_list<QWidget*> widgets) {
    QWidget* previous = nullptr;
    for (QWidget* widget : widgets) {
        if (previous != nullptr) QWidget::setTabOrder(previous, widget);
        previous = widget;
    }
}
