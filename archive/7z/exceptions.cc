#include "archive/7z/exceptions.h"

namespace NArchive {
namespace N7z {

// Out of line so that every check site stays a single call.
void ThrowIncorrect() { throw CInArchiveException(); }
void ThrowUnsupported() { throw CUnsupportedFeatureException(); }

}  // namespace N7z
}  // namespace NArchive
