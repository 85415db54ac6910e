// The CyberGraphX driver's GL hooks, in a build without OpenGL support.
#include "core/ZEPT_error_c.h"
#include "video/cybergfx/ZEPT_cgxvideo.h"

namespace {

int not_configured()
{
    ZEPT_SetError("OpenGL support not configured");
    return -1;
}

} // namespace

extern "C" int CGX_GL_Init(ZEPT_VideoDevice *)
{
    return not_configured();
}

extern "C" void CGX_GL_Quit(ZEPT_VideoDevice *) {}

extern "C" int CGX_GL_Update(ZEPT_VideoDevice *)
{
    return not_configured();
}
