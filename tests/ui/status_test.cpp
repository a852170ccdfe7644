// The status bar's counts: the texts of each count, and the totals "Update Status" puts in.
#include <gtest/gtest.h>

#include <QLabel>
#include <QString>

#include <cstdint>
#include <vector>

#include "FrameFixture.h"
#include "framework/Resource.h"
#include "ui/StatusCounts.h"

namespace {

TEST(StatusTextTest, CountsReadAsTabled) {
    const std::vector<std::pair<std::uint32_t, QString>> files = {
        {0, "0 Files"},
        {1, "1 Files"},
        {999, "999 Files"},
        {1000, "1,000 Files"},
        {1005, "1,005 Files"},
        {999999, "999,999 Files"},
        {1000000, "1,000,000 Files"},
        {1020000, "1,020,000 Files"},
        {4294967295U, "4,294,967,295 Files"},
    };
    for (const auto& [count, text] : files) EXPECT_EQ(FormatFiles(count), text) << count;
    EXPECT_EQ(FormatFolders(0), "0 Folders");
    EXPECT_EQ(FormatFolders(1042), "1,042 Folders");

    const std::vector<std::pair<std::uint64_t, QString>> bytes = {
        {0, "0 bytes"},
        {1, "1 byte"},
        {1023, "1,023 bytes"},
        {1024, "1.0 KB"},
        {1126, "1.1 KB"},
        {65536, "64.0 KB"},
        {1048524, "1,023.9 KB"},
        {1048575, "1,024.0 KB"},  // the unit by the exact count, as varnex-cli --human
        {1048576, "1.0 MB"},
        {100431872, "95.8 MB"},
        {4294967295ULL, "4.0 GB"},
        {8589934590ULL, "8.0 GB"},  // past 4 GiB: no wrap
    };
    for (const auto& [count, text] : bytes) EXPECT_EQ(FormatBytes(count), text) << count;
}

class StatusBarTest : public AppTest {};

TEST_F(StatusBarTest, UpdateStatusCountsTheArchiveIn64Bits) {
    ASSERT_TRUE(Start());
    Drain();
    EXPECT_EQ(Frame()->GetPaneText(1), "0 Files");
    EXPECT_EQ(Frame()->GetPaneText(2), "0 Folders");
    EXPECT_EQ(Frame()->GetPaneText(3), "0 bytes");

    // Two files of the largest size and one without data yet (original size 0).
    varnex::Archive& archive = Doc()->archive;
    varnex::FolderEntry* folder = archive.InsertFolder("maps");
    for (const char* name : {"a.trn", "b.trn"}) {
        varnex::test::ForgeSizes(archive, archive.InsertFile(name, folder), 0, 0xFFFFFFFFU);
    }
    archive.InsertFile("empty.txt", nullptr);
    Frame()->PostCommand(ID_UPDATE_STATUS);
    EXPECT_EQ(Frame()->GetPaneText(1), "0 Files");  // posted: not before the loop runs
    Drain();
    EXPECT_EQ(Frame()->GetPaneText(1), "3 Files");
    EXPECT_EQ(Frame()->GetPaneText(2), "1 Folders");
    EXPECT_EQ(Frame()->GetPaneText(3), "8.0 GB");
    const QString bytesPane = QStringLiteral("indicator%1").arg(ID_INDICATOR_BYTES);
    EXPECT_EQ(Frame()->findChild<QLabel*>(bytesPane)->toolTip(), "8,589,934,590 bytes");
}

}  // namespace
