// The closing account of a run as the editor and the tool word it, and the figures each engine
// gives it: replaced files, what was passed over by reason, and the failures by name.
#include <gtest/gtest.h>

#include "TransferTestUtil.h"
#include "tests/archive/TestUtil.h"
#include "transfer/ExportEngine.h"
#include "transfer/ImportEngine.h"
#include "transfer/TransferSummary.h"

namespace varnex::test {
namespace {

// A reason with a zero count is dropped from the passed-over line: 1 existing entry, 0 dot-files
// and 2 dangling links give the total of 3 but two phrases, singular for 1 and plural for 2.
TEST(TransferSummaryText, CountsReasonsAndFailuresAreWorded) {
    struct Case {
        TransferSummary summary;
        const char* counts;
        const char* passedOver;
        const char* failures;  // at most two named
    };
    // In the last case the failed total adds the closing figure to the listed failures, 3 + 2 = 5,
    // while "(and 1 more)" counts the listed ones beyond the limit, 3 - 2 = 1.
    const Case cases[] = {
        {{0, "written", 0, 0, {}, {}, 0}, "0 written, 0 passed over, 0 failed", "", ""},
        {{3,
          "imported",
          1,
          3,
          {{1, "existing entry", "existing entries"},
           {0, "dot-file", "dot-files"},
           {2, "dangling link", "dangling links"}},
          {},
          0},
         "3 imported (1 replaced), 3 passed over, 0 failed",
         "passed over: 1 existing entry, 2 dangling links",
         ""},
        {{1, "written", 0, 0, {}, {{"a\\x", "why"}, {"b", "because"}, {"c", "so"}}, 2},
         "1 written, 0 passed over, 5 failed",
         "",
         "a\\x: why\nb: because\n(and 1 more)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CountsLine(c.summary), c.counts);
        EXPECT_EQ(PassedOverLine(c.summary), c.passedOver);
        EXPECT_EQ(FailureLines(c.summary, 2), c.failures);
    }
}

// Two runs of one engine show that its summary covers the latest run: the second reports 4
// written, not 5.
TEST(TransferSummaryFigures, ExportCountsReplacedFilesAndPassesOverByReason) {
    TempDir dir;
    Archive archive;
    AddFile(archive, nullptr, "old.txt", "new data");
    AddFile(archive, nullptr, "kept.txt", "new data");
    AddFile(archive, nullptr, "pic.bmp", "BM");
    AddFile(archive, nullptr, "fresh.txt", "fresh");
    std::string target = dir / "out";
    MakeDirs(target);
    WriteAll(target + "/old.txt", "old data");
    WriteAll(target + "/kept.txt", "old data");
    RecordingObserver observer;
    ExportEngine engine(archive, observer, Parallel());
    // Without overwriting and with the txt filter, old.txt and kept.txt are passed over as
    // existing and pic.bmp by its type, which leaves fresh.txt.
    ASSERT_TRUE(engine.Run(ExportScope::Archive, {}, {target, false, false, "txt"}));
    EXPECT_EQ(CountsLine(engine.Summary()), "1 written, 3 passed over, 0 failed");
    EXPECT_EQ(PassedOverLine(engine.Summary()),
              "passed over: 2 existing files, 1 file of another type");
    // Overwriting without a filter replaces old.txt, kept.txt and the fresh.txt of the first run;
    // pic.bmp is new, so 3 of the 4 are replacements.
    ASSERT_TRUE(engine.Run(ExportScope::Archive, {}, {target, false, true, ""}));
    EXPECT_EQ(CountsLine(engine.Summary()), "4 written (3 replaced), 0 passed over, 0 failed");
    EXPECT_EQ(ReadAll(target + "/old.txt"), "new data");
}

// One request mixes a replacement, a repeated path, a missing path and a folder, so the figures
// must stay apart within a single run.
TEST(TransferSummaryFigures, ImportCountsReplacedEntriesAndNamesEveryFailure) {
    TempDir dir;
    Archive archive;
    ASSERT_TRUE(archive.scratchFile != nullptr);
    AddFile(archive, nullptr, "a.txt", "old");
    const std::string src = dir / "src";
    MakeDirs(src);
    WriteAll(src + "/a.txt", "new");
    WriteAll(src + "/b.txt", "b");
    WriteAll(src + "/.dot", "d");
    RecordingObserver observer;
    ImportEngine engine(archive, observer, Parallel());
    // The second a.txt counts as named twice. The one reached through src is a separate entry,
    // because it lands in the folder src and not in the root.
    ImportRequest request{
        {src + "/a.txt", src + "/a.txt", dir / "missing", src}, 0, true, true, false};
    ASSERT_TRUE(engine.ImportFiles(request, {}));
    const TransferSummary summary = engine.Summary();
    // The root's a.txt replaced once; the folder src made with a.txt and b.txt.
    EXPECT_EQ(CountsLine(summary), "3 imported (1 replaced), 2 passed over, 1 failed");
    EXPECT_EQ(PassedOverLine(summary), "passed over: 1 file named twice, 1 dot-file");
    ASSERT_EQ(summary.failures.size(), 1u);
    EXPECT_EQ(summary.failures[0].name, dir / "missing");
    EXPECT_EQ(summary.failures[0].reason, "Failed to load file! (No such file or directory)");
    // The missing path is the one thing put to the observer; replacing a.txt and skipping the
    // repeat and the dot-file ask nothing.
    EXPECT_EQ(observer.questions.size(), 1u);
}

}  // namespace
}  // namespace varnex::test
