// Keeps the stub small: the C++ runtime's verbose terminate handler pulls
// in the symbol demangler (about 45 KB) only to print a type name on an
// uncaught exception, which a GUI program without a console cannot show.
#include <cstdlib>

namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx
