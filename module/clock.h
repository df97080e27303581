// Simulation clock from the computer's clock.
#pragma once

int __x_dayofyear(int month, int day, int year);
int __x_set_time(int reset, int announce);
int __x_setlocaltime(void);
// Local-time mode off: the clock is no longer set from the computer's, and Set Local Time unchecked.
void __x_end_local_time(void);
