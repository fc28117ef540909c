// Questions about the recalled file: counts, texts and lookups. They read the
// library context and the work array only, and never read past the storage of
// the name array they decode: every count they hand out is cut to what that
// array holds, so a caller sizing its buffer from a count is safe.
#pragma once

#include <cstdint>

namespace qel::core {

void get_timestamp(char* buffer);
void get_header(char* buffer);
std::int32_t get_maxarrs();
std::int32_t get_nloadsteps();
std::int32_t get_nloadprints();
std::int32_t get_maxloadprints();
std::int32_t get_ngeoms();
void get_geomnames(char* buffer);
std::int32_t get_nrestypes();
void get_resnames(char* buffer);
std::int32_t get_ndynrestypes();
void get_dynresnames(char* buffer);
std::int32_t get_narrnames();
void get_arrnams(char* buffer);
std::int32_t find_arrnam(const char* name);
std::int32_t find_arrnum(const char* name);
std::int32_t find_qelnum(const std::int32_t* loadstep, const char* name);

}  // namespace qel::core
