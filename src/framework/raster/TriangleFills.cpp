// The fill table, and the fills into 32-bit ARGB destinations.
#include "framework/raster/TriangleFillKernel.h"

namespace Zest {

TriangleFill gTriangleFills[kTriangleFillSlots] = {};

namespace fill_kernel {

void InstallArgbFills(TriangleFill* slots)
{
    InstallGroup<0>(slots);
}

} // namespace fill_kernel

void InitTriangleRasterizers()
{
    fill_kernel::InstallArgbFills(&gTriangleFills[0]);
    fill_kernel::InstallXrgbFills(&gTriangleFills[32]);
    fill_kernel::InstallRgb565Fills(&gTriangleFills[64]);
    fill_kernel::InstallRgb555Fills(&gTriangleFills[96]);
    // An opaque copy never reads the destination, so ARGB shares the XRGB routines.
    gTriangleFills[16] = gTriangleFills[48];
    gTriangleFills[17] = gTriangleFills[49];
}

} // namespace Zest
