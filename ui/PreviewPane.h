#pragma once
// The preview beside the file list: the focused file's contents as wrapped text, a picture
// scaled to fit, or bytes in hex, or why the file cannot be read. A worker reads and decodes;
// the window only asks and shows, so moving through the list never waits for a file.
#include <QThreadPool>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <cstdint>

#include "ui/PreviewContent.h"

class QLabel;
class QPlainTextEdit;
class QStackedWidget;
class CHexView;
class CImageView;
class CVarnexView;

class CPreviewPane : public QWidget {
    Q_OBJECT
  public:
    /// What the pane shows.
    enum class Shown { Nothing, Reading, Text, Image, Bytes, Damaged };

    explicit CPreviewPane(QWidget* parent = nullptr);
    ~CPreviewPane() override;

    /// Follows `list`'s focused file from now on, while the pane is visible.
    void Watch(CVarnexView* list);
    /// Shows `file` (none: nothing) once it is read; the file already shown stays as it is.
    void ShowFile(const varnex::FileEntry* file);

    /// What is shown now.
    [[nodiscard]] Shown CurrentKind() const { return m_shown; }
    /// The line above the contents: name, kind and sizes.
    [[nodiscard]] QString Caption() const;
    /// The text shown in the text view, or the message (nothing selected, damaged, reading).
    [[nodiscard]] QString ShownText() const;
    /// The picture shown.
    [[nodiscard]] QImage ShownImage() const;
    /// The hex view.
    [[nodiscard]] CHexView* HexView() const { return m_hex; }

  signals:
    /// A file's contents (or why it cannot be read) are now shown.
    void Shows();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void Refresh();
    void Deliver(const PreviewContent& content);
    void ShowMessage(Shown kind, const QString& caption, const QString& text);
    void ShowContent(const PreviewContent& content);

    // The record asked about and where its data lay then: a result for another is stale.
    struct Asked {
        const varnex::FileEntry* file = nullptr;
        const varnex::File* dataFile = nullptr;
        std::uint32_t offset = 0, storedSize = 0, originalSize = 0;
        bool operator==(const Asked&) const = default;
    };
    [[nodiscard]] static Asked AskedOf(const varnex::FileEntry* file);
    /// Shows why the asked file cannot be read when its archive file changed in place.
    bool RefuseChangedSource();
    /// True while a worker holds the archive; the pane then looks again a little later.
    bool WaitForWorker();

    CVarnexView* m_list = nullptr;
    QLabel* m_caption;
    QStackedWidget* m_stack;
    QLabel* m_message;
    QPlainTextEdit* m_text;
    CImageView* m_image;
    CHexView* m_hex;
    Shown m_shown = Shown::Nothing;
    QString m_name;  // the asked file's name as shown
    Asked m_asked;
    QTimer m_refresh;  // gathers the list's signals of one change into one look
    QTimer m_reading;  // says "Reading..." only when a file takes a while
    std::atomic<std::uint64_t> m_latest{0};
    QThreadPool m_pool;
};
