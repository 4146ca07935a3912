// The 7z handler is linked here: this definition stands in for it until the
// handler's own factory (archive/7z) supplies Create7zHandler, and then
// this file goes. Without a handler the format is tried and refuses every
// file, so a run reports that the file cannot be opened as an archive.
#include "archive/7z/handler_factory.h"

IArchiveHandler *Create7zHandler() { return nullptr; }
