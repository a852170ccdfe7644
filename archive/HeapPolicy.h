#pragma once
// The heap policy belongs to the platform layer; this name stays for the editor's callers.
#include "platform/HeapPolicy.h"
