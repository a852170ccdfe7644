// The worker pools (checking an archive, the transfer pipeline) when the system cannot start all
// their threads, and when a check throws on a worker: every entry or step is still reported, in
// order, and the program goes on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WorkerAllocations.h"
#include "archive/Verify.h"
#include "archive/WorkerThreads.h"
#include "tests/archive/TestUtil.h"
#include "transfer/JobPipeline.h"

namespace varnex::test {
namespace {

// The archive's files in its own order, the order a check reports them in.
std::vector<std::string> Names(const Archive& a) {
    std::vector<std::string> names;
    for (const FileEntry* f : a.Files()) names.push_back(f->CName());
    return names;
}

void AddFiles(Archive& a, int count) {
    for (int i = 0; i < count; ++i) {
        const std::string name = "f" + std::to_string(i);
        AddFile(a, nullptr, name.c_str(), std::string(100 + i, char('a' + i % 26)), i % 2 ? 6 : 0);
    }
}

// Arms the thread-start hook for one scope.
struct ThreadStartFault {
    explicit ThreadStartFault(long k) { ThreadStartFaults::FailAt(k); }
    ~ThreadStartFault() { ThreadStartFaults::FailAt(0); }
};

TEST(WorkerPools, ACheckWithFewerThreadsThanAskedForStillReportsEveryEntry) {
    Archive a;
    AddFiles(a, 40);
    for (long failAt : {1L, 2L, 3L}) {
        SCOPED_TRACE("thread start " + std::to_string(failAt) + " fails");
        ThreadStartFault fault(failAt);
        const std::vector<Verified> seen = VerifyEntries(a, 4);
        ASSERT_EQ(seen.size(), 40u);
        for (size_t i = 0; i < seen.size(); ++i) {
            EXPECT_EQ(seen[i].name, Names(a)[i]);
            EXPECT_EQ(seen[i].fault, EntryFault::NONE) << seen[i].detail;
        }
    }
}

TEST(WorkerPools, ACheckThatThrowsOnAWorkerIsThatEntrysFault) {
    Archive a;
    // Streamed entries, which only the workers check: small ones the reporting thread may
    // check itself, and they then pass.
    for (int i = 0; i < 6; ++i) {
        const std::string name = "big" + std::to_string(i);
        ASSERT_NE(AddFile(a, nullptr, name.c_str(), Lines(2u << 20), 1), nullptr);
    }
    AddFiles(a, 6);
    std::vector<Verified> seen;
    {
        WorkerAllocationScope scope(WorkerAllocation::Throw);
        seen = VerifyEntries(a, 3);
    }
    ASSERT_EQ(seen.size(), 12u);
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].name, Names(a)[i]);
        if (seen[i].name.rfind("big", 0) == 0 || seen[i].fault != EntryFault::NONE) {
            EXPECT_NE(seen[i].fault, EntryFault::NONE) << seen[i].name;
            EXPECT_EQ(seen[i].detail, "could not be checked: not enough memory");
        }
    }
    EXPECT_EQ(VerifyEntries(a, 3).size(), 12u) << "the pool works again afterwards";
}

TEST(WorkerPools, APipelineWithFewerThreadsThanAskedForRunsEveryStepInOrder) {
    for (long failAt : {1L, 2L, 3L}) {
        SCOPED_TRACE("thread start " + std::to_string(failAt) + " fails");
        ThreadStartFault fault(failAt);
        TransferSettings settings;
        settings.workers = 3;
        std::vector<int> results(200, 0);
        std::vector<int> finished;
        {
            JobPipeline pipeline(settings);
            EXPECT_EQ(pipeline.HasWorkers(), failAt > 1);
            for (int i = 0; i < 200; ++i) {
                pipeline.Submit(
                    1, [&results, i] { results[size_t(i)] = i * i; },
                    [&finished, i](const std::string& thrown) {
                        EXPECT_EQ(thrown, "");
                        finished.push_back(i);
                        return true;
                    });
            }
            EXPECT_TRUE(pipeline.Drain());
        }
        ASSERT_EQ(finished.size(), 200u);
        for (int i = 0; i < 200; ++i) {
            EXPECT_EQ(finished[size_t(i)], i);
            EXPECT_EQ(results[size_t(i)], i * i);
        }
    }
}

}  // namespace
}  // namespace varnex::test
