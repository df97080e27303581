// The stand-in host's checks on every call into the module, which the tests rely on: the journal of
// calls to entries no host operation is known for, the watch over the FPU's control words, the stack's
// balance and alignment (in 32-bit code), the pattern left below each call, and the watch for faults.
#pragma once
#include "vantor_host.h"
#include <utility>

namespace vantor {

// Entries that no operation of the host is known for: each records which one the module called.
template <uint32_t M, unsigned N>
inline intptr_t unexpected_entry()
{
    if (Host* host = Host::current()) host->unexpected(M, N);
    return 0;
}

template <uint32_t M, size_t... I>
inline void fill_unexpected(std::vector<void*>& t, std::index_sequence<I...>)
{
    ((t[I] = reinterpret_cast<void*>(&unexpected_entry<M, I>)), ...);
}

template <uint32_t M>
inline std::vector<void*> make_table()
{
    std::vector<void*> t(TABLE_ENTRIES);
    fill_unexpected<M>(t, std::make_index_sequence<TABLE_ENTRIES>());
    return t;
}

// Calls a module's start or stop entry, with the checks of call_module().
void call_module(void (*entry)(void));

// The vectored handler behind Host::module_faults().
LONG CALLBACK watch_module_faults(EXCEPTION_POINTERS* info);

} // namespace vantor
