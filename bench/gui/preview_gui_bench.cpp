// The preview pane on the 100,000-file archive, offscreen: from the selection of a file to its
// preview painted, for a 4 MiB PNG (stored plain, as zlib cannot shrink it), a 4 MiB BMP and a
// 1 MiB text (both stored as zlib streams), and a 4 MiB text of which the first 1 MiB is shown.
// Each should stay below 100 ms.
#include "GuiBench.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QEventLoop>
#include <QImage>
#include <QRandomGenerator>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <string>

#include "app/VarnexDoc.h"
#include "ui/FileListModel.h"
#include "ui/LeftView.h"
#include "ui/PreviewPane.h"
#include "ui/VarnexView.h"

namespace {

constexpr int kFolders = 10000;
constexpr int kFiles = 100000;

// Stores `bytes` as the data of a new root file, compressed when that saves space.
void Store(varnex::Archive& archive, const char* name, const QByteArray& bytes) {
    varnex::FileEntry* file = archive.InsertFile(name, nullptr);
    varnex::DataBuffer* buffer = archive.NewBuffer();
    if (!buffer->Allocate(uint32_t(bytes.size()), false)) std::abort();
    std::memcpy(buffer->GetData(), bytes.data(), size_t(bytes.size()));
    buffer->SetOriginalSize(uint32_t(bytes.size()));
    if (!buffer->Compress(6) || !archive.StoreEntry(file, buffer)) std::abort();
    buffer->Release();
}

// A picture of just over 4 MiB in `format` (both store 3 bytes a pixel here: 1183 x 1183 x 3).
// Noise in every channel keeps a PNG at its raw size; noise in one channel of a BMP leaves
// zlib something to shrink, so that one is stored as a zlib stream.
QByteArray Picture(const char* format, bool noiseEverywhere) {
    QImage image(1183, 1183, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            line[x] = noiseEverywhere ? 0xff000000u | random.bounded(1u << 24)
                                      : qRgb(x / 5, y / 5, int(random.bounded(256u)));
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QByteArray Text(int size) {
    QByteArray text;
    for (int i = 0; text.size() < size; ++i) {
        text += "Line " + QByteArray::number(i) + " of the level script, with some words.\n";
    }
    text.truncate(size);
    return text;
}

struct Editor {
    std::unique_ptr<CVarnexDoc> doc = std::make_unique<CVarnexDoc>();
    CLeftView* tree = new CLeftView;
    CVarnexView* list = new CVarnexView;
    CPreviewPane* preview = new CPreviewPane;

    Editor() {
        varnex::Archive& archive = doc->archive;
        char name[64];
        const std::vector<varnex::FolderEntry*> folders = SpreadFolders(archive, kFolders);
        for (int i = 0; i < kFiles - 4; ++i) {
            std::snprintf(name, sizeof name, "file%07d.txt", i);
            archive.InsertFile(name, folders[i % folders.size()]);
        }
        Store(archive, "image.png", Picture("PNG", true));
        Store(archive, "image.bmp", Picture("BMP", false));
        Store(archive, "text.txt", Text(1 << 20));
        Store(archive, "long.txt", Text(4 << 20));
        doc->AddView(tree);
        doc->AddView(list);
        preview->Watch(list);
        list->resize(500, 600);
        preview->resize(500, 600);
        tree->show();
        list->show();
        preview->show();
        tree->OnInitialUpdate();
        list->OnInitialUpdate();
        QCoreApplication::processEvents();
    }
    ~Editor() {
        delete preview;
        delete tree;
        delete list;
    }

    void Select(const varnex::FileEntry* file) {
        const int row = file ? list->Model()->RowOf(file) : -1;
        list->Selection()->setCurrentIndex(
            list->Model()->index(row, 0),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
};

Editor& Shared() {
    static std::unique_ptr<Editor> editor = std::make_unique<Editor>();
    return *editor;
}

void BM_PreviewAfterSelection(benchmark::State& state, const char* name) {
    Editor& editor = Shared();
    const varnex::FileEntry* file = editor.doc->archive.FindFile(name, nullptr);
    for (auto _ : state) {
        state.PauseTiming();
        editor.Select(nullptr);
        QCoreApplication::processEvents();
        state.ResumeTiming();
        QEventLoop loop;
        QObject::connect(editor.preview, &CPreviewPane::Shows, &loop, &QEventLoop::quit);
        editor.Select(file);
        loop.exec();
        editor.preview->repaint();
    }
    state.counters["bytes"] = file->OriginalSize();
    state.counters["stored"] = file->StoredSize();
}
BENCHMARK_CAPTURE(BM_PreviewAfterSelection, png_4MiB, "image.png")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_PreviewAfterSelection, bmp_4MiB_zlib, "image.bmp")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_PreviewAfterSelection, text_1MiB_zlib, "text.txt")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_PreviewAfterSelection, text_4MiB_first_1MiB, "long.txt")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return RunGuiBenchmarks(argc, argv);
}
