// The first word of a command line that should be a subcommand and is not
// (`qel frob`, `qel inf FILE`), named with the nearest subcommand, so that
// the user does not only learn that "a subcommand is required".
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace k7m::inspector {

// The message for `arguments` (argv without the program): none when the first
// word that is neither an option nor the value of one (`valued_options`,
// written apart or as --option=value) is one of `subcommands`, or when there
// is no such word.
std::optional<std::string> unknown_subcommand(const std::vector<std::string_view>& arguments,
                                              const std::vector<std::string>& subcommands,
                                              const std::vector<std::string>& valued_options);

}  // namespace k7m::inspector
