#pragma once
// The compression items the import dialog and the settings offer, from "Don't compress data" to
// "Best compression (Level 9)". An item's index is what the dialogs exchange; its level is what
// the engines take (0 stores plain, -1 is zlib's default, level 6).
class QComboBox;

/// Fills `combo` with the compression items, in their order.
void FillCompressionChoices(QComboBox* combo);
/// The level of item `index`; -1 (the default level) for an index out of range.
[[nodiscard]] int CompressionLevelOfChoice(int index);
/// The item that stands for `level` (0 to 9, or -1 for the default); the default item when no
/// item has that level.
[[nodiscard]] int CompressionChoiceOf(int level);
