// The stand-in ai_playr.dll's Mission object. The host creates it and points g_pMission at it;
// the module reaches its cheats and kill counters through the exported members.
#pragma once
#include <stdint.h>

struct _cheats {
    uint32_t allow_slew;
    uint32_t one_shot_kill;
    uint32_t free_warp;
    uint32_t bomb_trainer;
};

struct CKills {
    int32_t counts[4];
};

class Mission {
public:
    void     CheckResetDamage();
    _cheats* GetCheats();
    CKills*  GetKills();

    _cheats cheats;
    CKills  kills;
    int     damage_resets;                 // how often CheckResetDamage ran
    void  (*on_call)(const char* what);    // the host's journal, if it wants the calls
};
