// Display mode switch for the host's mission builder.
#pragma once
#include <windows.h>

int   __x_video_ok_for_builder(int change_allowed);
LONG  __x_change_display(DEVMODEA* mode);
DWORD WINAPI __t_change_display(LPVOID mode);
