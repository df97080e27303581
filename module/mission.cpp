// The host's current mission, through ai_playr.dll.
#include "host.h"

void __x_reset_player_damage(void)
{
    if (g_pMission) {
        host_reset_damage();
        g_pMission->CheckResetDamage();
    }
}

_cheats* __x_get_cheats(void)
{
    return g_pMission ? g_pMission->GetCheats() : 0;
}

int __x_get_kills(void)
{
    if (!g_pMission)
        return -1;
    CKills* k = g_pMission->GetKills();
    // Without a mission and without its kills record the result is the same -1; otherwise the
    // first two counts are summed.
    return k ? k->counts[0] + k->counts[1] : -1;
}
