/*
 * Builds the whole dialog in its constructor: the icon at the left, the version text in the middle
 * and the button at the right. The widgets have the dialog as their parent, so Qt deletes them
 * with it.
 */
#include "app/AboutDlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/AppIcon.h"
#include "varnex/Version.h"

CAboutDlg::CAboutDlg(QWidget* parent) : CDialog(parent) {
    setObjectName(QStringLiteral("aboutDialog"));
    setWindowTitle(QStringLiteral("About Varnex"));

    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("aboutIcon"));
    // 32 is one of the sizes AppIcon renders from the SVG.
    icon->setPixmap(varnex::AppIcon().pixmap(32, 32));
    icon->setAlignment(Qt::AlignTop);

    auto* text = new QLabel(QStringLiteral("Varnex Version %1\n"
                                           "An editor for the game's .pak archives")
                                .arg(QLatin1String(varnex::VERSION)),
                            this);
    text->setObjectName(QStringLiteral("aboutText"));
    text->setAlignment(Qt::AlignTop | Qt::AlignLeft);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(ok);
    buttons->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(icon);
    layout->addWidget(text, 1);
    layout->addLayout(buttons);
    // Holds the dialog at the size its contents ask for, so it cannot be resized and grows by
    // itself when the text gets longer.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}
