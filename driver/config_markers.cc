// Storage and start-up fix-up of the configuration markers.
#include "common/startup_order.h"
#include "driver/config_block.h"

namespace {

// Writable, so the whole marker exists only in memory after start-up.
char g_startMarker[] = ",!@Install@!UTF-8!";
char g_endMarker[] = ",!@InstallEnd@!";

struct CMarkerFixUp {
  CMarkerFixUp() {
    // Through a volatile pointer: the compiler must not turn this into
    // initialised data, which would put the marker back into the image.
    volatile char *start = g_startMarker;
    volatile char *end = g_endMarker;
    start[0] = ';';
    end[0] = ';';
  }
};
CMarkerFixUp g_markerFixUp QF_STARTUP(QF_INIT_CONFIG_MARKERS);

}  // namespace

const char *const kConfigStartMarker = g_startMarker;
const char *const kConfigEndMarker = g_endMarker;
