// Version values of the VE3q3.MORLA module's version block.
#define GAUGE_VERSION 1, 1, 0, 0
#define GAUGE_VERSION_TEXT "1.1.0"
#define GAUGE_PRODUCT_NAME "VE3q3.MORLA"
#define GAUGE_LANGUAGE LANG_FRENCH, SUBLANG_FRENCH
