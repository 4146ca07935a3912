// The system's upper-casing of one UTF-16 unit (CharUpperW on Windows).
#pragma once

#include "platform/types.h"

WChar SystemUpperCase(WChar unit);
