#pragma once
// One object of a type per thread, destroyed when its thread ends. thread_local serves on POSIX;
// with mingw-w64 an object's destructor can run after its thread's storage was handed to another
// use (it then frees what it never held), so on Windows the object lives on the heap behind a
// fiber-local slot whose callback destroys it at the thread's end.
namespace varnex::platform {

#ifdef _WIN32
/// A fiber-local slot whose value `destroy` is given when its thread ends.
class ThreadSlot {
  public:
    explicit ThreadSlot(void (*destroy)(void*));
    [[nodiscard]] void* Get() const;
    void Set(void* value) const;

  private:
    unsigned long index_;
};
#endif

/// The calling thread's object; each call site names a Tag type of its own, so that two sites
/// keeping the same type keep two objects.
template <class T, class Tag>
T& PerThread() {
#ifdef _WIN32
    static const ThreadSlot slot([](void* p) { delete static_cast<T*>(p); });
    void* p = slot.Get();
    if (!p) {
        p = new T();
        slot.Set(p);
    }
    return *static_cast<T*>(p);
#else
    thread_local T object;
    return object;
#endif
}

}  // namespace varnex::platform
