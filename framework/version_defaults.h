// The version block's values a gauge's version.h may leave out: the
// framework's own maker and copyright. A gauge sets its own by defining
// either in its version.h.
#ifndef GAUGE_COMPANY_NAME
#define GAUGE_COMPANY_NAME "Panel Gauge Workshop"
#endif
#ifndef GAUGE_LEGAL_COPYRIGHT
#define GAUGE_LEGAL_COPYRIGHT "Copyright (C) 2026 Panel Gauge Workshop"
#endif
