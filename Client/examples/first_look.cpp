// The front page's example: first_look FILE prints the program that wrote the
// file, its time stamp and the values of TNPRES at the last load step.
#include <iostream>
#include <k7m/file.hpp>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    k7m::File f(argv[1]);
    std::cout << f.program() << ", " << f.time_stamp() << "\n";
    const k7m::Array last = f.array("TNPRES", f.qel_numbers("TNPRES").size() - 1);
    for (const double v : last.values<double>()) std::cout << v << "\n";
}
