// Intuition: windows with a title and a mouse pointer.
#ifndef AMIGA_INTUITION_H
#define AMIGA_INTUITION_H

#include "amiga/exec.h"

struct NewWindow {
    WORD Width;
    WORD Height;
    CONST_STRPTR Title;
};

struct Window {
    WORD Width;
    WORD Height;
    CONST_STRPTR Title;       // kept by reference, as Intuition does
    CONST_STRPTR ScreenTitle; // likewise
    UWORD *Pointer;           // the custom pointer image, null for the default pointer
    WORD PtrHeight;
    WORD PtrWidth;
    WORD XOffset;
    WORD YOffset;
};

// Passed as a title to SetWindowTitles to leave that title as it is.
inline CONST_STRPTR const TITLE_UNCHANGED = reinterpret_cast<CONST_STRPTR>(~IPTR{0});

Window *OpenWindow(const NewWindow *newWindow);
void CloseWindow(Window *window);
void SetWindowTitles(Window *window, CONST_STRPTR windowTitle, CONST_STRPTR screenTitle);
void SetPointer(Window *window, UWORD *pointer, WORD height, WORD width, WORD xOffset,
                WORD yOffset);
void ClearPointer(Window *window);

#endif
