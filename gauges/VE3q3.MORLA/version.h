// Version values of the VE3q3.MORLA module's version block; the version's text is
// made from its three numbers.
#define GAUGE_VERSION_MAJOR 1
#define GAUGE_VERSION_MINOR 1
#define GAUGE_VERSION_PATCH 0
#define GAUGE_PRODUCT_NAME "VE3q3.MORLA"
#define GAUGE_LANGUAGE LANG_FRENCH, SUBLANG_FRENCH
