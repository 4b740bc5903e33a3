// Version values of the dorn module's version block.
#define GAUGE_VERSION 6, 10, 0, 0
#define GAUGE_VERSION_TEXT "6.10.0"
#define GAUGE_PRODUCT_NAME "dorn"
#define GAUGE_LANGUAGE LANG_ENGLISH, SUBLANG_ENGLISH_US
