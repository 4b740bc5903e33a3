// Boost.JSON's compiled part, built once into the core; other files include
// only the headers they use.
#include <boost/json/src.hpp>
