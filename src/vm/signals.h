// Interrupts and arithmetic faults: the abandon-input routine and the signal handlers.
#pragma once

[[noreturn]] void on_int(int code);
[[noreturn]] void on_fpe(int sig, int type);
void Init_Signals();
void Hold_Signals();
