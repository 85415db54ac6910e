/*
 * Windows are zeroed heap records that keep their titles and pointer image by reference; the calls
 * only set or clear fields, and the title and pointer calls report the window's address to the
 * test hook.
 */
#include "amiga/intuition.h"

#include <cstdlib>

#include "amiga/standin.h"

Window *OpenWindow(const NewWindow *newWindow)
{
    // calloc leaves the screen title and pointer null, the default pointer; a failed allocation
    // returns null.
    auto *window = static_cast<Window *>(std::calloc(1, sizeof(Window)));
    if (window != nullptr) {
        window->Width = newWindow->Width;
        window->Height = newWindow->Height;
        window->Title = newWindow->Title;
    }
    return window;
}

void CloseWindow(Window *window)
{
    std::free(window);
}

void SetWindowTitles(Window *window, CONST_STRPTR windowTitle, CONST_STRPTR screenTitle)
{
    amiga::report("SetWindowTitles", reinterpret_cast<IPTR>(window));
    // Only the marker skips a title; null is stored like any other.
    if (windowTitle != TITLE_UNCHANGED) {
        window->Title = windowTitle;
    }
    if (screenTitle != TITLE_UNCHANGED) {
        window->ScreenTitle = screenTitle;
    }
}

void SetPointer(Window *window, UWORD *pointer, WORD height, WORD width, WORD xOffset, WORD yOffset)
{
    amiga::report("SetPointer", reinterpret_cast<IPTR>(window));
    window->Pointer = pointer;
    window->PtrHeight = height;
    window->PtrWidth = width;
    window->XOffset = xOffset;
    window->YOffset = yOffset;
}

void ClearPointer(Window *window)
{
    amiga::report("ClearPointer", reinterpret_cast<IPTR>(window));
    window->Pointer = nullptr;
    window->PtrHeight = 0;
    window->PtrWidth = 0;
    window->XOffset = 0;
    window->YOffset = 0;
}
