#pragma once
// The common helpers in one include: text conversion and formatting, paths, the application-data
// folders, system queries, the lock and the reduced fraction. Code that needs only one of them
// includes its own header.
#include "framework/app/AppDataFolders.h"
#include "framework/app/LockSection.h"
#include "framework/app/PathUtils.h"
#include "framework/app/Ratio.h"
#include "framework/app/SystemQueries.h"
#include "base/TextConversion.h"
#include "framework/app/TextFormat.h"
