// Boost.JSON, header-only: its definitions, once for the whole program.
#include <boost/json/src.hpp>
