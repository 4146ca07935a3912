// The two exceptions of the 7z header reader. They are raised deep inside
// the record grammar and caught at the reader's own boundary, where they
// become status flags and S_FALSE; nothing outside the reader sees them.
// They carry no text, so that the product does not pull std::string into
// its exception machinery.
#pragma once

namespace NArchive {
namespace N7z {

// A malformed header: a read past a buffer, a bad id, a wrong CRC, an
// overflowing size.
class CInArchiveException {};

// A header that uses a feature this reader cannot read (counts above the
// limits, folder layouts outside the supported graphs). Caught before the
// malformed kind.
class CUnsupportedFeatureException : public CInArchiveException {};

[[noreturn]] void ThrowIncorrect();
[[noreturn]] void ThrowUnsupported();

}  // namespace N7z
}  // namespace NArchive
