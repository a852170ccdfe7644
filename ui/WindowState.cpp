// The main window's layout kept between runs: saved whenever the window closes, given back at
// start when the settings ask for it. Splitter sizes wait for the first show, when the splitter
// has its real width; before that Qt would share them out again by the stretch factors.
#include <QHeaderView>
#include <QShowEvent>
#include <QSplitter>
#include <QStringList>
#include <QTreeView>

#include <algorithm>

#include "app/VarnexSettings.h"
#include "framework/WinApp.h"
#include "ui/FileListModel.h"
#include "ui/MainFrame.h"
#include "ui/PreviewPane.h"
#include "ui/VarnexView.h"

namespace {

const QString kSection = QStringLiteral("Settings.Window");
const QString kGeometry = QStringLiteral("Geometry");
const QString kSplitter = QStringLiteral("Splitter");
const QString kColumns = QStringLiteral("ColumnWidths");
const QString kViewStyle = QStringLiteral("ViewStyle");
const QString kPreview = QStringLiteral("Preview");

QString JoinNumbers(const QList<int>& numbers) {
    QStringList texts;
    for (const int number : numbers) texts << QString::number(number);
    return texts.join(QLatin1Char(','));
}

// The numbers of `text` when it holds exactly `count` of them, none negative; else nothing.
QList<int> SplitNumbers(const QString& text, qsizetype count) {
    QList<int> numbers;
    for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int number = part.toInt(&ok);
        if (!ok || number < 0) return {};
        numbers << number;
    }
    return numbers.size() == count ? numbers : QList<int>();
}

}  // namespace

void CMainFrame::SaveWindowState() {
    CWinApp* app = AfxGetApp();
    const CVarnexView* list = GetRightPane();
    if (app == nullptr || list == nullptr || m_wndSplitter == nullptr) return;
    app->WriteProfileString(kSection, kGeometry, QString::fromLatin1(saveGeometry().toBase64()));
    app->WriteProfileString(kSection, kSplitter, JoinNumbers(m_wndSplitter->sizes()));
    QList<int> widths;
    const QHeaderView* header = list->DetailsView()->header();
    for (int column = 0; column < CFileListModel::ColumnCount; ++column) {
        widths << header->sectionSize(column);
    }
    app->WriteProfileString(kSection, kColumns, JoinNumbers(widths));
    app->WriteProfileInt(kSection, kViewStyle, static_cast<int>(list->GetViewStyle()));
    app->WriteProfileInt(kSection, kPreview, m_preview != nullptr && !m_preview->isHidden());
}

void CMainFrame::RestoreWindowState() {
    const CWinApp* app = AfxGetApp();
    CVarnexView* list = GetRightPane();
    if (app == nullptr || list == nullptr || !CVarnexSettings::Load(*app).restoreWindow) return;
    const QByteArray geometry =
        QByteArray::fromBase64(app->GetProfileString(kSection, kGeometry).toLatin1());
    if (!geometry.isEmpty()) (void)restoreGeometry(geometry);
    const QList<int> widths =
        SplitNumbers(app->GetProfileString(kSection, kColumns), CFileListModel::ColumnCount);
    // A column narrower than a drag can make it could never be grabbed again.
    const int narrowest = list->DetailsView()->header()->minimumSectionSize();
    for (int column = 0; column < widths.size(); ++column) {
        list->DetailsView()->setColumnWidth(column, std::max(widths[column], narrowest));
    }
    const int style = app->GetProfileInt(kSection, kViewStyle, -1);
    if (style >= static_cast<int>(CVarnexView::ViewStyle::LargeIcons) &&
        style <= static_cast<int>(CVarnexView::ViewStyle::Details)) {
        list->SetViewStyle(static_cast<CVarnexView::ViewStyle>(style));
    }
    if (m_preview != nullptr) m_preview->setVisible(app->GetProfileInt(kSection, kPreview, 0) != 0);
    if (m_wndSplitter != nullptr) {
        m_pendingSplitterSizes =
            SplitNumbers(app->GetProfileString(kSection, kSplitter), m_wndSplitter->count());
        // The file list is never given up: without it the sizes are not the window's.
        if (m_pendingSplitterSizes.value(1) == 0) m_pendingSplitterSizes.clear();
    }
}

void CMainFrame::showEvent(QShowEvent* event) {
    CFrameWnd::showEvent(event);
    if (m_pendingSplitterSizes.isEmpty() || m_wndSplitter == nullptr) return;
    m_wndSplitter->setSizes(m_pendingSplitterSizes);
    m_pendingSplitterSizes.clear();
}
