// The little a C++ program needs when it links with no C runtime: the memory primitives the
// compiler may call, operator new and delete over the process heap, and the hooks for global
// objects (none of the stub's have destructors that must run: the process ends with ExitProcess).
// Built with -fno-builtin -fno-tree-loop-distribute-patterns, or the compiler turns these loops
// back into calls to themselves.
#include <windows.h>

#include <cstddef>

extern "C" {

void* memset(void* destination, int value, size_t n) {
    auto* d = static_cast<unsigned char*>(destination);
    while (n--)
        *d++ = static_cast<unsigned char>(value);
    return destination;
}

void* memcpy(void* destination, const void* source, size_t n) {
    auto* d = static_cast<unsigned char*>(destination);
    auto* s = static_cast<const unsigned char*>(source);
    while (n--)
        *d++ = *s++;
    return destination;
}

void* memmove(void* destination, const void* source, size_t n) {
    auto* d = static_cast<unsigned char*>(destination);
    auto* s = static_cast<const unsigned char*>(source);
    if (d < s) {
        while (n--)
            *d++ = *s++;
    } else {
        d += n;
        s += n;
        while (n--)
            *--d = *--s;
    }
    return destination;
}

int memcmp(const void* a, const void* b, size_t n) {
    auto* p = static_cast<const unsigned char*>(a);
    auto* q = static_cast<const unsigned char*>(b);
    for (; n; --n, ++p, ++q)
        if (*p != *q) return *p < *q ? -1 : 1;
    return 0;
}

int atexit(void (*)(void)) {
    return 0;
}

void __cxa_pure_virtual() {
    ExitProcess(255);
}

} // extern "C"

void* operator new(size_t n) {
    return HeapAlloc(GetProcessHeap(), 0, n);
}
void* operator new[](size_t n) {
    return HeapAlloc(GetProcessHeap(), 0, n);
}
void operator delete(void* p) noexcept {
    if (p) HeapFree(GetProcessHeap(), 0, p);
}
void operator delete[](void* p) noexcept {
    operator delete(p);
}
void operator delete(void* p, size_t) noexcept {
    operator delete(p);
}
void operator delete[](void* p, size_t) noexcept {
    operator delete(p);
}
