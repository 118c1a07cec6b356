#include "logic/game/CampaignProgressData.h"
