// The keyboard core.
#ifndef ZEPT_KEYBOARD_H
#define ZEPT_KEYBOARD_H

#include <cstdint>

extern "C" {

// Forgets every key that is held down.
void ZEPT_ResetKeyboard(void);
// Marks a key as held (1) or released (0); key codes 0 to 511.
void ZEPT_SetKeyState(int key, uint8_t state);
// The state of a key, 0 for a code out of range.
uint8_t ZEPT_GetKeyState(int key);
}

#endif
