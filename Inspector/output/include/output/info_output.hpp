// What `qel info` prints, for people and for scripts.
#pragma once

#include <cstddef>
#include <ostream>

#include "model/file_facts.hpp"

namespace k7m::inspector {

struct InfoSummary {
    FileFacts facts;
    k7m::Damage damage{};
    std::size_t array_names = 0;  // names the file lists
    std::size_t arrays = 0;       // arrays on the file
};

// Labelled lines; lists indented below their label.
void print_info_text(std::ostream& out, const InfoSummary& info);

// {"file":…,"program":…,"time_stamp":…,"highest_qel_number":…,"header":[…],
//  "geometry_names":[…],"result_names":[…],"array_names":…,"arrays":…,
//  "damage":{"beyond_end":[QEL numbers],"refused_reads":[texts]}}
void print_info_json(std::ostream& out, const InfoSummary& info);

}  // namespace k7m::inspector
