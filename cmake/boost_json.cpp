// Boost.JSON's compiled part, for a build without Debian's library of it.
#include <boost/json/src.hpp>
