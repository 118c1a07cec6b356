#include "logic/GameCreator.h"
