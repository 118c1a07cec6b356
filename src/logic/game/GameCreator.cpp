#include "logic/game/GameCreator.h"
