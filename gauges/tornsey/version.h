// Version values of the tornsey module's version block; the version's text is
// made from its three numbers.
#define GAUGE_VERSION_MAJOR 0
#define GAUGE_VERSION_MINOR 9
#define GAUGE_VERSION_PATCH 0
#define GAUGE_PRODUCT_NAME "tornsey"
#define GAUGE_LANGUAGE LANG_ENGLISH, SUBLANG_ENGLISH_US
