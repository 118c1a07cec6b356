// The fills into 16-bit RGB555 destinations.
#include "framework/raster/TriangleFillKernel.h"

namespace Zest::fill_kernel {

void InstallRgb555Fills(TriangleFill* slots)
{
    InstallGroup<3>(slots);
}

} // namespace Zest::fill_kernel
