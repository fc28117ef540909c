#include "program_tables.hpp"

#include <array>
#include <unordered_set>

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

constexpr std::array<std::string_view, 17> kDorvenNames = {
    "      ", "      ", "      ", "      ", "      ", "      ", "      ", "      ", "      ",
    "      ", "MSTRU ", "ICDYNR", "MPDYNR", "MDYNR ", "DYNRES", "MSCRA ", "      ",
};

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

// Texts are equal when they agree after cutting trailing blanks; a blank entry
// thus matches exactly a blank name. The names are cut once, into a set, so
// that scoring costs one look-up per table entry.
using CutNames = std::unordered_set<std::string_view>;

CutNames cut_names(std::span<const std::string> names) {
    CutNames cut;
    cut.reserve(names.size());
    for (const std::string& name : names) cut.insert(text::trim_right(name));
    return cut;
}

float score(const NameTable& table, const CutNames& names) {
    int found = 0;
    for (const std::string_view entry : table.entries)
        found += names.contains(text::trim_right(entry));
    return static_cast<float>(found) / static_cast<float>(table.entries.size());
}

}  // namespace

NameTable lantor_table() {
    return {kLantorNames};
}
NameTable dorven_table() {
    return {kDorvenNames};
}
NameTable tirpan_table() {
    return {kTirpanNames};
}

float score_table(const NameTable& table, std::span<const std::string> names) {
    return score(table, cut_names(names));
}

std::int32_t detect_program(std::span<const std::string> names) {
    std::int32_t type = QEL_PROGRAM_UNKNOWN;
    float bar = 0.5F;
    const CutNames cut = cut_names(names);
    const auto consider = [&](const NameTable& table, std::int32_t candidate) {
        const float found = score(table, cut);
        if (found > bar) {
            type = candidate;
            bar = found;
        }
    };
    consider(lantor_table(), QEL_PROGRAM_LANTOR);
    consider(dorven_table(), QEL_PROGRAM_DORVEN);
    consider(tirpan_table(), QEL_PROGRAM_TIRPAN);
    return type;
}

}  // namespace qel::core
