// The fills into 16-bit RGB565 destinations.
#include "framework/raster/TriangleFillKernel.h"

namespace Zest::fill_kernel {

void InstallRgb565Fills(TriangleFill* slots)
{
    InstallGroup<2>(slots);
}

} // namespace Zest::fill_kernel
