#pragma once
// The program's arguments as UTF-8, as every path inside is.

namespace varnex::platform {

/// Replaces `argv` with the arguments in UTF-8. POSIX passes them as given; Windows hands main()
/// them in the ANSI code page, which turns a name outside it into '?', so they are taken again
/// from the UTF-16 command line. The strings live as long as the program.
void Utf8Arguments(int* argc, char*** argv);

}  // namespace varnex::platform
