// The calling thread's last-error code: the system's on Windows, a thread-local value elsewhere, so
// that the platform-free code reports failures the same way in the module and in native builds.
#pragma once
#ifdef _WIN32
#include <windows.h>
static inline void kiv_set_last_error(unsigned code) { SetLastError(code); }
static inline unsigned kiv_last_error(void) { return GetLastError(); }
#else
unsigned* kiv_last_error_slot(void);
static inline void kiv_set_last_error(unsigned code) { *kiv_last_error_slot() = code; }
static inline unsigned kiv_last_error(void) { return *kiv_last_error_slot(); }
#endif

enum {
    KIV_ERROR_INVALID_PARAMETER = 87,
    KIV_ERROR_NOT_ENOUGH_MEMORY = 8,
    KIV_ERROR_INVALID_DATA = 13,
    KIV_ERROR_INSUFFICIENT_BUFFER = 122,
};
