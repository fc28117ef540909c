// handshake_client MUTEX CONDITION give-back|keep: the client's side of one
// acknowledgement, in a process of its own so that it can end holding the
// runner's mutex. Writes "ready" once it has opened both objects.
#include <boost/interprocess/sync/named_condition.hpp>
#include <boost/interprocess/sync/named_mutex.hpp>
#include <iostream>
#include <string_view>

// A failure ends it abnormally, which its test sees.
int main(int argc, char** argv) {  // NOLINT(bugprone-exception-escape)
    namespace bip = boost::interprocess;
    if (argc != 4) {
        std::cerr << "usage: handshake_client MUTEX CONDITION give-back|keep" << std::endl;
        return 2;
    }
    bip::named_mutex mutex(bip::open_only, argv[1]);
    bip::named_condition condition(bip::open_only, argv[2]);
    std::cout << "ready" << std::endl;
    mutex.lock();  // succeeds once the runner waits
    condition.notify_one();
    if (std::string_view(argv[3]) == "give-back") mutex.unlock();
    return 0;
}
