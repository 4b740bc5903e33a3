// Version values of the dorn module's version block; the version's text is
// made from its three numbers.
#define GAUGE_VERSION_MAJOR 6
#define GAUGE_VERSION_MINOR 10
#define GAUGE_VERSION_PATCH 0
#define GAUGE_PRODUCT_NAME "dorn"
#define GAUGE_LANGUAGE LANG_ENGLISH, SUBLANG_ENGLISH_US
