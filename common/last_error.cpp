/*
 * Gives each thread its own last-error code outside Windows.
 */
#include "last_error.h"
#ifndef _WIN32
unsigned* kiv_last_error_slot(void)
{
    static thread_local unsigned code;
    return &code;
}
#endif
