// The result of creating one coder by method id. The registry defines it;
// the mixer takes it as the registry hands it over.
#pragma once

#include "compress/codec_registry.h"
