// Stand-in for the host's ai_playr.dll: exports only the ordinals the module imports.
#include "mission.h"

extern "C" {
Mission* g_pMission = 0;
}

void Mission::CheckResetDamage()
{
    ++damage_resets;
    if (on_call) on_call("Mission::CheckResetDamage");
}

_cheats* Mission::GetCheats()
{
    if (on_call) on_call("Mission::GetCheats");
    return &cheats;
}

CKills* Mission::GetKills()
{
    if (on_call) on_call("Mission::GetKills");
    return &kills;
}
