// Names of variables and dimensions in the netCDF layout of `export`. Array
// names may hold any character from '!' to '~', netCDF names may not: '/'
// nowhere, and only a letter, a digit or '_' first. Such characters are
// written %XX (hex); a first character that cannot stand first is written
// "_%XX". '%' itself is always escaped, so the escaping can be undone.
#pragma once

#include <string>

namespace k7m::inspector {

std::string netcdf_name(const std::string& name);

}  // namespace k7m::inspector
