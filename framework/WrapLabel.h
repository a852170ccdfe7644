#pragma once
// A label whose lines break between words and, where a run is longer than a line (a path, a
// long name), anywhere inside it. The text stays as given, so what is read out, copied or
// handed to an accessibility client is exactly what was said.
#include <QLabel>
#include <QTextLayout>

class CWrapLabel : public QLabel {
  public:
    explicit CWrapLabel(const QString& text, QWidget* parent = nullptr);

    [[nodiscard]] bool hasHeightForWidth() const override;
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    /// Lays the text out in lines of at most `width` pixels; returns the height it takes.
    int LayOut(QTextLayout& layout, int width) const;
};
