/*
 * Brings saved arrays back from a QEL file into the work array for one load step. The instruction
 * text selects a set of group codes, and the key records are scanned for arrays in those groups.
 * Each match is looked up by name, booked in the work array and then read into the booked storage.
 * The first failure ends the scan, leaving earlier arrays recalled, and is reported through the
 * shared recall state.
 */
#include <algorithm>
#include <array>
#include <initializer_list>

#include "fixed_text.hpp"
#include "qellib.hpp"
#include "recall.hpp"

namespace qel::recall {
namespace {

struct Instruction {
    std::string_view text;
    // The list does not own its elements, so instructions belong in the static table; a copy that
    // outlives a local original would dangle.
    std::initializer_list<std::int32_t> groups;
};

// The instructions in the order they are compared, with the group codes each
// recalls. Working arrays and the book-keeping arrays are never recalled.
constexpr std::array<Instruction, 6> kInstructions = {{
    {kRecallStructure,
     {tev::kStructureGroup, tev::kStructureRestartGroup, tev::kStructureResultGroup}},
    {kRecallControl, {tev::kControlGroup}},
    {kRecallGlobal, {tev::kGlobalGroup}},
    {kRecallExclusive, {tev::kExclusiveGroup}},
    {kRecallResult, {tev::kResultGroup, tev::kStructureResultGroup}},
    {kRecallRestart, {tev::kRestartGroup, tev::kStructureRestartGroup}},
}};
constexpr std::int32_t kFirstDataNumber = tev::control::kFirstDataArray;

const Instruction* find_instruction(std::string_view instruction) {
    // Padding lets a caller leave off trailing blanks; the comparison is otherwise exact,
    // including case.
    const std::string field = text::padded(instruction, kInstructionLength);
    for (const Instruction& known : kInstructions) {
        if (field == known.text) return &known;
    }
    return nullptr;
}

// The book-keeping group is refused first, so adding it to an instruction's list would have no
// effect.
bool recalls(const Instruction& instruction, std::int32_t group) {
    return group != tev::kBookGroup &&
           std::find(instruction.groups.begin(), instruction.groups.end(), group) !=
               instruction.groups.end();
}

// Reads array q of type t (count elements) into its booked storage; returns the
// reader's status, -1 when the storage is not inside the work array.
int read_into_storage(tev::WorkArray iwa, const tev::KeyRecord& key, std::int32_t q,
                      std::int32_t pointer, int qel_unit) {
    int ierr = 0;
    const std::int32_t c = key.count;
    switch (key.type_code) {
        case qellib::kInteger: {
            const auto dest = iwa.ints(pointer, c);
            // A shorter span means the storage does not fit the work array. A negative count is
            // refused here too, because it converts to a huge unsigned size.
            if (dest.size() != static_cast<std::size_t>(c)) return -1;
            qellib::QELGIN(dest, c, q, qel_unit, ierr);
            return ierr;
        }
        case qellib::kReal: {
            const auto dest = iwa.reals(pointer, c);
            if (dest.size() != static_cast<std::size_t>(c)) return -1;
            qellib::QELGRE(dest, c, q, qel_unit, ierr);
            return ierr;
        }
        case qellib::kDouble: {
            const auto dest = iwa.doubles(pointer, c);
            if (dest.size() != static_cast<std::size_t>(c)) return -1;
            // The file holds this array as 32-bit reals, which QELGRD reads into the front of the
            // same storage and widens in place.
            if (key.narrow == 1) {
                qellib::QELGRD(dest, c, q, qel_unit, ierr);
            } else {
                qellib::QELGDP(dest, c, q, qel_unit, ierr);
            }
            return ierr;
        }
        // Other types count as success although nothing is read, so their booked storage is not
        // filled here.
        default:
            return 0;
    }
}

enum class Outcome { done, book_failure, read_failure };

// Books and reads, for the load step, every array whose key record puts it in
// one of the instruction's groups and that has a QEL number there.
Outcome recall_group(tev::WorkArray iwa, const Instruction& instruction,
                     std::span<const std::int32_t> keyqel, std::int32_t rl, std::int32_t na,
                     int load_step, int qel_unit, int print_unit, std::int32_t& own) {
    std::string& name = recall_state().recall_name;
    for (std::int32_t k = kFirstDataNumber; k <= na; ++k) {
        // Word number, counted from 1, of the group code in record k. With records of 10 words and
        // the code in word 3, record 2 gives 1 * 10 + 3 = 13, read at index 12. The 64-bit product
        // cannot overflow.
        const std::int64_t group_word =
            static_cast<std::int64_t>(k - 1) * rl + tev::keyword::kGroupCode;
        // Positions only grow with k, so all later records lie outside as well; the scan ends
        // without an error.
        if (group_word > static_cast<std::int64_t>(keyqel.size())) break;
        if (!recalls(instruction, keyqel[static_cast<std::size_t>(group_word - 1)])) continue;

        // The name is kept in the shared state because ARRECL prints it when a read fails.
        text::put(name, "");
        const tev::NameField field = tev::DMSNAM(iwa, k, 0);
        text::put(name, field.text());
        if (field.length == 0) continue;

        std::int32_t q = 0;
        tev::KeyRecord key;
        tev::ARKEYS(iwa, field.text(), load_step, q, key, print_unit, own);
        if (own != 0) return Outcome::book_failure;
        // No QEL number for this load step: the array is skipped before any storage is booked.
        if (q == 0) continue;

        std::int32_t pointer = 0;
        tev::ARBOOK(iwa, field.text(), pointer, key.count, key.group_word, key.type_word,
                    print_unit, own);
        if (own != 0) return Outcome::book_failure;
        // Any nonzero reader status ends the recall, positive ones included.
        if (read_into_storage(iwa, key, q, pointer, qel_unit) != 0) return Outcome::read_failure;
    }
    return Outcome::done;
}

}  // namespace

void ARRECL(tev::WorkArray iwa, std::string_view instruction, int load_step, int qel_unit,
            int print_unit, int& status) {
    RecallState& state = recall_state();
    tev::MessageBuffer& message = state.arrecl_message;
    message.clear();
    // Collects the data manager's errors apart from the caller's status, which is never reset
    // here: a failure subtracts 1 from it, so 0 becomes -1.
    std::int32_t own = 0;

    std::int32_t numqel = 0;
    std::int32_t keyqel = 0;
    tev::ARPOIN(iwa, tev::kNumqel, numqel, print_unit, own);
    if (own == 0) tev::ARPOIN(iwa, tev::kKeyqel, keyqel, print_unit, own);
    // Starting from a failure means that a failed ARPOIN lookup is reported below without a branch
    // of its own.
    Outcome outcome = Outcome::read_failure;
    if (own == 0) {
        // Pointers and item numbers both count from 1, hence the -1.
        const std::int32_t rl = iwa.word(numqel + tev::numqel::kRecordLength - 1);
        const std::int32_t na = iwa.word(numqel + tev::numqel::kRecordCount - 1);
        const Instruction* known = find_instruction(instruction);
        if (known == nullptr) {
            message.set("*** ERROR IN ARRECL ***");
            message.append_line("Unknown Instruction      : ");
            message.append(text::padded(instruction, kInstructionLength));
            status -= 1;
            if (status < 0) tev::MSGSTO(print_unit, message);
            return;
        }
        // Negative sizes are clamped to 0 before the 64-bit multiplication, giving an empty table
        // instead of a false positive product.
        const std::int64_t key_words = static_cast<std::int64_t>(std::max(rl, 0)) * std::max(na, 0);
        const auto keys = iwa.ints(keyqel, key_words);
        // An empty key table passes a record count of 0, so nothing is recalled and the outcome is
        // done. A record length of at least 1 keeps the positions in recall_group increasing.
        outcome = recall_group(iwa, *known, keys, std::max(rl, 1), keys.empty() ? 0 : na, load_step,
                               qel_unit, print_unit, own);
    }
    if (outcome == Outcome::book_failure) {
        message.set("*** ERROR IN ARRECL ***");
        status -= 1;
    } else if (outcome == Outcome::read_failure) {
        message.set("*** ERROR IN ARRECL ***");
        message.append_line("Occured during recall  of: ");  // spelling kept: logs compare it
        message.append(state.recall_name);
        status -= 1;
    }
    if (status < 0) tev::MSGSTO(print_unit, message);
}

}  // namespace qel::recall
