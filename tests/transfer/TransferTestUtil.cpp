#include "TransferTestUtil.h"

#include <algorithm>
#include <filesystem>

#include "tests/archive/TestUtil.h"

namespace varnex::test {

void RecordingObserver::SetStage(const std::string& stage, uint32_t count) {
    stages.push_back(stage + "/" + std::to_string(count));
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
    std::filesystem::create_directories(path);
}

std::vector<std::string> TreeContents(const std::string& dir) {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
        if (!e.is_regular_file() || e.is_symlink()) continue;
        std::string rel = std::filesystem::relative(e.path(), dir).string();
        out.push_back(rel + "=" + ReadAll(e.path().string()));
    }
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace varnex::test
