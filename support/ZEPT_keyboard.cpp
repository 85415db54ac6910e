/*
 * Holds one state byte for each of 512 key codes; setting a code out of range does nothing, and
 * reading one gives 0.
 */
#include "core/ZEPT_cores_c.h"

#include <array>

namespace {
std::array<uint8_t, 512> key_states{};
}

extern "C" void ZEPT_ResetKeyboard(void)
{
    key_states.fill(0);
}

extern "C" void ZEPT_SetKeyState(int key, uint8_t state)
{
    if (key >= 0 && key < static_cast<int>(key_states.size())) {
        key_states[key] = state;
    }
}

extern "C" uint8_t ZEPT_GetKeyState(int key)
{
    return key >= 0 && key < static_cast<int>(key_states.size()) ? key_states[key] : 0;
}
