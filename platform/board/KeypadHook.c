#include "KeypadHook.h"

/* This board needs no keypad setup of its own. */
void SetKEYPADCfg(void) {}
