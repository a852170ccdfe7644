#pragma once
// The splitter between the folder tree and the file list. Its left pane disappears (width 0)
// as soon as a drag makes it narrower than its minimum width, not only below half of it as
// QSplitter does by itself.
#include <QSplitter>

class CPaneSplitter : public QSplitter {
  public:
    explicit CPaneSplitter(QWidget* parent = nullptr);

  protected:
    QSplitterHandle* createHandle() override;
};
