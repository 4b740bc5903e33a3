// Version values of the tornsey module's version block.
#define GAUGE_VERSION 0, 9, 0, 0
#define GAUGE_VERSION_TEXT "0.9.0"
#define GAUGE_PRODUCT_NAME "tornsey"
#define GAUGE_LANGUAGE LANG_ENGLISH, SUBLANG_ENGLISH_US
