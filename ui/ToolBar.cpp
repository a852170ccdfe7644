/*
 * Builds the main toolbar from a constant table that fixes the order of the buttons, their groups
 * and their pictures. The buttons are the frame's own command actions, so their state and what
 * they trigger come from the frame. For each table line the icon is looked up in three places,
 * then the action is added and the widget made for it is named. Last, the bar is given its fixed
 * thickness, docked at the top and registered with the frame.
 */
#include "ui/ToolBar.h"

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QStyle>
#include <QToolBar>

#include "framework/FrameWnd.h"
#include "framework/Resource.h"
#include "ui/Artwork.h"

namespace {

// SP_CustomBase lies beyond the standard pixmaps, so it cannot be mistaken for a real fallback.
constexpr auto kNoPixmap = QStyle::SP_CustomBase;

// The toolbar's height when docked at the top or bottom (its width when docked at a side).
constexpr int kBarThickness = 30;

// One place in the bar. The three picture sources are tried in the order of the fields.
struct Button {
    int id;                 // 0: a separator
    const char* image;      // the drawing in the program's resources, ":/icons/toolbar/<image>.svg"
    const char* themeName;  // else the desktop theme's icon
    QStyle::StandardPixmap fallback;  // else the style's; kNoPixmap: none, the tooltip shows
};

// The order here is the order on the bar. Each id other than 0 must have an action in the frame,
// as CreateMainToolBar uses the action straight away.
constexpr Button kButtons[] = {
    {ID_FILE_NEW, "new", "document-new", QStyle::SP_FileIcon},
    {ID_FILE_OPEN, "open", "document-open", QStyle::SP_DialogOpenButton},
    {ID_FILE_SAVE, "save", "document-save", QStyle::SP_DialogSaveButton},
    {0, nullptr, nullptr, kNoPixmap},
    {ID_EDIT_UNDO, "undo", "edit-undo", QStyle::SP_ArrowBack},
    {ID_EDIT_REDO, "redo", "edit-redo", QStyle::SP_ArrowForward},
    {0, nullptr, nullptr, kNoPixmap},
    {ID_EDIT_INSERT_FOLDER, "insert-folder", "folder-new", QStyle::SP_FileDialogNewFolder},
    {ID_EDIT_RENAME_FOLDER, "rename-folder", "edit-rename", kNoPixmap},
    {ID_EDIT_MOVE, "move", "go-jump", kNoPixmap},
    {ID_EDIT_DELETE_FOLDER, "delete-folder", "edit-delete", QStyle::SP_TrashIcon},
    {0, nullptr, nullptr, kNoPixmap},
    {ID_EDIT_RENAME_FILE, "rename-file", "edit-rename", kNoPixmap},
    {ID_EDIT_DELETE_FILES, "delete-files", "edit-delete", QStyle::SP_TrashIcon},
    {0, nullptr, nullptr, kNoPixmap},
    {ID_IMPORT, "import", "document-import", QStyle::SP_ArrowDown},
    {ID_EXPORT, "export", "document-export", QStyle::SP_ArrowUp},
    {ID_SETTINGS, "settings", "preferences-system", kNoPixmap},
    {0, nullptr, nullptr, kNoPixmap},
    {ID_VIEW_LARGEICON, "large-icons", "view-list-icons", QStyle::SP_FileDialogContentsView},
    {ID_VIEW_SMALLICON, "small-icons", "view-list-compact", kNoPixmap},
    {ID_VIEW_LIST, "list", "view-list-text", QStyle::SP_FileDialogListView},
    {ID_VIEW_DETAILS, "details", "view-list-details", QStyle::SP_FileDialogDetailedView},
    {0, nullptr, nullptr, kNoPixmap},
    {ID_APP_ABOUT, "about", "help-about", QStyle::SP_MessageBoxInformation},
};

// Returns the first icon found, or a null icon when neither drawing nor theme has one and the
// table names no fallback.
QIcon ButtonIcon(const Button& button) {
    const QIcon drawn = ArtIcon(QStringLiteral("toolbar/%1.svg").arg(QLatin1String(button.image)));
    if (!drawn.isNull()) return drawn;  // scalable: crisp at any screen scale
    QIcon icon = QIcon::fromTheme(QLatin1String(button.themeName));
    if (icon.isNull() && button.fallback != kNoPixmap) {
        icon = QApplication::style()->standardIcon(button.fallback);
    }
    return icon;
}

// Fixes the bar's size across its length and frees the size along it.
void KeepThickness(QToolBar* bar, Qt::Orientation orientation) {
    if (orientation == Qt::Horizontal) {
        // The limits of the other orientation have to be lifted: a bar coming from a side still
        // has its width fixed at 30 and would stay 30 pixels wide at the top.
        bar->setMinimumWidth(0);
        bar->setMaximumWidth(QWIDGETSIZE_MAX);
        bar->setFixedHeight(kBarThickness);
    } else {
        bar->setMinimumHeight(0);
        bar->setMaximumHeight(QWIDGETSIZE_MAX);
        bar->setFixedWidth(kBarThickness);
    }
}

}  // namespace

QToolBar* CreateMainToolBar(CFrameWnd& frame) {
    auto* bar = new QToolBar(QStringLiteral("Toolbar"), &frame);
    bar->setObjectName(QStringLiteral("toolBar"));
    bar->setAccessibleName(QStringLiteral("Toolbar"));
    bar->setIconSize(QSize(16, 16));
    bar->setMovable(true);  // the gripper
    bar->setFloatable(true);
    bar->setAllowedAreas(Qt::AllToolBarAreas);
    for (const Button& button : kButtons) {
        if (button.id == 0) {
            bar->addSeparator();
            continue;
        }
        QAction* action = frame.GetAction(button.id);
        const QIcon icon = ButtonIcon(button);
        // A null icon is not set, so the action keeps whatever icon it already has.
        if (!icon.isNull()) action->setIcon(icon);
        bar->addAction(action);
        // The button exists only after addAction, so it can be looked up and named only now.
        QWidget* widget = bar->widgetForAction(action);
        widget->setObjectName(QStringLiteral("button%1").arg(button.id));
        widget->setAccessibleName(action->toolTip());
    }
    // The signal below reports changes only, so the starting orientation is handled by hand.
    KeepThickness(bar, Qt::Horizontal);
    QObject::connect(bar, &QToolBar::orientationChanged, bar,
                     [bar](Qt::Orientation orientation) { KeepThickness(bar, orientation); });
    frame.addToolBar(Qt::TopToolBarArea, bar);
    frame.RegisterControlBar(ID_VIEW_TOOLBAR, bar);
    return bar;
}
