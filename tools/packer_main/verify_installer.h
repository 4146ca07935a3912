// Re-opens a written installer with the stub's own 7z reader and checks
// that every file item decodes and matches the digest the stub will expect.
#pragma once

#include <string>
#include <vector>

#include "tools/packer/digest_table_writer.h"

bool VerifyInstaller(const std::string &path, const std::vector<CDigestEntry> &expected, std::string *error);
