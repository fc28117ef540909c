// A stand-in runner for fuzz_replies: writes the file named by its argument
// (where the real runner takes the result library) to standard output as its
// replies, whatever it is asked, and ends. The client sees a runner that says
// anything and then goes.
#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    std::FILE* replies = std::fopen(argv[1], "rb");
    if (replies == nullptr) return 2;
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, replies)) > 0)
        std::fwrite(buffer, 1, n, stdout);
    std::fclose(replies);
    return 0;
}
