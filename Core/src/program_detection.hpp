// Reading a result file's array-name list and telling the program type from it.
#pragma once

#include <cstdint>

namespace qel::core {

void progfind_init();
std::int32_t progfind_main();

}  // namespace qel::core
