#include "runner_names.hpp"

#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid_io.hpp>

namespace k7m {

boost::uuids::uuid draw_uuid() {
    // Seeded once per process: the whole Mersenne Twister state comes from the
    // operating system's random source.
    static boost::uuids::random_generator_mt19937 generator;
    return generator();
}

std::string k7m_name(const boost::uuids::uuid& id) {
    return std::string(protocol::kNamePrefix) + boost::uuids::to_string(id);
}

}  // namespace k7m
