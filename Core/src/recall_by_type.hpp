// The recall of a result file per program type, the file directory copy for
// the array-name queries, and the release of both.
#pragma once

#include <cstdint>

namespace qel::core {

std::int32_t program_init();
void lantorpost_init();
void tirpanpost_init();
void dorven_init();
void program_finalize();
void femtool_init();
void femtool_finalize();

}  // namespace qel::core
