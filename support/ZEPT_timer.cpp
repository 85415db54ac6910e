// The timer core.
#include "timer/ZEPT_timer_c.h"

extern "C" int ZEPT_TimerInit(void)
{
    return 0;
}

extern "C" void ZEPT_TimerQuit(void)
{
}
