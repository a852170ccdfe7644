/*
 * Records what a transfer reports as strings and counts a test can compare, and cancels the run at
 * a chosen question, poll or step. Ask and IsCancelled rely on what the earlier callbacks left
 * behind, so the outcome depends on the order in which the run calls them. The tree helpers take
 * UTF-8 paths, and on Windows a held handle keeps others from opening a file.
 */
#include "TransferTestUtil.h"

#ifdef _WIN32
#include <windows.h>
#endif

#include <algorithm>
#include <filesystem>

#include "tests/archive/TestUtil.h"

namespace varnex::test {

void RecordingObserver::SetStage(const std::string& stage, uint32_t count) {
    stages.push_back(stage + "/" + std::to_string(count));
    // Steps are counted per stage, so cancelAfterSteps = 3 takes effect only in a stage that
    // itself reaches three steps, not after three in all.
    steps = 0;
}

void RecordingObserver::SetAction(const std::string& action) {
    ++actions;
    lastAction = action;
}

void RecordingObserver::StepIt() {
    ++steps;
}

TransferAnswer RecordingObserver::Ask(const TransferQuestion& question) {
    questions.push_back(question.message + " " + question.path);
    reasons.push_back(question.reason);
    questionActions.push_back(lastAction);
    // The question is already stored, so the size is its 1-based number; only that one is
    // cancelled, later ones get Ok.
    bool cancel = cancelAtQuestion > 0 && int(questions.size()) == cancelAtQuestion;
    return cancel ? TransferAnswer::Cancel : TransferAnswer::Ok;
}

bool RecordingObserver::IsCancelled() {
    if (cancelAfterSteps > 0 && steps >= cancelAfterSteps) return true;
    return cancelAtPoll > 0 && ++polls >= cancelAtPoll;
}

TransferSettings Sequential() {
    return TransferSettings{0, uint64_t(24) << 20};
}

TransferSettings Parallel() {
    return TransferSettings{2, 4096};
}

void MakeDirs(const std::string& path) {
    std::filesystem::create_directories(std::filesystem::u8path(path));  // UTF-8 on Windows too
}

namespace {

std::string Utf8(const std::u8string& text) {
    return std::string(text.begin(), text.end());
}

}  // namespace

std::vector<std::string> TreeContents(const std::string& dir) {
    std::vector<std::string> out;
    for (const auto& e :
         std::filesystem::recursive_directory_iterator(std::filesystem::u8path(dir))) {
        // is_regular_file follows links, so a link to a file needs the second test to be left out.
        if (!e.is_regular_file() || e.is_symlink()) continue;
        std::string rel = Utf8(std::filesystem::relative(e.path(), dir).generic_u8string());
        out.push_back(rel + "=" + ReadAll(Utf8(e.path().u8string())));
    }
    std::sort(out.begin(), out.end());
    return out;
}

#ifdef _WIN32
HeldExclusively::HeldExclusively(const std::string& path)
    : handle_(CreateFileW(std::filesystem::u8path(path).wstring().c_str(), GENERIC_READ, 0, nullptr,
                          OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr)) {}

HeldExclusively::~HeldExclusively() {
    if (held()) CloseHandle(handle_);
}

bool HeldExclusively::held() const {
    return handle_ != INVALID_HANDLE_VALUE;
}
#endif

}  // namespace varnex::test
