#include "platform/PerThread.h"

#include <windows.h>

#include <new>

namespace varnex::platform {

// The callback takes the slot's value, as the destroyer does: one calling convention on x64.
ThreadSlot::ThreadSlot(void (*destroy)(void*))
    : index_(FlsAlloc(reinterpret_cast<PFLS_CALLBACK_FUNCTION>(destroy))) {
    if (index_ == FLS_OUT_OF_INDEXES) throw std::bad_alloc();
}

void* ThreadSlot::Get() const {
    return FlsGetValue(index_);
}

void ThreadSlot::Set(void* value) const {
    if (!FlsSetValue(index_, value)) throw std::bad_alloc();
}

}  // namespace varnex::platform
