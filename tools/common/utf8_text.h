// UTF-16 ↔ UTF-8 for the command-line tools (paths, messages).
#pragma once

#include <string>

#include "platform/types.h"

std::string ToUtf8(const WChar *text, size_t length);
std::u16string FromUtf8(const std::string &text);
