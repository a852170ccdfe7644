/*
 * Maps between the position of an item in the compression list and the level the engines take. One
 * constant table drives the filling and both lookups, so an item's index is its row there.
 */
#include "transfer/dialogs/CompressionChoice.h"

#include <QComboBox>

#include <iterator>

namespace {

struct Compression {
    const char* text;
    int level;
};

constexpr int kDefaultLevel = 6;  // what zlib's default (-1) stands for
constexpr int kDefaultChoice = 4;

constexpr Compression kCompression[] = {
    {"Don't compress data", 0},
    {"Fastest compression (Level 1)", 1},
    {"Fast compression (Level 3)", 3},
    {"Medium compression (Level 5)", 5},
    {"Default compression (Level 6)", -1},
    {"High compression (Level 7)", 7},
    {"Best compression (Level 9)", 9},
};
// Moving or inserting rows without adjusting kDefaultChoice stops the build here.
static_assert(kCompression[kDefaultChoice].level == -1);

}  // namespace

void FillCompressionChoices(QComboBox* combo) {
    for (const Compression& item : kCompression) combo->addItem(QString::fromUtf8(item.text));
}

int CompressionLevelOfChoice(int index) {
    if (index < 0 || index >= int(std::size(kCompression))) return -1;
    return kCompression[index].level;
}

// Levels without a row, such as 2, 4 or 8, come back as index 4, so converting that index again
// yields -1 rather than the level passed in.
int CompressionChoiceOf(int level) {
    if (level == kDefaultLevel) return kDefaultChoice;
    for (int i = 0; i < int(std::size(kCompression)); ++i) {
        if (kCompression[i].level == level) return i;
    }
    return kDefaultChoice;
}
