// Version values of the @NAME@ module's version block; the version's text is
// made from its three numbers. CompanyName and LegalCopyright are the
// framework's (framework/version_defaults.h) unless defined here as
// GAUGE_COMPANY_NAME and GAUGE_LEGAL_COPYRIGHT.
#define GAUGE_VERSION_MAJOR 0
#define GAUGE_VERSION_MINOR 1
#define GAUGE_VERSION_PATCH 0
#define GAUGE_PRODUCT_NAME "@NAME@"
#define GAUGE_LANGUAGE LANG_ENGLISH, SUBLANG_ENGLISH_US
