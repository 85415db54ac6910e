// The rest of the CyberGraphX display driver: opening and closing its display, window and
// blank pointer, and installing its hooks.
#include <cstdlib>
#include <cstring>

#include "ZEPT_blitdriver.h"
#include "core/ZEPT_error_c.h"
#include "core/ZEPT_memory_c.h"
#include "video/cybergfx/ZEPT_cgxvideo.h"

namespace {

// A supported display depth with its red, green and blue masks; the 8-bit entry has none, as its
// pixels are palette indices.
struct Depth {
    int bits;
    uint32_t red_mask;
    uint32_t green_mask;
    uint32_t blue_mask;
};
constexpr Depth depths[] = {
    {8, 0, 0, 0},
    {15, 0x7C00, 0x03E0, 0x001F},
    {16, 0xF800, 0x07E0, 0x001F},
    {24, 0xFF0000, 0x00FF00, 0x0000FF},
    {32, 0xFF0000, 0x00FF00, 0x0000FF},
};

// Returns null for any depth that is not listed, which is how unsupported depths are refused.
const Depth *find_depth(int bits_per_pixel)
{
    for (const Depth &depth : depths) {
        if (depth.bits == bits_per_pixel) {
            return &depth;
        }
    }
    return nullptr;
}

// SetPointer's image of one line: two control words, the line's two bit planes, two
// words that end it.
constexpr std::size_t blank_pointer_words = 6;

} // namespace

extern "C" bool CGX_ModeSupported(int32_t width, int32_t height, int bits_per_pixel)
{
    // Both sides must lie between 1 and 4096, which also keeps them within the WORD casts when the
    // window is opened.
    return find_depth(bits_per_pixel) != nullptr && width >= 1 && height >= 1 && width <= 4096 &&
           height <= 4096;
}

extern "C" int CGX_VideoInit(ZEPT_VideoDevice *device, int32_t width, int32_t height,
                             int bits_per_pixel)
{
    // Looked up before the check but only used after it, when it is known to be non-null.
    const Depth *depth = find_depth(bits_per_pixel);
    if (!CGX_ModeSupported(width, height, bits_per_pixel)) {
        ZEPT_SetError("No display of %dx%d pixels at %d bits", static_cast<int>(width),
                      static_cast<int>(height), bits_per_pixel);
        return -1;
    }
    auto *data = static_cast<CGX_DriverData *>(ZEPT_malloc(sizeof(CGX_DriverData)));
    if (data == nullptr) {
        ZEPT_Error(ZEPT_OUT_OF_MEMORY);
        return -1;
    }
    *data = CGX_DriverData{};
    // Stored before anything else is made, so that each failure below can call CGX_VideoQuit to
    // release whatever the zeroed record already holds.
    device->driver_data = data;
    // The format lives in the driver record, which outlives the display surface that points at it;
    // it has no palette and no alpha.
    data->format = ZEPT_FormatFromMasks(static_cast<uint8_t>(depth->bits), depth->red_mask,
                                        depth->green_mask, depth->blue_mask, 0, nullptr);
    data->display = ZEPT_CreateSurface(width, height, &data->format);
    if (data->display == nullptr) {
        CGX_VideoQuit(device);
        return -1;
    }
    const NewWindow new_window = {static_cast<WORD>(width), static_cast<WORD>(height), "ZEPT"};
    data->window = OpenWindow(&new_window);
    if (data->window == nullptr) {
        ZEPT_SetError("Unable to open a window");
        CGX_VideoQuit(device);
        return -1;
    }
    data->blank_pointer = static_cast<UWORD *>(ZEPT_malloc(blank_pointer_words * sizeof(UWORD)));
    if (data->blank_pointer == nullptr) {
        ZEPT_Error(ZEPT_OUT_OF_MEMORY);
        CGX_VideoQuit(device);
        return -1;
    }
    std::memset(data->blank_pointer, 0, blank_pointer_words * sizeof(UWORD));

    // The hooks are installed only once every resource is in place.
    device->SetCaption = CGX_SetCaption;
    device->IconifyWindow = CGX_IconifyWindow;
    device->GetWMInfo = CGX_GetWMInfo;
    device->GL_Init = CGX_GL_Init;
    device->GL_Quit = CGX_GL_Quit;
    device->CreateWMCursor = amiga_CreateWMCursor;
    device->FreeWMCursor = amiga_FreeWMCursor;
    device->ShowWMCursor = amiga_ShowWMCursor;
    return 0;
}

extern "C" void CGX_VideoQuit(ZEPT_VideoDevice *device)
{
    auto *data = static_cast<CGX_DriverData *>(device->driver_data);
    if (data == nullptr) {
        return;
    }
    // Each step tolerates a resource that CGX_VideoInit never made: std::free and ZEPT_FreeSurface
    // ignore null, and the window is checked.
    std::free(data->blank_pointer);
    if (data->window != nullptr) {
        CloseWindow(data->window);
    }
    ZEPT_FreeSurface(data->display);
    std::free(data);
    // Clearing the pointer makes a second call return at once.
    device->driver_data = nullptr;
}
