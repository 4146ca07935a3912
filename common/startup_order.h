// The order of the start-up initialisers that run before the entry point.
// Static objects in different files are otherwise constructed in link
// order; these priorities fix it: the configuration markers first (nothing
// may scan the own file before they are whole), the CRC table, the stream
// functions, then the format and coder registrations that may use them.
// Objects without a priority run after all of these.
#pragma once

#define QF_INIT_CONFIG_MARKERS 1000
#define QF_INIT_CRC_TABLE 1100
#define QF_INIT_STREAM_FUNCTIONS 1200
#define QF_INIT_FORMATS 1300
#define QF_INIT_CODERS 1400

#define QF_STARTUP(order) __attribute__((init_priority(order)))
