// Creates the 7z archive handler for the format registry: a new object
// with count 0 (the first holder takes the first reference), or null when
// it cannot be made.
#pragma once

#include "common/archive_interfaces.h"

IArchiveHandler *Create7zHandler();
