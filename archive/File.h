#pragma once
// The file layer belongs to the platform layer; this name stays for callers outside the engine.
#include "platform/File.h"
