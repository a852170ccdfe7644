#include "platform/Arguments.h"

#include <windows.h>
// after windows.h, whose types it uses
#include <shellapi.h>

#include <string>
#include <vector>

#include "platform/Utf16.h"

namespace varnex::platform {

void Utf8Arguments(int* argc, char*** argv) {
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide) return;  // the code page's arguments are kept
    static std::vector<std::string> texts;
    static std::vector<char*> pointers;
    texts.resize(size_t(count));
    for (int i = 0; i < count; ++i) {
        const auto* units = reinterpret_cast<const char16_t*>(wide[i]);
        if (!Utf8FromUtf16(units, &texts[size_t(i)])) {
            LocalFree(wide);
            return;  // a lone surrogate: no UTF-8 form
        }
    }
    LocalFree(wide);
    for (std::string& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    *argc = count;
    *argv = pointers.data();
}

}  // namespace varnex::platform
