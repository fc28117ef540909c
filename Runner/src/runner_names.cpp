#include "runner_names.hpp"

#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid_io.hpp>

namespace k7m {

boost::uuids::uuid draw_uuid() {
    // Each name straight from the operating system's random source: one call
    // per name, where seeding a Mersenne Twister took hundreds at every start.
    static boost::uuids::random_generator generator;
    return generator();
}

std::string k7m_name(const boost::uuids::uuid& id) {
    return std::string(protocol::kNamePrefix) + boost::uuids::to_string(id);
}

}  // namespace k7m
