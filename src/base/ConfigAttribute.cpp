// The conversions of ConfigAttribute are inline (see the header). What stays here is the wrapper's
// one configuration value of this module.
#include "base/ConfigAttribute.h"

#include "base/ConfigStore.h"

namespace velko::fenwix {

namespace {

ConfigValueReadOnly<bool> s_draw_level_dynamic_shine("campaign_screen/@draw_level_dynamic_shine", false);

} // namespace

} // namespace velko::fenwix
