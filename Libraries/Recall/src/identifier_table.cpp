/*
 * Finds the fixed position of a parameter identifier by a linear search over a constant table. The
 * order of the entries is the data layout itself: GTSTRU uses the returned position as the word
 * number to read in the structure data, so inserting or removing a name would shift the parameters
 * after it to wrong words.
 */
#include <array>

#include "fixed_text.hpp"
#include "recall.hpp"

namespace qel::recall {
namespace {

// Positions of the structure parameters in the fixed layout of the structure
// data; a blank entry is a position without a parameter.
constexpr std::array<std::string_view, kIdentifierCount> kFixedTable = {
    // 1-10
    "NNP", "NEL", "NBEAM", "NSPRNG", "NSHELL", "NDAMEL", "NDEL", "NIMPG", "NMA", "DENTSW",
    // 11-20
    "NGE", "NLDCS", "NLC", "NTRANS", "NROT", "NECC", "NLDP", "NCEQ", "NMMCEQ", "NTOTBR",
    // 21-30
    "NOLGRP", "NOLBRA", "NSURNP", "NLOADS", "NCNODS", "NLCOMB", "NEQ", "NTK", "NBW", "NSHSIZ",
    // 31-40
    "MXELNP", "MXLDCS", "MX2DEL", "MXNPEL", "MXELIE", "MXMAPR", "MXGEPR", "MXELRE", "MXELRX",
    "MXSTEP",
    // 41-50
    "MXLSPC", "MXGLPR", "MXLDPR", "MXHIPR", "MXFARR", "MXLDS", "MXCNDS", "MXLCMB", "MXLDCX",
    "LSTSTO",
    // 51-60
    "NTRAN1", "NLDCS1", "NTEMP1", "MXHAPR", "NLC1", "MXWLPR", "NEWFRA", "NFRACT", "NEWSTR",
    "NJOINT",
    // 61-70
    "NJNTNP", "MXELHI", "NWMNPC", "NQUAD", "NSHIP", "MXRSCP", "NSHPCH", "MXARPR", "MXNAMS", "MXZYB",
    // 71-80
    "MXEIG", "MXTPEL", "NEIG", "MXTHPR", "MXDPPR", "MXSTA1", "MXSTA2", "MXSTA3", "IHJHAN", "ISOLVR",
    // 81-90
    "NWSOL", "NSTDIM", "LCSTAT", "LCDYNA", "NWEVEC", "NWESEL", "INCRST", "INCRES", "INCPRI",
    "MXUTIL",
    // 91-100
    "ITMAX", "ITER", "IEPSIT", "NSHL3", "NSHL4", "MXTHST", "NEWLTY", "NLOHST", "NTHIST", "NMOVNP",
    // 101-109
    "NPOLY", "NPART", "MXVXPR", "IUNFC", "IWINDW", "", "", "", "",
    // 110-115
    "MXSTRU", "NELRES", "NNPRES", "", "", "",
    // 116-125
    "INPUFO", "NELZON", "NNPZON", "IADDEX", "NSOLI8", "NSCHAR", "NQUAD8", "NTRI6", "NDAMP",
    "NNPMAS",
    // 126-132; 133-200 stay blank
    "NTHERM", "NELLOA", "NNPLOA", "NEL70", "NNOD70", "LENS70", "NAMD"};

}  // namespace

int fixed_identifier_position(std::string_view identifier6) {
    // Table names carry no padding, so trailing blanks must go before the comparison: "NEL   " is
    // compared as "NEL".
    const std::string_view wanted = text::trim_right(identifier6.substr(0, kIdentifierLength));
    for (std::size_t p = 0; p < kFixedTable.size(); ++p) {
        // Positions are 1-based while p starts at 0: "NEL" matches at p = 1 and gives 2. A blank
        // identifier trims to empty text and stops at p = 105, giving 106.
        if (kFixedTable[p] == wanted) return static_cast<int>(p) + 1;
    }
    return 0;
}

}  // namespace qel::recall
