// varnex-cli list: one line per file, or the whole table as JSON, in the tables' order. The lines
// show names with their controls escaped; the JSON carries every name exactly.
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
#include "cli/Commands.h"
#include "cli/Common.h"

namespace varnex::cli {
namespace {

std::string_view NameOf(const FolderEntry& folder) {
    return {folder.name, folder.nameLength};
}
std::string_view NameOf(const FileEntry& file) {
    return {file.name, file.nameLength};
}

void AppendNumber(std::string& out, int value) {
    char digits[16];
    auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

// Lines of "path<TAB>type<TAB>size<TAB>ratio<TAB>packed", formatted as the editor's file list
// shows them. Built in one buffer: per-field stream output is far too slow for 100,000 files.
std::string PlainListing(const Archive& archive) {
    std::unordered_map<const FolderEntry*, std::string> prefixes;
    prefixes.reserve(archive.FolderCount());
    for (const FolderEntry* folder : archive.Folders()) {
        prefixes[folder] = Display(NameOf(*folder)) + '\\';
    }
    std::string out;
    out.reserve(size_t(archive.FileCount()) * 72);
    for (const FileEntry* file : archive.Files()) {
        if (file->folder) out += prefixes[file->folder];
        out += Display(NameOf(*file));
        out += '\t';
        // An unknown extension is named in its type, so the type is shown as a name is.
        out += Display(FileTypeTable::Lookup(file->extension).typeName);
        out += '\t';
        out += FormatSize(file->originalSize);
        out += '\t';
        AppendNumber(out, SavedPercent(file->storedSize, file->originalSize));
        out += " %\t";
        out += FormatSize(file->storedSize);
        out += '\n';
    }
    return out;
}

std::string JsonListing(const Archive& archive) {
    using Json = nlohmann::ordered_json;
    Json folders = Json::array();
    std::unordered_map<const FolderEntry*, std::string> names;
    names.reserve(archive.FolderCount());
    for (const FolderEntry* folder : archive.Folders()) {
        std::string& name = names[folder] = Cp1252ToUtf8(NameOf(*folder));
        folders.push_back(Json{{"index", folder->index}, {"name", name}});
    }
    Json files = Json::array();
    for (const FileEntry* file : archive.Files()) {
        files.push_back(Json{{"folder", file->folder ? names[file->folder] : std::string()},
                             {"name", Cp1252ToUtf8(NameOf(*file))},
                             {"offset", file->dataOffset},
                             {"stored", file->storedSize},
                             {"original", file->originalSize},
                             {"compressed", file->IsCompressed()}});
    }
    bool docp = archive.signature == SIGNATURE_DOCP;
    Json root{{"signature", SignatureText(archive.signature)},
              {"version", docp ? VERSION_DOCP : VERSION_NORK},
              {"folders", std::move(folders)},
              {"files", std::move(files)}};
    return EscapeJsonControls(root.dump()) + '\n';
}

int RunList(const std::string& path, bool json) {
    Archive archive;
    if (!OpenArchive(archive, path)) return EXIT_FAILED;
    std::string out = json ? JsonListing(archive) : PlainListing(archive);
    return WriteStdout(out) ? EXIT_DONE : EXIT_FAILED;
}

}  // namespace

void RegisterList(CLI::App& app, int& exitCode) {
    CLI::App* verb = AddVerb(app, "list",
                             "One line per file: path, type, size, ratio, packed size "
                             "(tab-separated), or the tables as JSON.");
    auto path = std::make_shared<std::string>();
    auto json = std::make_shared<bool>(false);
    verb->add_flag("--json", *json, "Print the folder and file tables as one JSON object");
    verb->add_option("ARCHIVE", *path, "The .pak archive")->required();
    verb->callback([path, json, &exitCode] { exitCode = RunList(*path, *json); });
}

}  // namespace varnex::cli
