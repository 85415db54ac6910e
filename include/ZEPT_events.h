#ifndef ZEPT_EVENTS_H
#define ZEPT_EVENTS_H

#include <stdint.h>

#include "ZEPT_begin.h"

enum {
    ZEPT_EVT_NONE = 0,
    ZEPT_EVT_ACTIVE = 1,
    ZEPT_EVT_JOYAXIS = 7,
    ZEPT_EVT_JOYBALL = 8,
    ZEPT_EVT_JOYHAT = 9,
    ZEPT_EVT_JOYBUTTON_DOWN = 10,
    ZEPT_EVT_JOYBUTTON_UP = 11,
    ZEPT_EVT_QUIT = 12,
    ZEPT_EVT_RESIZE = 16,
    ZEPT_NUMEVENTS = 32
};

#define ZEPT_EVENTMASK(type) (UINT32_C(1) << (type))
#define ZEPT_ACTIVE_MASK ZEPT_EVENTMASK(ZEPT_EVT_ACTIVE)
#define ZEPT_JOYAXIS_MASK ZEPT_EVENTMASK(ZEPT_EVT_JOYAXIS)
#define ZEPT_JOYBALL_MASK ZEPT_EVENTMASK(ZEPT_EVT_JOYBALL)
#define ZEPT_JOYHAT_MASK ZEPT_EVENTMASK(ZEPT_EVT_JOYHAT)
#define ZEPT_JOYBUTTON_MASK                                                                        \
    (ZEPT_EVENTMASK(ZEPT_EVT_JOYBUTTON_DOWN) | ZEPT_EVENTMASK(ZEPT_EVT_JOYBUTTON_UP))
#define ZEPT_JOYEVENT_MASK                                                                         \
    (ZEPT_JOYAXIS_MASK | ZEPT_JOYBALL_MASK | ZEPT_JOYHAT_MASK | ZEPT_JOYBUTTON_MASK)
#define ZEPT_QUIT_MASK ZEPT_EVENTMASK(ZEPT_EVT_QUIT)
#define ZEPT_RESIZE_MASK ZEPT_EVENTMASK(ZEPT_EVT_RESIZE) /* 0x00010000 */
#define ZEPT_ALLEVENTS UINT32_C(0xFFFFFFFF)

/* The variants of the 20-byte event record; byte 0 is always the type. */
typedef struct ZEPT_ActiveEvent {
    uint8_t type;  /* ZEPT_EVT_ACTIVE */
    uint8_t gain;  /* 0 lost, otherwise gained */
    uint8_t state; /* the application-state bits that changed */
} ZEPT_ActiveEvent;

typedef struct ZEPT_JoyAxisEvent {
    uint8_t type; /* ZEPT_EVT_JOYAXIS */
    uint8_t which;
    uint8_t axis;
    int16_t value; /* bytes 4 and 5 */
} ZEPT_JoyAxisEvent;

typedef struct ZEPT_JoyBallEvent {
    uint8_t type; /* ZEPT_EVT_JOYBALL */
    uint8_t which;
    uint8_t ball;
    int16_t dx; /* bytes 4 and 5 */
    int16_t dy; /* bytes 6 and 7 */
} ZEPT_JoyBallEvent;

typedef struct ZEPT_JoyHatEvent {
    uint8_t type; /* ZEPT_EVT_JOYHAT */
    uint8_t which;
    uint8_t hat;
    uint8_t value;
} ZEPT_JoyHatEvent;

typedef struct ZEPT_JoyButtonEvent {
    uint8_t type; /* ZEPT_EVT_JOYBUTTON_DOWN or ZEPT_EVT_JOYBUTTON_UP */
    uint8_t which;
    uint8_t button;
    uint8_t state; /* 1 pressed, 0 released */
} ZEPT_JoyButtonEvent;

typedef struct ZEPT_ResizeEvent {
    uint8_t type; /* ZEPT_EVT_RESIZE */
    int32_t w;    /* bytes 4 to 7 */
    int32_t h;    /* bytes 8 to 11 */
} ZEPT_ResizeEvent;

typedef struct ZEPT_QuitEvent {
    uint8_t type; /* ZEPT_EVT_QUIT */
} ZEPT_QuitEvent;

typedef union ZEPT_Event {
    uint8_t type;
    ZEPT_ActiveEvent active;
    ZEPT_JoyAxisEvent jaxis;
    ZEPT_JoyBallEvent jball;
    ZEPT_JoyHatEvent jhat;
    ZEPT_JoyButtonEvent jbutton;
    ZEPT_ResizeEvent resize;
    ZEPT_QuitEvent quit;
    uint8_t bytes[20];
} ZEPT_Event;

typedef enum ZEPT_eventaction {
    ZEPT_ADD_EVENTS = 0,
    ZEPT_PEEK_EVENTS = 1,
    ZEPT_TAKE_EVENTS = 2
} ZEPT_eventaction;

#define ZEPT_STATE_QUERY (-1)
#define ZEPT_STATE_IGNORE 0
#define ZEPT_STATE_OFF 0
#define ZEPT_STATE_ON 1

/* Adds (copies in), peeks at or takes up to count events of the types in mask.
 * Returns the number of events added or handed out, -1 with a message on failure: a null
 * events with a count above 0 (allowed when peeking, to count), a negative count, a full
 * queue, or an event to add whose type is ZEPT_NUMEVENTS or above (nothing is added). */
int ZEPT_PeepEvents(ZEPT_Event *events, int count, ZEPT_eventaction action, uint32_t mask);
/* Takes the oldest event into *event; 1 when there was one, 0 when the queue is empty.
 * With a null event it only tells whether an event is waiting. */
int ZEPT_PollEvent(ZEPT_Event *event);
/* Appends a copy of the event; 0, or -1 with a message when event is null, its type is
 * ZEPT_NUMEVENTS or above, or the queue is full. */
int ZEPT_PushEvent(const ZEPT_Event *event);

typedef int (*ZEPT_EventFilter)(const ZEPT_Event *event);
/* A filter that returns 0 keeps an event out of the queue; null accepts everything. The
 * filter runs on the posting thread, within the library's own calls (a joystick update,
 * for one), and may call the library, also to close the joystick whose event it sees. */
void ZEPT_SetEventFilter(ZEPT_EventFilter filter);
ZEPT_EventFilter ZEPT_GetEventFilter(void);

/* ZEPT_STATE_QUERY answers the type's state; any other value sets it and answers the old one:
 * ZEPT_STATE_ON turns the type on, every other value turns it off (and is answered later as
 * ZEPT_STATE_OFF). Turning a type off drops its queued events. */
uint8_t ZEPT_EventState(uint8_t type, int state);

#include "ZEPT_end.h"

#endif
