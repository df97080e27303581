// Debug log to the debug-output channel, zero-filled heap blocks, null-tolerant string length.
#pragma once
#include <stddef.h>

extern int __g_enable_debug;

int   __x_dbg(const char* format, ...) __attribute__((format(printf, 1, 2)));
char* __x_Timestamp(void);
void* __x_alloc(size_t bytes);
int   __x_free(void* block);
size_t __x_strlen(const char* text);
