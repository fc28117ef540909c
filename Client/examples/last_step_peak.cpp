// The README's example: last_step_peak FILE prints what a file holds and the
// peak of TNPRES in its last load step.
#include <algorithm>
#include <iostream>
#include <k7m/file.hpp>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    try {
        k7m::File f(argv[1]);  // opens the file, in this process
        std::cout << f.program() << ", " << f.time_stamp() << "\n";
        for (const std::string& line : f.header()) std::cout << "  " << line << "\n";
        const std::vector<std::int32_t> steps = f.qel_numbers("TNPRES");  // one per load step
        if (const auto info = f.info(steps.back()))                       // from the directory only
            std::cout << k7m::type_name(info->type) << " x " << info->count << "\n";
        const k7m::Array last = f.array("TNPRES", steps.size() - 1);  // or f.array(steps.back())
        double peak = 0;
        for (const double v : last.values<double>()) peak = std::max(peak, v);  // read in place
        std::cout << "peak of the last load step: " << peak << "\n";
    } catch (const k7m::NotQelError& e) {
        std::cerr << e.what() << "\n";  // the library's lines: e.library_lines()
        return 1;
    } catch (const k7m::Error& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
}
