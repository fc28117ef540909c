// The formats of `dump NAME --steps`: the load steps of a name side by side.
//
// text  a comment line naming the steps, then "index value value ..." lines
// csv   the header "index,step_A,...,step_B-1", then one row per element
// json  {"name":…,"steps":[…],"qel_numbers":[…],"type":…,"count":…,
//        "values":[[step A's values],…]}
// npy   numpy's format 1.0, shape (steps, count), row i the array of step A+i
//
// Numbers are written as by `dump` (dump_formats.hpp). `pull(i)` gives the
// array of the i-th step of the range: npy and json take one at a time,
// text and csv hold every step while they write rows across them.
#pragma once

#include <functional>
#include <k7m/file.hpp>
#include <ostream>
#include <string>

#include "model/load_steps.hpp"

namespace k7m::inspector {

using StepPull = std::function<k7m::Array(std::size_t)>;

void write_steps(std::ostream& out, const std::string& format, const LoadSteps& steps,
                 const StepPull& pull);

}  // namespace k7m::inspector
