// Boost.JSON's implementation, compiled once here (Debian ships no library of it).
#include <boost/json/src.hpp>
