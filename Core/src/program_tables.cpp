/*
 * Scores a file's array names against three fixed name tables and picks the program whose table is
 * covered best. The tables are merged once into an index keyed by the name without trailing
 * blanks, which is kept for the life of the process. Each scoring walks the list once, adds up the
 * matched entries of all three tables side by side, and divides each sum by its table's full size.
 * detect_program then compares the three fractions in table order, starting from a bar of one
 * half. A table is identified throughout by its position, so the table list, the counters and the
 * index in each NameTable have to keep the same order.
 */
#include "program_tables.hpp"

#include <array>
#include <unordered_map>
#include <vector>

#include "fixed_text.hpp"
#include "qelutility_mod.h"

namespace qel::core {
namespace {

// Entries 1-10 of every table are blank, as are the trailing ones: the writing
// programs leave those table slots unnamed.
constexpr std::array<std::string_view, 55> kLantorNames = {
    "      ", "      ", "      ", "      ", "      ", "      ", "      ", "      ",
    "      ", "      ", "MSTRU ", "ICTEXT", "INUGRP", "MSCRA ", "TSCRA ", "TGEOPR",
    "TNPRES", "TCURGL", "TNODIS", "TCNCOO", "TCMSTA", "RELVE ", "DELVE ", "MVIKDA",
    "MPELVE", "MNSECT", "MNUKDA", "MELTY ", "MPMNPU", "MNPCU ", "MELPAR", "MVI2NU",
    "MCECON", "MGMNAM", "MNATYP", "MNOCON", "MSHCON", "TGNTRM", "TUGCOR", "TUGCO0",
    "TCSTR ", "TCOORD", "MSH2TS", "ICEGR ", "MLHIST", "TLHIST", "DELVT ", "ICNRES",
    "TCSTR0", "      ", "      ", "      ", "      ", "      ", "      ",
};

// Only 6 of the 17 entries carry a name. A list without a blank name therefore reaches at most
// 6/17, about 0.35, and cannot pass the 0.5 bar, while a single blank name fills 11 entries and
// gives 11/17, about 0.65. Adding or removing blank entries here shifts detection as much as
// changing names does.
constexpr std::array<std::string_view, 17> kDorvenNames = {
    "      ", "      ", "      ", "      ", "      ", "      ", "      ", "      ", "      ",
    "      ", "MSTRU ", "ICDYNR", "MPDYNR", "MDYNR ", "DYNRES", "MSCRA ", "      ",
};

// Entries are 8 wide because names such as MPARTINF use the full width. Comparison is exact, so
// the lower-case start of hlRACC and its neighbours matters. Passing the 0.5 bar takes at least
// 194 of the 387 entries.
constexpr std::array<std::string_view, 387> kTirpanNames = {
    "        ", "        ", "        ", "        ", "        ", "        ", "        ", "        ",
    "        ", "        ", "MSTRU   ", "ICTEXT  ", "LMS     ", "TSCRA   ", "RKSIG   ", "RWEIG   ",
    "TNLMAT  ", "MPARTU  ", "MPAR    ", "MNPEXT  ", "INN     ", "MEQN    ", "MSKY    ", "TUGCO0  ",
    "PMAT    ", "REXTE   ", "RD      ", "DRD     ", "RF      ", "DRF     ", "DRDNOD  ", "REXT    ",
    "REXTL   ", "RINTL   ", "UEFF    ", "DUEFF   ", "UEFFH   ", "TN1     ", "TN2     ", "TN3     ",
    "TN11    ", "TN21    ", "TN31    ", "TN211   ", "TN311   ", "TNT     ", "TNT1    ", "ELST    ",
    "KEFF    ", "ELSTG   ", "KMAT    ", "TCLOAD  ", "MPMCEQ  ", "MTTHIS  ", "MMCEQ   ", "TTCC0   ",
    "TTCC    ", "TCISCR  ", "ICISCR  ", "ICTSCR  ", "TCOSUR  ", "TUBCOR  ", "ICSSCR  ", "TUCURR  ",
    "MUCURR  ", "MPMNPU  ", "MPELVE  ", "MPELHI  ", "MELTY   ", "MIELU   ", "MELPAR  ", "MNUKDA  ",
    "MNPCU   ", "INUSCR  ", "TELHI   ", "TELHI0  ", "TELTRM  ", "TROT0   ", "DELVE   ", "DELVEI  ",
    "RELVE   ", "TELOAD  ", "TEPSCR  ", "IEPSCR  ", "MLHIST  ", "TLHIST  ", "THISCR  ", "TJOINT  ",
    "TMASCR  ", "IMASCR  ", "TUGCOR  ", "TVICOR  ", "TGNTRM  ", "MINPU   ", "MNT     ", "MNOCON  ",
    "IDFSCR  ", "MADOF   ", "TORSCR  ", "TSEALO  ", "ISLSCR  ", "MSC     ", "MSCRA   ", "IHLSCR  ",
    "INCSCR  ", "IBNSCR  ", "TGNTR0  ", "MVIKDA  ", "MVI2NU  ", "TNEWCO  ", "MGLRES  ", "TGLRES  ",
    "MPMNPC  ", "TCOORD  ", "MNPC    ", "MNPEX   ", "MELEX   ", "MELTYP  ", "MPMEGR  ", "MEGR    ",
    "TNPDIS  ", "U       ", "TNPRES  ", "TELRES  ", "MELMAT  ", "MPEVEC  ", "MELECC  ", "ECC     ",
    "MELGEO  ", "MGETYP  ", "TCRGEO  ", "TMAPA   ", "ZLOC    ", "MELLOC  ", "WALOPR  ", "UL      ",
    "TMIDU   ", "YLOC    ", "MFRACT  ", "NPSO    ", "MELSO   ", "TGEPA   ", "RELPA   ", "MESET   ",
    "MGLHIS  ", "TCURGL  ", "MSCRAT  ", "DRDACC  ", "TSUBMA  ", "TSPTRM  ", "ICNRES  ", "ICEGR   ",
    "ICGRES  ", "ICERES  ", "MNOROT  ", "TEDSCR  ", "IEDSCR  ", "MTIMES  ", "TTIMES  ", "REXTG   ",
    "RINTG   ", "VELELG  ", "CMAT    ", "MMAT    ", "SKIE    ", "SCIE    ", "SMIE    ", "DYNV    ",
    "DYNA    ", "RNO     ", "RNO2    ", "DR      ", "DREFF   ", "TOTLOA  ", "RCLOAD  ", "RINT    ",
    "DYNVN   ", "DYNAN   ", "MPDOFS  ", "DRPD    ", "RPDIS   ", "RPVEL   ", "RPACC   ", "TWAVES  ",
    "IWLSCR  ", "ICERAO  ", "TRAOPR  ", "MCEWAV  ", "MWAVES  ", "IRASCR  ", "TRASCR  ", "DRDNO2  ",
    "ELM     ", "ELC     ", "TNODPR  ", "hlRACC  ", "hlDACC  ", "hlGST   ", "hlREXT  ", "hlRINT  ",
    "hlDR    ", "hlDRF   ", "TFEED   ", "MSYSIN  ", "IRESID  ", "MNORES  ", "MSGMAP  ", "MWIINF  ",
    "TNORES  ", "TRESRG  ", "TNOCOR  ", "TSGDIA  ", "TVSPOS  ", "DYNWA1  ", "DYNWA2  ", "TREEL   ",
    "TEMSCR  ", "IEMSCR  ", "MHLAVP  ", "IFATNM  ", "MMA2FA  ", "TNOECC  ", "TENVR   ", "MPENVR  ",
    "MENVR   ", "MPTENV  ", "ICENVR  ", "TTCC0R  ", "TSPTR0  ", "MPKMAT  ", "DELVE0  ", "TKMAT   ",
    "TCMAT   ", "TMMAT   ", "VELVE   ", "AELVE   ", "RCVELV  ", "RCAELV  ", "RMVELV  ", "RMAELV  ",
    "CVEL    ", "CACC    ", "MVEL    ", "MACC    ", "ICHNID  ", "IINFO   ", "ICTSID  ", "TS      ",
    "THLRES  ", "MKINOD  ", "MIRRWA  ", "NODKIN  ", "TCOKIN  ", "NODPKT  ", "NKIPNT  ", "WAVKIN  ",
    "NODWAV  ", "TCOWAV  ", "NOWPKT  ", "NWAPNT  ", "WAVELE  ", "MCEQMO  ", "NMOPNT  ", "WAVMOT  ",
    "KINLEN  ", "TUBKPV  ", "IDJTAB  ", "MHLAVV  ", "TCOSPR  ", "ICOSCR  ", "TLAYCO  ", "TUNITS  ",
    "TNOSCR  ", "MPARTINF", "MELPART ", "ICPARTID", "MIPPAR  ", "TIPRES  ", "MPTIPRES", "ICIRES  ",
    "TFLE    ", "TMIDFO  ", "MPMIPPAR", "TNROT   ", "TPOCOR  ", "TN1H    ", "TN11H   ", "RELVE_0 ",
    "DELVE_0 ", "TUCUR0  ", "TTIRPAN ", "ICHPID  ", "ICHBID  ", "TUGCOR_0", "TGNTRM_0", "TELTRM_0",
    "VELVE_0 ", "AELVE_0 ", "RCAELV_0", "RCVELV_0", "TFEED_0 ", "RPVEL_0 ", "RPACC_0 ", "DYNVN_0 ",
    "DYNAN_0 ", "DYNV_0  ", "DYNA_0  ", "DRDACC_0", "RF_0    ", "RD_0    ", "RNO2_0  ", "TOTLOA_0",
    "DELVEI_0", "TGEOM   ", "IGESCR  ", "RNO_0   ", "DRLACC  ", "DRLACC_0", "MJTREF  ", "IJOINT  ",
    "TN2H    ", "TN3H    ", "TN21H   ", "TN31H   ", "TN211H  ", "TN311H  ", "TMDATA  ", "IHLMON  ",
    "ICROGEO ", "TCROGEO ", "TEXPORT ", "MNPCU_0 ", "DYNV_H  ", "DYNA_H  ", "RF_H    ", "RD_H    ",
    "RNO2_H  ", "RNO_H   ", "TOTLOA_H", "TCNCOO  ", "MCECID  ", "MCECON  ", "MNSECSCR", "NINTER  ",
    "ICHCID  ", "TCPPOS  ", "TCPVAL  ", "MHLAVC  ", "IMVSCR  ", "TMVSCR  ", "RALEIG  ", "MEQN_H  ",
    "MNTSCR  ", "TCROSEC ", "ICROSEC ", "MCROSEC ", "TPHSCR  ", "THYDP   ", "MPHYDP  ", "IHYSCR  ",
    "MTLATO  ", "MPLATO  ", "ICRONAMB", "MNSECT  ", "MNSECTB ", "MSECTB  ", "TSECTB  ", "TCNCOOB ",
    "MCECIDB ", "MCECONB ", "FLXPRES ", "RES     ", "MCONOD  ", "T0ROT3  ", "MGEOM   ", "MEXLOA  ",
    "RNON    ", "TOTLON  ", "TNOECC_0", "TPOCOR_0", "TSFLOW  ", "MSFLOW  ", "TFLOWP  ", "TFLOWC  ",
    "MCONOD_0", "MEQN_0  ", "        ",
};

// The order fixes the table numbers: it must agree with the indices returned by the three table
// functions below.
constexpr std::array<std::span<const std::string_view>, 3> kTables = {kLantorNames, kDorvenNames,
                                                                      kTirpanNames};
using Found = std::array<int, kTables.size()>;

// Texts are equal when they agree after cutting trailing blanks; a blank entry
// thus matches exactly a blank name. Every distinct cut entry of the tables,
// with the number of entries it fills in each, is indexed once, so that
// scoring a list costs one look-up per name of the list.
struct CutEntry {
    std::size_t id = 0;  // distinct entries are numbered from 0
    Found entries{};
};

// Built on the first call and shared afterwards; the language makes that initialisation happen
// once even with concurrent callers. The keys are views that own no characters, so they must point
// to text that lives as long as the map, as the tables' literals do.
const std::unordered_map<std::string_view, CutEntry>& cut_entries() {
    static const auto index = [] {
        std::unordered_map<std::string_view, CutEntry> built;
        for (std::size_t t = 0; t < kTables.size(); ++t) {
            for (const std::string_view entry : kTables[t]) {
                // The size is read before the insertion, so a new text gets the next free id and
                // the ids run without gaps. For a text already present nothing is replaced, and
                // its id and counts stay.
                auto [at, added] =
                    built.try_emplace(text::trim_right(entry), CutEntry{built.size()});
                // Runs for new and known texts alike. MSTRU, padded differently in the tables,
                // ends as {1, 1, 1}; the blank text ends as {16, 11, 11}.
                ++at->second.entries[t];
            }
        }
        return built;
    }();
    return index;
}

// Entries of each table whose text is among the names, each counted once.
Found found_entries(std::span<const std::string> names) {
    const auto& index = cut_entries();
    // One flag per distinct text, addressed by id; this relies on the ids staying below the index
    // size.
    std::vector<bool> seen(index.size(), false);
    Found found{};
    for (const std::string& name : names) {
        const auto at = index.find(text::trim_right(name));
        // Names in no table are skipped without lowering a score, since the list's length never
        // enters it. A repeated name adds nothing the second time.
        if (at == index.end() || seen[at->second.id]) continue;
        seen[at->second.id] = true;
        // One name can count for several tables, and a blank one adds all the blank entries of
        // each at once.
        for (std::size_t t = 0; t < found.size(); ++t) found[t] += at->second.entries[t];
    }
    return found;
}

// The result lies between 0 and 1. The conversion comes before the division, as an integer
// division would give 0 for every partly matched table.
float score(std::size_t table, const Found& found) {
    return static_cast<float>(found[table]) / static_cast<float>(kTables[table].size());
}

}  // namespace

NameTable lantor_table() {
    return {kTables[0], 0};
}
NameTable dorven_table() {
    return {kTables[1], 1};
}
NameTable tirpan_table() {
    return {kTables[2], 2};
}

// Only the table's index is used, and it must be below 3; the entries it carries are not read.
// Each call walks the names again, which is why detect_program calls score on one shared count
// instead.
float score_table(const NameTable& table, std::span<const std::string> names) {
    return score(table.index, found_entries(names));
}

std::int32_t detect_program(std::span<const std::string> names) {
    // Stays the answer when no table passes the bar, as with an empty list. program_init then
    // falls to its default case, the LANTOR recall.
    std::int32_t type = QEL_PROGRAM_UNKNOWN;
    float bar = 0.5F;
    const Found found = found_entries(names);
    // Captures by reference, so each accepted table raises the bar for those after it.
    const auto consider = [&](const NameTable& table, std::int32_t candidate) {
        const float fraction = score(table.index, found);
        if (fraction > bar) {
            type = candidate;
            bar = fraction;
        }
    };
    // The order of these calls decides ties. With every LANTOR entry matched, blanks included,
    // LANTOR scores 1.0 and DORVEN still gets 13/17, about 0.76, through the blanks, MSTRU and
    // MSCRA, which is too low to replace it.
    consider(lantor_table(), QEL_PROGRAM_LANTOR);
    consider(dorven_table(), QEL_PROGRAM_DORVEN);
    consider(tirpan_table(), QEL_PROGRAM_TIRPAN);
    return type;
}

}  // namespace qel::core
