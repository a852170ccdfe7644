/*
 * Gives the verbs of varnex-cli one way to open and save archives, turn typed text into archive
 * bytes, and print. Typed names go from UTF-8 to Windows-1252 on the way in, and Display takes
 * them back on the way out. Error lines pass through EscapeControls as a whole, while WriteStdout
 * writes its text as given, so callers escape names before handing them over. The checks print
 * their own reason and return false, which leaves the caller only an exit code to choose.
 */
#include "cli/Common.h"

#include <CLI/CLI.hpp>
#include <cstdio>

#include "archive/Archive.h"
#include "archive/ArchivePath.h"
#include "archive/Codepage.h"
#include "archive/Entries.h"
#include "platform/File.h"
#include "archive/NameRules.h"
#include "cli/Commands.h"
#include "transfer/TransferSummary.h"

namespace varnex::cli {

namespace {

// Length of the well-formed UTF-8 sequence that `s` begins with, 0 when it is none. The second
// byte's range shuts out overlong forms and surrogates, so no terminal decodes a hidden control.
size_t Utf8SequenceLength(std::string_view s) {
    // Reads past the end give 0, which is below every allowed range, so a sequence cut short by
    // the end of the text is rejected.
    auto byte = [s](size_t i) { return i < s.size() ? static_cast<unsigned char>(s[i]) : 0u; };
    unsigned lead = byte(0);
    if (lead < 0x80) return 1;
    size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                    : lead >= 0xE0 && lead <= 0xEF ? 3
                    : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                   : 0;
    // For example, ED A0 80 would be the surrogate U+D800: lead ED caps the second byte at 9F, so
    // A0 is refused.
    unsigned low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
    unsigned high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
    if (length == 0 || byte(1) < low || byte(1) > high) return 0;
    for (size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
    }
    return length;
}

// One character of a text: its length in bytes, and the value to show escaped (-1: shown as is).
struct TextUnit {
    size_t length;
    int escape;
};

// `s` must not be empty. The length returned is at least 1, so loops that step by it always
// advance.
TextUnit NextUnit(std::string_view s) {
    auto lead = static_cast<unsigned char>(s[0]);
    if (lead < 0x80) return {1, lead < 0x20 || lead == 0x7F ? int(lead) : -1};
    size_t length = Utf8SequenceLength(s);
    // Only the lead byte is consumed, so what follows is judged afresh: E2 1B yields "\xe2" and
    // then "\x1b", and the ESC cannot hide behind a broken lead.
    if (length == 0) return {1, int(lead)};
    auto second = static_cast<unsigned char>(s[1]);
    if (lead == 0xC2 && second < 0xA0) return {2, int(second)};  // C1: U+0080 to U+009F
    return {length, -1};
}

// `value` must lie in 0 to 255, since its two halves index the digit table: 0x1B gives digits 1
// and b.
void AppendEscape(std::string& out, int value) {
    if (value == '\t') {
        out += "\\t";
    } else if (value == '\n') {
        out += "\\n";
    } else if (value == '\r') {
        out += "\\r";
    } else {
        static const char kDigits[] = "0123456789abcdef";
        out += "\\x";
        out += kDigits[value >> 4];
        out += kDigits[value & 15];
    }
}

}  // namespace

// Text that Display has already escaped passes through unchanged, because escapes are printable
// ASCII and the backslash is not itself escaped.
void PrintError(const std::string& file, const std::string& reason) {
    // Names reach this line from archives, disks and command lines: none may drive the terminal.
    std::string line = EscapeControls("varnex-cli: " + file + ": " + reason);
    // Added after the escaping, which would otherwise turn it into a visible "\n".
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
}

CLI::App* AddVerb(CLI::App& app, const std::string& name, const std::string& description) {
    return app.add_subcommand(name, description);
}

void AddVerboseFlag(CLI::App* verb, bool& verbose, const std::string& description) {
    verb->add_flag("-v,--verbose", verbose, description);
}

bool OpenArchive(Archive& archive, const std::string& path) {
    if (archive.Open(path.c_str())) return true;
    PrintError(path, archive.LastError().empty() ? "cannot open the archive" : archive.LastError());
    return false;
}

bool SaveArchive(Archive& archive, const std::string& path) {
    if (archive.Save(path.c_str(), nullptr, nullptr)) return true;
    PrintError(path, "cannot save: " + archive.LastError());
    return false;
}

// An unfinished run is partial even when no failure was recorded; a counts line that cannot be
// written outranks both results.
int FinishRun(const TransferSummary& summary, bool finished) {
    if (!WriteStdout(CountsLine(summary) + "\n")) return EXIT_FAILED;
    bool failed = !summary.failures.empty() || summary.failedUnnamed != 0;
    return finished && !failed ? EXIT_DONE : EXIT_PARTIAL;
}

// The flush brings out errors such as a full disk here, which fwrite alone could leave unnoticed
// in the buffer.
bool WriteStdout(std::string_view text) {
    if (std::fwrite(text.data(), 1, text.size(), stdout) == text.size() &&
        std::fflush(stdout) == 0) {
        return true;
    }
    PrintError("<stdout>", "write error: " + SystemErrorText());
    return false;
}

std::string EscapeControls(std::string text) {
    std::string_view view(text);
    size_t clean = 0;
    TextUnit unit{};
    // Stops at the first unit that needs an escape; `clean` is then the length of the prefix that
    // can be copied whole.
    while (clean < view.size() && (unit = NextUnit(view.substr(clean))).escape < 0) {
        clean += unit.length;
    }
    // Nearly every text is clean and goes back without a copy.
    if (clean == view.size()) return text;
    std::string out(view.substr(0, clean));
    out.reserve(text.size() + 8);
    // The step uses the length of the unit just handled, as the body sets `unit` before the
    // increment runs.
    for (size_t at = clean; at < view.size(); at += unit.length) {
        unit = NextUnit(view.substr(at));
        if (unit.escape < 0) {
            out.append(view.substr(at, unit.length));
        } else {
            AppendEscape(out, unit.escape);
        }
    }
    return out;
}

// C0 bytes pass through untouched, so line breaks between JSON tokens survive.
std::string EscapeJsonControls(const std::string& json) {
    std::string out;
    out.reserve(json.size());
    for (size_t i = 0; i < json.size(); ++i) {
        auto c = static_cast<unsigned char>(json[i]);
        // Outside strings JSON is plain ASCII, and 0xC2 only ever leads a two-byte character.
        bool c1 =
            c == 0xC2 && i + 1 < json.size() && static_cast<unsigned char>(json[i + 1]) < 0xA0;
        if (c != 0x7F && !c1) {
            out += json[i];
            continue;
        }
        unsigned value = c1 ? static_cast<unsigned char>(json[++i]) : c;
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\u%04x", value);
        out += escape;
    }
    return out;
}

std::string Display(std::string_view bytes) {
    // Conversion has to come first: the Windows-1252 byte E9 (é) is not UTF-8 by itself and would
    // be shown as "\xe9".
    return EscapeControls(Cp1252ToUtf8(bytes));
}

bool ToArchiveName(const std::string& archiveFile, std::string_view typed, std::string* bytes) {
    if (Utf8ToCp1252(typed, bytes)) return true;
    PrintError(archiveFile, std::string(typed) + ": the name has no Windows-1252 form");
    return false;
}

bool ToArchivePath(const std::string& archiveFile, std::string_view typed, std::string* path) {
    std::string bytes;
    if (!ToArchiveName(archiveFile, typed, &bytes)) return false;
    *path = NormalizeArchivePath(bytes);
    // Tested after normalizing, so input that is reduced to nothing is refused as well; `*path`
    // has been overwritten by then.
    if (path->empty()) {
        PrintError(archiveFile, "'" + std::string(typed) + "': empty archive path");
        return false;
    }
    return true;
}

bool NameAccepted(const std::string& archiveFile, std::string_view name, const char* reason) {
    if (!reason) return true;
    PrintError(archiveFile, Display(name) + ": " + reason);
    return false;
}

bool CheckNewFolderName(const std::string& archiveFile, const Archive& archive,
                        const std::string& path) {
    return NameAccepted(archiveFile, path, CheckNewFolderPath(path, &archive));
}

bool CheckNewFolder(const std::string& archiveFile, const Archive& archive,
                    const std::string& path) {
    // The clash check runs only once the name has passed, so at most one reason is printed.
    return CheckNewFolderName(archiveFile, archive, path) &&
           NameAccepted(archiveFile, path, CheckFolderFileClash(archive, path));
}

}  // namespace varnex::cli
