// Every installed header in one program built with strict warnings as errors
// (see CMakeLists.txt): a user's build must not warn about them. Options
// named in part by designated initializers keep their defaults; it prints
// them as "key value" lines.
#include <qelutility_mod.h>

#include <chrono>
#include <iostream>
#include <k7m/element_type.hpp>
#include <k7m/errors.hpp>
#include <k7m/file.hpp>
#include <k7m/installation.hpp>
#include <k7m/text.hpp>
#include <k7m/variables.hpp>

int main() {
    const k7m::Options options{.runner = "runner", .timeout = std::chrono::milliseconds(1500)};
    const k7m::Variable variable{.name = "TNPRES", .type = k7m::ElementType::real};
    const k7m::VariableLayout layout{.steps = 2};
    std::cout << "runner " << options.runner.string() << "\n"
              << "library " << options.library.string() << "\n"
              << "timeout " << options.timeout.count() << "\n"
              << "check_interrupt " << (options.check_interrupt ? "set" : "empty") << "\n"
              << "reuse_runner " << options.reuse_runner << "\n"
              << "variable " << variable.name << " " << k7m::type_name(variable.type) << " "
              << variable.dimensions.size() << "\n"
              << "layout " << layout.steps << " " << layout.variables.size() << "\n";
}
