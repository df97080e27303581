// Entry points under the Microsoft compiler's names for 32-bit modules built with that compiler.
// Its code uses the value a constructor leaves in EAX as the constructed object, so the two
// constructors get thiscall shims that return it; every other member is exported as it stands.
#include "mission_time.h"
#include <new>

extern "C" __attribute__((thiscall)) MissionTime* kiv_msvc_MissionTime_ctor(MissionTime* self)
{
    return new (self) MissionTime();
}

extern "C" __attribute__((thiscall)) MissionTime* kiv_msvc_MissionTime_copy(MissionTime* self, const MissionTime* other)
{
    return new (self) MissionTime(*other);
}

// Other modules allocate the value themselves: three unsigned fields, nothing else.
static_assert(sizeof(MissionTime) == 12, "MissionTime is 12 bytes");
