// Which item names an installer may carry. The stub writes every item below
// its temporary folder on Windows, so a name must be a plain relative path
// there: no "..", no root or drive, no alternate streams, no device names,
// nothing Windows would silently alter (trailing dots and spaces).
#pragma once

#include <string>

// Checks a relative item path with "\" or "/" separators; false with a
// reason when the stub could not safely write it.
bool CheckItemName(const std::u16string &name, std::string *reason);

// The name as the stub's archive handler reports it: every "/" becomes "\".
std::u16string ReportedItemName(const std::u16string &name);
