// Board hook called first by the keypad configuration step.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

void SetKEYPADCfg(void);

#ifdef __cplusplus
}
#endif
