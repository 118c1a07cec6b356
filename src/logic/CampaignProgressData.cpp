#include "logic/CampaignProgressData.h"
