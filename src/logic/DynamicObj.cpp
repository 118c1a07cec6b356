#include "logic/DynamicObj.h"
