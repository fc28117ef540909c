// Helpers over the open-file table and the header image shared by the
// open/close, header and directory code.
#pragma once

#include <optional>
#include <string_view>

#include "qellib_internal.hpp"

namespace qel::qellib {

inline constexpr std::string_view kNullStamp = "  000000  000000";
inline constexpr std::string_view kFileId = "QELLIB  ";

// 1-based index of the slot holding +unit, or 0.
int find_open_slot(int unit);
// 1-based index of the first free slot, or 0.
int find_free_slot();
// 1-based index of the first slot holding -unit or +unit, or 0.
int find_any_slot(int unit);

// All ten page buffers empty (no page, age 10, not modified).
void empty_page_buffers(Slot& slot);
// The slot back to free, as after a close.
void clear_slot(Slot& slot);
// Frees a slot still reserved (-unit) after a failed initialisation and
// closes its connection, so that broken files cannot use up the table.
void release_reserved(int unit);

// File address of directory page `page` of a slot.
int page_address(const Slot& slot, int page);
// Writes a page buffer back, only as far as the directory area reaches.
void write_page(const Slot& slot, PageBuffer& buffer, int& ierr);

// A field of the header image.
std::string_view header_field(const Slot& slot, HeaderField field);
std::optional<int> header_int(const Slot& slot, HeaderField field);
void put_header_text(Slot& slot, HeaderField field, std::string_view value);
void put_header_int(Slot& slot, HeaderField field, std::int64_t value);
// The seven numbers from MFPADR to the MFP length.
void put_header_numbers(Slot& slot);

}  // namespace qel::qellib
