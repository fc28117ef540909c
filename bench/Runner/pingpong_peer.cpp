// The runner's hand-shake and nothing else: writes a line, waits for the
// acknowledgement exactly as the runner waits after a list batch, again and
// again until an acknowledgement does not come. Its first line is the base
// name of its named mutex and condition.
#include <iostream>

#include "handshake.hpp"
#include "runner_names.hpp"

// A failure ends it abnormally, which its benchmark sees.
int main() {  // NOLINT(bugprone-exception-escape)
    namespace bip = boost::interprocess;
    const std::string base = k7m::k7m_name(k7m::draw_uuid());
    bip::named_mutex mutex(bip::create_only, k7m::mutex_name(base).c_str());
    bip::named_condition condition(bip::create_only, k7m::condition_name(base).c_str());
    {
        k7m::NamedLock lock(mutex);
        std::cout << base << std::endl;
        do {
            std::cout << "0" << std::endl;
        } while (k7m::await_acknowledgement(condition, lock));
    }
    bip::named_mutex::remove(k7m::mutex_name(base).c_str());
    bip::named_condition::remove(k7m::condition_name(base).c_str());
    return 0;
}
