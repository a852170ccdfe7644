#include "platform/Arguments.h"

namespace varnex::platform {

// The system passes the bytes as typed: nothing to convert.
void Utf8Arguments(int*, char***) {}

}  // namespace varnex::platform
