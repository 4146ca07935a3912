// The 7z format record and its registration before the entry point runs.
//
// The signature is stored with its first byte one too high and corrected
// at start-up, so the six signature bytes never stand together in the
// program file: the handler's search for an archive inside the program's
// own file must not find the program's own data.
#include "archive/7z/handler_factory.h"
#include "common/startup_order.h"
#include "extract/format_record.h"

namespace {

Byte g_7zSignature[6] = {'7' + 1, 'z', 0xBC, 0xAF, 0x27, 0x1C};

IArchiveHandler *Create7zFormatHandler() { return Create7zHandler(); }

const CFormatRecord k7zFormat = {
    0x0008, 7, 6, 0, g_7zSignature, "7z", "7z", nullptr, Create7zFormatHandler, nullptr, nullptr,
};

struct C7zRegistration {
  C7zRegistration() {
    g_7zSignature[0]--;
    RegisterFormat(&k7zFormat);
  }
};

QF_STARTUP(QF_INIT_FORMATS) C7zRegistration g_7zRegistration;

}  // namespace

// Referenced by the registry so that the linker keeps this file (and its
// registration) when it takes the library apart.
extern const int kFormat7zLinked = 1;
