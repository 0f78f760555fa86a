// SPDX-License-Identifier: GPL-3.0-or-later
#include "AuditedCalls.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <semaphore.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <malloc.h>
#include <stdexcept>
#include <string_view>

namespace AuditedCalls
{
namespace
{
struct Function
{
    const char* name;
    Kind kind;
    // glibc keeps an old and a new pthread_cond_wait; a plain dlsym may return the old one, which would
    // corrupt the condition variables of every thread of the process.
    const char* version = nullptr;
};

constexpr auto newCondition = "GLIBC_2.3.2";

constexpr Function functions[] = {
    { "malloc", Kind::allocation },
    { "calloc", Kind::allocation },
    { "realloc", Kind::allocation },
    { "posix_memalign", Kind::allocation },
    { "aligned_alloc", Kind::allocation },
    { "memalign", Kind::allocation },
    { "valloc", Kind::allocation },
    { "mmap", Kind::allocation },
    { "free", Kind::release },
    { "munmap", Kind::release },
    { "pthread_mutex_lock", Kind::lock },
    { "pthread_mutex_trylock", Kind::lock },
    { "pthread_mutex_timedlock", Kind::lock },
    { "pthread_mutex_clocklock", Kind::lock },
    { "pthread_rwlock_rdlock", Kind::lock },
    { "pthread_rwlock_wrlock", Kind::lock },
    { "pthread_rwlock_tryrdlock", Kind::lock },
    { "pthread_rwlock_trywrlock", Kind::lock },
    { "pthread_spin_lock", Kind::lock },
    { "pthread_spin_trylock", Kind::lock },
    // Each call checks, under a lock the first time, whether its work is done; a function-local static's
    // first use takes the guard's lock.
    { "pthread_once", Kind::lock },
    { "__cxa_guard_acquire", Kind::lock },
    { "read", Kind::blocking },
    { "write", Kind::blocking },
    { "open", Kind::blocking },
    { "open64", Kind::blocking },
    { "openat", Kind::blocking },
    { "fopen", Kind::blocking },
    { "fopen64", Kind::blocking },
    { "fread", Kind::blocking },
    { "fwrite", Kind::blocking },
    // The stream functions lock their stream and write when its buffer fills or is flushed; glibc calls
    // its own write inside them, which no program can count.
    { "printf", Kind::blocking },
    { "puts", Kind::blocking },
    { "fputs", Kind::blocking },
    { "fflush", Kind::blocking },
    { "poll", Kind::blocking },
    { "sleep", Kind::blocking },
    { "usleep", Kind::blocking },
    { "nanosleep", Kind::blocking },
    { "clock_nanosleep", Kind::blocking },
    { "sched_yield", Kind::blocking },
    { "pthread_cond_wait", Kind::blocking, newCondition },
    { "pthread_cond_timedwait", Kind::blocking, newCondition },
    { "pthread_cond_clockwait", Kind::blocking },
    { "sem_wait", Kind::blocking },
    { "sem_timedwait", Kind::blocking },
};
static_assert (std::size (functions) == numFunctions);

constexpr std::size_t indexOf (std::string_view name)
{
    for (std::size_t index = 0; index < numFunctions; ++index)
        if (name == functions[index].name)
            return index;
    throw std::logic_error ("a function missing from the table");
}

// Set up by the loader in the program's own static TLS block, so reading them never allocates.
thread_local bool armed = false;
thread_local bool resolving = false;
thread_local std::array<int, numFunctions> calls;

// dlsym may allocate while the C library's malloc is still being looked up; such blocks come from here.
// They are few and small, and never reused.
alignas (std::max_align_t) char bootstrapArena[16384];
std::atomic<std::size_t> bootstrapUsed { 0 };

void* bootstrapAllocate (std::size_t size)
{
    constexpr auto alignment = alignof (std::max_align_t);
    const auto rounded = (size + alignment - 1) / alignment * alignment;
    const auto offset = bootstrapUsed.fetch_add (rounded);
    return offset + rounded <= sizeof bootstrapArena ? bootstrapArena + offset : nullptr;
}

bool isBootstrap (const void* block)
{
    const auto* byte = static_cast<const char*> (block);
    return byte >= bootstrapArena && byte < std::end (bootstrapArena);
}

std::size_t bytesAfter (const void* block)
{
    return static_cast<std::size_t> (std::end (bootstrapArena) - static_cast<const char*> (block));
}

void* lookUp (const Function& function)
{
    resolving = true;
    void* found = function.version != nullptr ? dlvsym (RTLD_NEXT, function.name, function.version) : nullptr;
    if (found == nullptr)
        found = dlsym (RTLD_NEXT, function.name);
    resolving = false;
    return found;
}

template <std::size_t function, typename Signature>
Signature* next()
{
    static std::atomic<Signature*> found { nullptr };
    auto* real = found.load (std::memory_order_acquire);
    if (real == nullptr)
    {
        real = reinterpret_cast<Signature*> (lookUp (functions[function]));
        found.store (real, std::memory_order_release);
    }
    return real;
}

void count (std::size_t function)
{
    if (armed)
        ++calls[function];
}

template <std::size_t function, typename Signature, typename... Args>
auto forward (Args... args)
{
    count (function);
    return next<function, Signature>() (args...);
}

// open's mode is passed only when the call may create a file.
mode_t modeIn (int flags, va_list rest)
{
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE ? va_arg (rest, mode_t) : 0;
}
} // namespace

int Counts::of (Kind kind) const
{
    int total = 0;
    for (std::size_t index = 0; index < numFunctions; ++index)
        if (functions[index].kind == kind)
            total += calls[index];
    return total;
}

std::string Counts::list() const
{
    std::string text;
    for (std::size_t index = 0; index < numFunctions; ++index)
        if (calls[index] > 0)
            text += (text.empty() ? "" : ", ") + std::string { functions[index].name } + " " + std::to_string (calls[index]);
    return text;
}

void arm()
{
    calls = {};
    armed = true;
}

Counts disarm()
{
    armed = false;
    return Counts { calls };
}
} // namespace AuditedCalls

// Each function below is the C library's of the same name, counted.
#define FORWARD(name) AuditedCalls::forward<AuditedCalls::indexOf (#name), decltype (name)>

extern "C"
{
void* malloc (size_t size) noexcept
{
    if (AuditedCalls::resolving)
        return AuditedCalls::bootstrapAllocate (size);
    return FORWARD (malloc) (size);
}

void* calloc (size_t count, size_t size) noexcept
{
    if (AuditedCalls::resolving)
        return AuditedCalls::bootstrapAllocate (count * size);
    return FORWARD (calloc) (count, size);
}

void* realloc (void* block, size_t size) noexcept
{
    using namespace AuditedCalls;
    if (! isBootstrap (block) && ! (resolving && block == nullptr))
        return FORWARD (realloc) (block, size);

    // A bootstrap block's size is not kept: what follows it in the arena is copied along, harmlessly.
    void* moved = malloc (size);
    if (moved != nullptr && block != nullptr)
        std::memcpy (moved, block, std::min (size, bytesAfter (block)));
    return moved;
}

// free (nullptr) returns at once without touching the heap, so it is neither passed on nor counted:
// JUCE's buffers that only point at the host's channels make that call on every block.
void free (void* block) noexcept
{
    if (block != nullptr && ! AuditedCalls::isBootstrap (block))
        FORWARD (free) (block);
}

void* mmap (void* address, size_t length, int protection, int flags, int file, off_t offset) noexcept
{
    return FORWARD (mmap) (address, length, protection, flags, file, offset);
}
int munmap (void* address, size_t length) noexcept { return FORWARD (munmap) (address, length); }

int posix_memalign (void** block, size_t alignment, size_t size) noexcept { return FORWARD (posix_memalign) (block, alignment, size); }
void* aligned_alloc (size_t alignment, size_t size) noexcept { return FORWARD (aligned_alloc) (alignment, size); }
void* memalign (size_t alignment, size_t size) noexcept { return FORWARD (memalign) (alignment, size); }
void* valloc (size_t size) noexcept { return FORWARD (valloc) (size); }

int pthread_mutex_lock (pthread_mutex_t* mutex) noexcept { return FORWARD (pthread_mutex_lock) (mutex); }
int pthread_mutex_trylock (pthread_mutex_t* mutex) noexcept { return FORWARD (pthread_mutex_trylock) (mutex); }
int pthread_mutex_timedlock (pthread_mutex_t* mutex, const timespec* until) noexcept
{
    return FORWARD (pthread_mutex_timedlock) (mutex, until);
}
int pthread_mutex_clocklock (pthread_mutex_t* mutex, clockid_t clock, const timespec* until) noexcept
{
    return FORWARD (pthread_mutex_clocklock) (mutex, clock, until);
}
int pthread_rwlock_rdlock (pthread_rwlock_t* lock) noexcept { return FORWARD (pthread_rwlock_rdlock) (lock); }
int pthread_rwlock_wrlock (pthread_rwlock_t* lock) noexcept { return FORWARD (pthread_rwlock_wrlock) (lock); }
int pthread_rwlock_tryrdlock (pthread_rwlock_t* lock) noexcept { return FORWARD (pthread_rwlock_tryrdlock) (lock); }
int pthread_rwlock_trywrlock (pthread_rwlock_t* lock) noexcept { return FORWARD (pthread_rwlock_trywrlock) (lock); }
int pthread_spin_lock (pthread_spinlock_t* lock) noexcept { return FORWARD (pthread_spin_lock) (lock); }
int pthread_spin_trylock (pthread_spinlock_t* lock) noexcept { return FORWARD (pthread_spin_trylock) (lock); }
int pthread_once (pthread_once_t* control, void (*initialise)()) { return FORWARD (pthread_once) (control, initialise); }

// The C++ runtime's guard of a function-local static, declared as the runtime defines it: a 64-bit word.
int __cxa_guard_acquire (std::int64_t* guard);
int __cxa_guard_acquire (std::int64_t* guard) { return FORWARD (__cxa_guard_acquire) (guard); }

ssize_t read (int file, void* bytes, size_t count) { return FORWARD (read) (file, bytes, count); }
ssize_t write (int file, const void* bytes, size_t count) { return FORWARD (write) (file, bytes, count); }

int open (const char* path, int flags, ...)
{
    va_list rest;
    va_start (rest, flags);
    const auto mode = AuditedCalls::modeIn (flags, rest);
    va_end (rest);
    return FORWARD (open) (path, flags, mode);
}

int open64 (const char* path, int flags, ...)
{
    va_list rest;
    va_start (rest, flags);
    const auto mode = AuditedCalls::modeIn (flags, rest);
    va_end (rest);
    return FORWARD (open64) (path, flags, mode);
}

int openat (int folder, const char* path, int flags, ...)
{
    va_list rest;
    va_start (rest, flags);
    const auto mode = AuditedCalls::modeIn (flags, rest);
    va_end (rest);
    return FORWARD (openat) (folder, path, flags, mode);
}

FILE* fopen (const char* path, const char* mode) { return FORWARD (fopen) (path, mode); }
FILE* fopen64 (const char* path, const char* mode) { return FORWARD (fopen64) (path, mode); }
size_t fread (void* items, size_t size, size_t count, FILE* file) { return FORWARD (fread) (items, size, count, file); }
size_t fwrite (const void* items, size_t size, size_t count, FILE* file) { return FORWARD (fwrite) (items, size, count, file); }
// printf's arguments cannot be passed on as they came; vprintf takes them as the list they are.
int printf (const char* format, ...)
{
    AuditedCalls::count (AuditedCalls::indexOf ("printf"));
    va_list arguments;
    va_start (arguments, format);
    const auto written = std::vprintf (format, arguments);
    va_end (arguments);
    return written;
}
int puts (const char* text) { return FORWARD (puts) (text); }
int fputs (const char* text, FILE* file) { return FORWARD (fputs) (text, file); }
int fflush (FILE* file) { return FORWARD (fflush) (file); }
int poll (pollfd* files, nfds_t count, int timeout) { return FORWARD (poll) (files, count, timeout); }

unsigned int sleep (unsigned int seconds) { return FORWARD (sleep) (seconds); }
int usleep (useconds_t microseconds) { return FORWARD (usleep) (microseconds); }
int nanosleep (const timespec* duration, timespec* left) { return FORWARD (nanosleep) (duration, left); }
int clock_nanosleep (clockid_t clock, int flags, const timespec* time, timespec* left)
{
    return FORWARD (clock_nanosleep) (clock, flags, time, left);
}
int sched_yield() noexcept { return FORWARD (sched_yield)(); }

int pthread_cond_wait (pthread_cond_t* condition, pthread_mutex_t* mutex) { return FORWARD (pthread_cond_wait) (condition, mutex); }
int pthread_cond_timedwait (pthread_cond_t* condition, pthread_mutex_t* mutex, const timespec* until)
{
    return FORWARD (pthread_cond_timedwait) (condition, mutex, until);
}
int pthread_cond_clockwait (pthread_cond_t* condition, pthread_mutex_t* mutex, clockid_t clock, const timespec* until)
{
    return FORWARD (pthread_cond_clockwait) (condition, mutex, clock, until);
}
int sem_wait (sem_t* semaphore) { return FORWARD (sem_wait) (semaphore); }
int sem_timedwait (sem_t* semaphore, const timespec* until) { return FORWARD (sem_timedwait) (semaphore, until); }
}
