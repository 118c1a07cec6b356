// The fills into 32-bit XRGB destinations.
#include "framework/raster/TriangleFillKernel.h"

namespace Zest::fill_kernel {

void InstallXrgbFills(TriangleFill* slots)
{
    InstallGroup<1>(slots);
}

} // namespace Zest::fill_kernel
