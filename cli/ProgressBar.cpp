/*
 * Draws a one-line progress bar on stderr and prints transfer problems above it. SetStage and
 * StepIt change the counters and call Draw, which skips redraws that come too soon, while
 * SetAction just stores text for the next drawing. Draw marks the bar as shown, and Clear uses
 * that mark to erase the line before Ask prints or the object goes away.
 */
#include "cli/ProgressBar.h"

#include <cstdio>

#include "cli/Commands.h"
#include "cli/Common.h"
#include "platform/Terminal.h"

namespace varnex::cli {
namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds(100);
constexpr unsigned kBarWidth = 24;

// Cuts UTF-8 text to at most `width` characters, never inside a character.
std::string CutToWidth(const std::string& text, size_t width) {
    size_t chars = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        // With width 3, "abcd" is cut when the fourth character starts, at byte 3; continuation
        // bytes are not counted.
        if (chars++ == width) return text.substr(0, i);
    }
    return text;
}

}  // namespace

unsigned TerminalWidth() {
    unsigned columns = platform::StderrColumns();
    return columns > 0 ? columns : 80;
}

ProgressBar::ProgressBar(bool stopOnError)
    : tty_(platform::StderrIsTerminal()), stopOnError_(stopOnError) {}

ProgressBar::~ProgressBar() {
    Clear();
}

void ProgressBar::SetStage(const std::string& stage, uint32_t steps) {
    stage_ = stage;
    steps_ = steps;
    done_ = 0;
    Draw(true);
}

void ProgressBar::SetAction(const std::string& action) {
    action_ = action;
}

void ProgressBar::StepIt() {
    ++done_;
    // The last step is drawn even within the redraw interval, so the bar does not stop short of
    // its end.
    Draw(done_ == steps_);
}

TransferAnswer ProgressBar::Ask(const TransferQuestion& question) {
    Clear();
    std::string text = question.message;
    if (!question.reason.empty()) text += " (" + question.reason + ")";
    PrintError(question.path, text);
    return stopOnError_ ? TransferAnswer::Cancel : TransferAnswer::Ok;
}

void ProgressBar::Clear() {
    if (!shown_) return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    shown_ = false;
}

void ProgressBar::Draw(bool force) {
    if (!tty_) return;
    auto now = std::chrono::steady_clock::now();
    if (!force && now - lastDraw_ < kRedrawInterval) return;
    lastDraw_ = now;
    uint32_t done = done_ < steps_ ? done_ : steps_;
    // Step 3 of 8 gives 37 percent and 9 filled cells; a stage without steps shows as full.
    unsigned percent = steps_ ? unsigned(uint64_t(done) * 100 / steps_) : 100;
    unsigned filled = steps_ ? unsigned(uint64_t(done) * kBarWidth / steps_) : kBarWidth;
    // The action names an entry or a disk path: escaped here, where it meets the terminal.
    std::string line = EscapeControls(stage_) + " [" + std::string(filled, '#') +
                       std::string(kBarWidth - filled, '-') + "] " + std::to_string(percent) +
                       "% " + std::to_string(done) + "/" + std::to_string(steps_) + " ";
    unsigned width = TerminalWidth();
    // One column stays free so that the cursor does not wrap to a new line.
    size_t room = width > line.size() + 1 ? width - line.size() - 1 : 0;
    line = CutToWidth(line + EscapeControls(action_), line.size() + room);
    std::fprintf(stderr, "\r\033[K%s", line.c_str());
    std::fflush(stderr);
    shown_ = true;
}

}  // namespace varnex::cli
