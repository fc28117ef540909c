// Result files of each analysis program, as the library must recognise and
// recall them: the characteristic array names, MSTRU in either layout, the
// header text, the geometry and result names, and data arrays of every group
// over the load steps. Tests break them further with the builder's hooks.
//
//   ProgramFileContent c = sample_content(ProgramKind::Tirpan);
//   tirpan_file(c).write(path);
#pragma once

#include <map>
#include <string>
#include <vector>

#include "result_file_builder.hpp"

namespace qel::testing {

enum class ProgramKind { Lantor, Tirpan, Dorven };

struct ProgramFileContent {
    std::vector<std::string> header;       // up to 4 lines of 256 codes in ICTEXT
    std::int32_t lencgr = 24;              // codes per geometry name
    std::vector<std::string> geometries;   // ICEGR
    std::vector<std::string> nodal;        // ICNRES, 40 codes each
    std::vector<std::string> integration;  // ICIRES (TIRPAN only)
    std::vector<std::string> element;      // ICERES (left out when empty)
    std::vector<std::string> global;       // ICGRES
    std::vector<std::string> dynamic;      // ICDYNR, 80 codes each (DORVEN)
    int load_steps = 2;                    // NSTEP = NLP = MXSTEP, data per step
    bool fixed_layout = false;             // MSTRU in the fixed 200-position layout
    int data_names = 0;                    // further table names that get data (16 values)
    int directory_size = 0;                // MFPMAX; 0: just large enough for the arrays

    // For broken variants: structure parameters given other values than the
    // names imply (directory layout), and name arrays with other contents.
    std::map<std::string, std::int32_t> parameters;
    std::map<std::string, Ints> arrays;
};

// A small realistic content for each program.
ProgramFileContent sample_content(ProgramKind kind);

// The three kinds of file. LANTOR files keep their book-keeping arrays at table
// entries 11-13; TIRPAN (also MERVIK) and DORVEN files at the end of the table.
ResultFileBuilder lantor_file(const ProgramFileContent& content);
ResultFileBuilder tirpan_file(const ProgramFileContent& content);
ResultFileBuilder dorven_file(const ProgramFileContent& content);
ResultFileBuilder program_file(ProgramKind kind, const ProgramFileContent& content);

// Codes of consecutive names of `width` codes each.
Ints name_codes(const std::vector<std::string>& names, std::size_t width);

}  // namespace qel::testing
