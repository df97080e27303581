/*
 * Writes timestamped lines to the debug-output channel and wraps heap allocation and string length
 * so that a null argument fails with ERROR_INVALID_PARAMETER as the last-error code. __x_dbg
 * stamps one static buffer shared by every call with __x_Timestamp, then formats the message right
 * after the stamp.
 */
#include "debug.h"
#include <windows.h>
#include <stdarg.h>
#include "numbers.h"
#include <string.h>

int __g_enable_debug = 1;

static char __m_DebugBuffer[4096];
static char __m_TimestampBuffer[32];

// The timestamp is always 19 characters; two spaces follow it.
enum { MESSAGE_START = 21 };

char* __x_Timestamp(void)
{
    memset(__m_TimestampBuffer, 0, sizeof __m_TimestampBuffer);
    SYSTEMTIME t;
    GetLocalTime(&t);
    kiv_format(__m_TimestampBuffer, sizeof __m_TimestampBuffer, "%d-%02d-%02d %02d:%02d:%02d",
             t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
    return __m_TimestampBuffer;
}

int __x_dbg(const char* format, ...)
{
    if (!__g_enable_debug)
        return 0;
    const char* stamp = __x_Timestamp();
    // The size is MESSAGE_START + 1, so the 19-character stamp, its two spaces and a terminator
    // fill the buffer's head; the message then overwrites that terminator.
    kiv_format(__m_DebugBuffer, MESSAGE_START + 1, "%-19.19s  ", stamp);

    const size_t room = sizeof __m_DebugBuffer - MESSAGE_START;   // 4074 characters and a terminator
    va_list args;
    va_start(args, format);
    int n = kiv_vformat(__m_DebugBuffer + MESSAGE_START, room, format, args);
    va_end(args);
    if (n < 0 || (size_t)n >= room)
        return -1;   // does not fit: the line is dropped whole
    // A message that formats to nothing writes no line, though the stamp is in the buffer.
    if (n > 0)
        OutputDebugStringA(__m_DebugBuffer);
    return n;
}

void* __x_alloc(size_t bytes)
{
    return HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, bytes);
}

int __x_free(void* block)
{
    if (!block) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return HeapFree(GetProcessHeap(), 0, block) ? 1 : 0;
}

size_t __x_strlen(const char* text)
{
    if (!text) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return strlen(text);
}
