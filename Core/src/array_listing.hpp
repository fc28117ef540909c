// The exports that look at the result file directly, beside the data
// manager: time stamp and bound, one array's description and contents, and
// the directory listing. Each opens the result file and closes it again.
#pragma once

#include <cstdint>

namespace qel::core {

void qellist_init();
void qellist_arrinfo(std::int32_t* type, std::int32_t* count, const std::int32_t* qelnum,
                     char* type_name);
void qellist_array(void* buffer, const std::int32_t* qelnum);
void qellist_dump();

}  // namespace qel::core
