#pragma once
// A read-only hex view of a block of bytes: sixteen bytes a line as offset, bytes and text.
// Only the lines on screen are laid out, so a megabyte shows as quickly as a line.
#include <QAbstractScrollArea>
#include <QByteArray>
#include <QString>

class CHexView : public QAbstractScrollArea {
    Q_OBJECT
  public:
    explicit CHexView(QWidget* parent = nullptr);

    /// Shows `bytes` from the first line on.
    void SetBytes(const QByteArray& bytes);
    /// The bytes shown.
    [[nodiscard]] const QByteArray& Bytes() const { return m_bytes; }
    /// Number of lines.
    [[nodiscard]] int LineCount() const;
    /// Line `line` as shown: "00000010  41 42 ...  AB..".
    [[nodiscard]] QString LineText(int line) const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void UpdateScrollBars();

    QByteArray m_bytes;
};
