// The preview pane: which kind each file is shown as, a long file cut at a megabyte, a damaged
// entry's reason, and that moving quickly through the list ends on the last file's preview.
#include <QBuffer>
#include <QImage>
#include <QItemSelectionModel>
#include <QLabel>
#include <QtTest/QTest>

#include <string>

#include "FrameFixture.h"
#include "archive/Archive.h"
#include "framework/Resource.h"
#include "ui/FileListModel.h"
#include "ui/HexView.h"
#include "ui/PreviewPane.h"
#include "ui/VarnexView.h"

using varnex::test::AddFile;
using varnex::test::AddStored;
using Shown = CPreviewPane::Shown;

namespace {

std::string PngBytes(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::red);
    image.setPixel(1, 1, qRgb(0, 0, 255));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

std::string AllBytes() {
    std::string bytes;
    for (int i = 0; i < 256; ++i) bytes += char(i);
    return bytes;
}

std::string LongText(size_t size) {
    std::string text;
    for (int i = 0; text.size() < size; ++i)
        text += "line " + std::to_string(i) + " \xC3\xA9t\xC3\xA9\n";
    text.resize(size);
    return text;
}

class PreviewTest : public FrameTest {
  protected:
    void SetUp() override {
        FrameTest::SetUp();
        StartOn([](varnex::Archive& archive) {
            AddFile(archive, nullptr, "utf8.txt", "h\xC3\xA9llo w\xC3\xB6rld\nzweite Zeile", 6);
            AddFile(archive, nullptr, "latin.ini", "caf\xE9 \x80 na\xEFve\r\n");
            AddFile(archive, nullptr, "red.png", PngBytes(7, 5));
            AddFile(archive, nullptr, "misnamed.dat", PngBytes(3, 2), 9);
            AddFile(archive, nullptr, "bytes.bin", AllBytes(), 6);
            AddFile(archive, nullptr, "long.txt", LongText((1u << 20) + 300000), 6);
            AddFile(archive, nullptr, "empty.txt", "");
            // Stored as a zlib stream, but the bytes are noise: no inflate can restore them.
            AddStored(archive, "damaged.txt", varnex::test::NoiseBytes(500, 3), 2000);
        });
        Press(Qt::Key_F3);
        ASSERT_NE(Pane(), nullptr);
        ASSERT_TRUE(Pane()->isVisible());
    }

    CPreviewPane* Pane() const { return Frame()->GetPreviewPane(); }

    void Select(const char* name) const {
        const int row = List()->Model()->RowOf(Doc()->archive.FindFile(name, nullptr));
        ASSERT_GE(row, 0) << name;
        List()->Selection()->setCurrentIndex(
            List()->Model()->index(row, 0),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }

    // Waits (without a deadline that matters) until the pane shows `name`'s contents.
    void WaitFor(const char* name) const {
        for (int i = 0; i < 1000; ++i) {
            if (Pane()->CurrentKind() != Shown::Reading && Pane()->Caption().startsWith(name) &&
                Pane()->CurrentKind() != Shown::Nothing) {
                return;
            }
            QTest::qWait(10);
        }
        FAIL() << "no preview of " << name << ": " << Pane()->Caption().toStdString();
    }
};

TEST_F(PreviewTest, EachKindOfFileIsShownAsWhatItHolds) {
    struct Case {
        const char* name;
        Shown kind;
        QString text;     // the text shown (Text), or a part of the message (Damaged)
        QString caption;  // a part of the caption
    };
    const Case cases[] = {
        {"utf8.txt", Shown::Text, QString::fromUtf8("h\u00e9llo w\u00f6rld\nzweite Zeile"),
         "Text (UTF-8), 26 bytes"},
        // The text view keeps its own line breaks: "\r\n" shows as one.
        {"latin.ini", Shown::Text, QString::fromUtf8("caf\u00e9 \u20ac na\u00efve\n"),
         "Text (Windows-1252), 14 bytes"},
        {"red.png", Shown::Image, {}, "PNG image, 7 \u00d7 5 pixels"},
        {"misnamed.dat", Shown::Image, {}, "PNG image, 3 \u00d7 2 pixels"},
        {"bytes.bin", Shown::Bytes, {}, "256 bytes"},
        {"empty.txt", Shown::Text, QString(), "Text (UTF-8), 0 bytes"},
        {"damaged.txt", Shown::Damaged, "This file cannot be read: cannot inflate", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Select(c.name);
        WaitFor(c.name);
        EXPECT_EQ(Pane()->CurrentKind(), c.kind) << Pane()->Caption().toStdString();
        if (c.kind == Shown::Text) {
            EXPECT_EQ(Pane()->ShownText(), c.text);
        }
        if (c.kind == Shown::Damaged) {
            EXPECT_TRUE(Pane()->ShownText().startsWith(c.text))
                << Pane()->ShownText().toStdString();
        }
        EXPECT_TRUE(Pane()->Caption().contains(c.caption)) << Pane()->Caption().toStdString();
    }
    Select("red.png");
    WaitFor("red.png");
    EXPECT_EQ(Pane()->ShownImage().pixel(1, 1), qRgb(0, 0, 255));
    EXPECT_EQ(Pane()->ShownImage().pixel(0, 0), qRgb(255, 0, 0));
    Select("bytes.bin");
    WaitFor("bytes.bin");
    EXPECT_EQ(Pane()->HexView()->LineCount(), 16);
    EXPECT_EQ(Pane()->HexView()->LineText(0),
              "00000000  00 01 02 03 04 05 06 07  08 09 0A 0B 0C 0D 0E 0F  ................");
    EXPECT_EQ(Pane()->HexView()->LineText(4),
              "00000040  40 41 42 43 44 45 46 47  48 49 4A 4B 4C 4D 4E 4F  @ABCDEFGHIJKLMNO");
}

TEST_F(PreviewTest, ALongFileShowsItsFirstMegabyte) {
    Select("long.txt");
    WaitFor("long.txt");
    ASSERT_EQ(Pane()->CurrentKind(), Shown::Text) << Pane()->Caption().toStdString();
    const std::string expected = LongText((1u << 20) + 300000);
    const QString shown = Pane()->ShownText();
    // Cut at 1 MiB; a character the cut splits is left out rather than shown as garbage.
    EXPECT_TRUE(QString::fromUtf8(expected.substr(0, 1u << 20)).startsWith(shown));
    EXPECT_GE(shown.toUtf8().size(), (1 << 20) - 3);
    EXPECT_TRUE(Pane()->Caption().contains("1,348,576 bytes, the first 1,048,576 bytes shown"))
        << Pane()->Caption().toStdString();
}

TEST_F(PreviewTest, MovingQuicklyThroughTheListEndsOnTheLastFile) {
    for (int round = 0; round < 3; ++round) {
        for (const char* name : {"long.txt", "red.png", "bytes.bin", "utf8.txt", "long.txt"}) {
            Select(name);
            QCoreApplication::processEvents();
        }
    }
    Select("latin.ini");
    WaitFor("latin.ini");
    // Results for the files passed over may still arrive: none of them may replace this one.
    QTest::qWait(200);
    EXPECT_TRUE(Pane()->Caption().startsWith("latin.ini"));
    EXPECT_EQ(Pane()->CurrentKind(), Shown::Text);

    // Nothing focused, nothing shown; F3 hides the pane again.
    List()->Selection()->clear();
    QTest::qWait(50);
    EXPECT_EQ(Pane()->CurrentKind(), Shown::Nothing);
    Press(Qt::Key_F3);
    EXPECT_FALSE(Pane()->isVisible());
}

}  // namespace

// Another program wrote the very file the archive is read from (as `cp -p` does, size and times
// kept): what lies at an entry's offset is no longer that entry, so the pane shows why instead.
TEST_F(PreviewTest, AnArchiveRewrittenInPlaceIsNotShown) {
    Select("utf8.txt");
    WaitFor("utf8.txt");
    const std::string path = Doc()->archive.SourcePath();
    varnex::test::RewriteInPlace(path, varnex::test::ReadAll(path), true);
    ASSERT_TRUE(Doc()->archive.SourceChanged()) << path;
    Select("latin.ini");
    for (int i = 0; i < 1000 && (Pane()->CurrentKind() == Shown::Reading ||
                                 !Pane()->Caption().startsWith(QStringLiteral("latin.ini")));
         ++i) {
        QTest::qWait(10);
    }
    EXPECT_EQ(Pane()->CurrentKind(), Shown::Damaged);
    bool told = false;
    for (const QLabel* label : Pane()->findChildren<QLabel*>())
        told = told || label->text() == QString::fromUtf8(varnex::ERROR_SOURCE_CHANGED);
    EXPECT_TRUE(told);
}
