// varnex-cli list: one line per file, or the whole table as JSON, in the tables' order. The lines
// show names with their controls escaped; the JSON carries every name exactly. Both are written
// a piece at a time, so that listing a million files needs little more than the tables.
#include <CLI/CLI.hpp>
#include <charconv>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <string_view>
#include <unordered_map>

#include "archive/Archive.h"
#include "archive/ArchiveFormat.h"
#include "archive/Codepage.h"
#include "archive/FileTypeTable.h"
#include "archive/SizeText.h"
#include "cli/Commands.h"
#include "cli/Common.h"

namespace varnex::cli {
namespace {

using Json = nlohmann::ordered_json;

std::string_view NameOf(const FolderEntry& folder) {
    return folder.Name();
}
std::string_view NameOf(const FileEntry& file) {
    return file.Name();
}

void AppendNumber(std::string& out, uint64_t value) {
    char digits[24];
    auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

// Collects the output and writes it whenever a piece is full; per-field stream output is far
// too slow for 100,000 files, and the whole text at once too large for a million.
class Output {
  public:
    explicit Output(bool json) : json_(json) { text_.reserve(kPiece + 4096); }

    std::string& Text() { return text_; }

    /// Writes what was collected once a piece is full (or always with `last`); false when
    /// standard output refused it, which has then been said.
    bool Flush(bool last = false) {
        if (text_.size() < kPiece && !last) return true;
        // The JSON is cut only between records, so no escape is cut in two.
        const bool written = WriteStdout(json_ ? EscapeJsonControls(text_) : text_);
        text_.clear();
        return written;
    }

  private:
    static constexpr size_t kPiece = size_t(1) << 20;
    bool json_;
    std::string text_;
};

// Lines of "path<TAB>type<TAB>size<TAB>ratio<TAB>packed": sizes in bytes, or as people read them.
bool PlainListing(const Archive& archive, bool human) {
    std::unordered_map<const FolderEntry*, std::string> prefixes;
    prefixes.reserve(archive.FolderCount());
    for (const FolderEntry* folder : archive.Folders()) {
        prefixes[folder] = Display(NameOf(*folder)) + '\\';
    }
    auto size = [human](std::string& out, uint32_t bytes) {
        if (human) {
            out += SizeForPeople(bytes);
        } else {
            AppendNumber(out, bytes);
        }
    };
    Output output(false);
    std::string& out = output.Text();
    for (const FileEntry* file : archive.Files()) {
        if (file->Folder()) out += prefixes[file->Folder()];
        out += Display(NameOf(*file));
        out += '\t';
        // An unknown extension is named in its type, so the type is shown as a name is.
        out += Display(FileTypeTable::Lookup(file->Extension()).typeName);
        out += '\t';
        size(out, file->OriginalSize());
        out += '\t';
        AppendNumber(out, uint64_t(SavedPercent(file->StoredSize(), file->OriginalSize())));
        out += " %\t";
        size(out, file->StoredSize());
        out += '\n';
        if (!output.Flush()) return false;
    }
    return output.Flush(true);
}

// A JSON string of a Windows-1252 name.
void AppendName(std::string& out, std::string_view name) {
    out += Json(Cp1252ToUtf8(name)).dump();
}

// The same object nlohmann::json would print for the whole tables, one record at a time:
// {"signature":..,"version":..,"folders":[{"index":..,"name":..}],"files":[{..}]}
bool JsonListing(const Archive& archive) {
    Output output(true);
    std::string& out = output.Text();
    const bool docp = archive.Signature() == SIGNATURE_DOCP;
    out += "{\"signature\":";
    out += Json(SignatureText(archive.Signature())).dump();
    out += ",\"version\":";
    AppendNumber(out, docp ? VERSION_DOCP : VERSION_NORK);
    out += ",\"folders\":[";
    std::unordered_map<const FolderEntry*, std::string> names;
    names.reserve(archive.FolderCount());
    const char* comma = "";
    for (const FolderEntry* folder : archive.Folders()) {
        std::string& name = names[folder];
        AppendName(name, NameOf(*folder));
        out += comma;
        out += "{\"index\":";
        AppendNumber(out, folder->TableIndex());
        out += ",\"name\":" + name + '}';
        comma = ",";
        if (!output.Flush()) return false;
    }
    out += "],\"files\":[";
    comma = "";
    for (const FileEntry* file : archive.Files()) {
        out += comma;
        out += "{\"folder\":";
        out += file->Folder() ? names[file->Folder()] : "\"\"";
        out += ",\"name\":";
        AppendName(out, NameOf(*file));
        out += ",\"offset\":";
        AppendNumber(out, file->Data().offset);
        out += ",\"stored\":";
        AppendNumber(out, file->StoredSize());
        out += ",\"original\":";
        AppendNumber(out, file->OriginalSize());
        out += file->IsCompressed() ? ",\"compressed\":true}" : ",\"compressed\":false}";
        comma = ",";
        if (!output.Flush()) return false;
    }
    out += "]}\n";
    return output.Flush(true);
}

int RunList(const std::string& path, bool json, bool human) {
    Archive archive;
    if (!OpenArchive(archive, path)) return EXIT_FAILED;
    const bool written = json ? JsonListing(archive) : PlainListing(archive, human);
    return written ? EXIT_DONE : EXIT_FAILED;
}

}  // namespace

void RegisterList(CLI::App& app, int& exitCode) {
    CLI::App* verb = AddVerb(app, "list",
                             "One line per file: path, type, size, ratio, packed size "
                             "(tab-separated; sizes in bytes), or the tables as JSON.");
    auto path = std::make_shared<std::string>();
    auto json = std::make_shared<bool>(false);
    auto human = std::make_shared<bool>(false);
    verb->add_flag("--json", *json, "Print the folder and file tables as one JSON object");
    // Not excluding --json: the shell completion reads options with a second word as taking
    // a value. The JSON always carries exact bytes.
    verb->add_flag("-H,--human", *human,
                   "Lines with sizes as people read them: bytes below 1 KiB, then KB, MB, GB "
                   "(of 1024)");
    verb->add_option("ARCHIVE", *path, "The .pak archive")->required();
    verb->callback([path, json, human, &exitCode] { exitCode = RunList(*path, *json, *human); });
}

}  // namespace varnex::cli
