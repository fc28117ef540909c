// The commands of the full protocol that answer from the current result file.
#include <boost/interprocess/exceptions.hpp>
#include <cstdint>

#include "array_segment.hpp"
#include "block_prefault.hpp"
#include "command_line.hpp"
#include "k7m_runner_veltra.hpp"
#include "list_transfer.hpp"
#include "pull_size.hpp"
#include "reply.hpp"
#include "runner_names.hpp"
#include "stop_serving.hpp"
#include "stop_signals.hpp"

namespace k7m {

void K7M_Runner_veltra::initialize(std::string_view path) {
    result_file_path_ = std::string(path);
    // The previous file is finalised before the library opens the next one.
    result_file_.reset();
    result_file_ = std::make_unique<ResultFile>(exports_, result_file_path_);
    if (!result_file_->is_open()) reply(streams_.out, protocol::kFileNotFound);
    if (!result_file_->work_array_reserved()) throw WorkArrayNotReserved();
    reply_part(streams_.out, protocol::kDone);
    reply(streams_.out, base_name_);
}

void K7M_Runner_veltra::call(std::string_view what) {
    reply_part(streams_.out, protocol::kDone);
    if (what == protocol::kGetMaxarrs) {
        // After a file the library was not given, its state still describes
        // the file before: only an open file is asked.
        const bool no_file = result_file_ && !result_file_->is_open();
        reply(streams_.out, no_file ? 0 : get_maxarrs_());
    } else if (what == protocol::kGetProgram) {
        reply(streams_.out,
              result_file_ ? result_file_->program_name() : ResultFile::program_name_of(0));
    } else if (what == protocol::kGetTimestamp) {
        reply(streams_.out, result_file_ ? result_file_->time_stamp() : std::string());
    } else {
        streams_.out.flush();
        streams_.err << "Unknown CALL argument: " << what << std::endl;
    }
}

void K7M_Runner_veltra::send_items(const std::vector<std::string>& items, Loop& loop) {
    send_list(streams_.out, items, batch_size_,
              [this, &loop] { return await_acknowledgement(*condition_, loop.lock); });
}

void K7M_Runner_veltra::send_text_list(std::vector<std::string> (ResultFile::*query)(),
                                       Loop& loop) {
    send_items(result_file_ ? ((*result_file_).*query)() : std::vector<std::string>(), loop);
}

void K7M_Runner_veltra::send_qel_numbers(std::string_view name, Loop& loop) {
    std::vector<std::string> items;
    if (result_file_) {
        for (const std::int32_t number : result_file_->qel_numbers(std::string(name)))
            items.push_back(std::to_string(number));
    }
    send_items(items, loop);
}

// Every name's numbers in one list: "NAME n1 n2 ...".
void K7M_Runner_veltra::send_all_qel_numbers(Loop& loop) {
    std::vector<std::string> items;
    if (result_file_) {
        for (const auto& named : result_file_->all_qel_numbers()) {
            std::string item = named.name;
            for (const std::int32_t number : named.numbers) item += " " + std::to_string(number);
            items.push_back(std::move(item));
        }
    }
    send_items(items, loop);
}

void K7M_Runner_veltra::pull_array(std::string_view argument, Loop& loop) {
    const auto index = leading_int32(argument);
    if (!result_file_ || !index) {
        reply(streams_.out, protocol::kNothing);
        return;
    }
    const std::string name(after_first_blank(argument));
    pull(
        [this, &name, index = *index](reading::ArrayBuffer buffer, std::int32_t& type,
                                      std::int32_t& count) {
            result_file_->pull_by_index(buffer, type, count, name, index);
        },
        loop);
}

void K7M_Runner_veltra::pull_array_n(std::string_view argument, Loop& loop) {
    const auto number = leading_int32(argument);
    if (!result_file_ || !number) {
        reply(streams_.out, protocol::kNothing);
        return;
    }
    pull([this, number = *number](
             reading::ArrayBuffer buffer, std::int32_t& type,
             std::int32_t& count) { result_file_->pull_by_number(buffer, type, count, number); },
         loop);
}

// Type code and count of one array from the file's directory, without reading
// its data: "1" and "type count", or "0" when the file holds no such array.
void K7M_Runner_veltra::array_info(std::string_view argument) {
    const auto number = leading_int32(argument);
    std::int32_t type = 0;
    std::int32_t count = 0;
    if (result_file_ && number) result_file_->pull_by_number({}, type, count, *number);
    if (!element_type(type) || count < 0) {
        reply(streams_.out, protocol::kNothing);
        return;
    }
    reply_part(streams_.out, protocol::kDone);
    reply(streams_.out, std::to_string(type) + " " + std::to_string(count));
}

void K7M_Runner_veltra::pull(const PullRequest& request, Loop& loop) {
    std::int32_t type = 0;
    std::int32_t count = 0;
    request({}, type, count);
    const std::int64_t length = reading::array_length(type, count);
    if (length <= 0) {
        reply(streams_.out, protocol::kNothing);
        return;
    }
    const auto bytes = static_cast<std::uint64_t>(length);
    new_segment(loop, bytes + kSegmentOverhead);
    void* block = loop.segment->allocate(bytes);
    {
        const BlockPrefault prefault(block, bytes);
        request({block, bytes}, type, count);
    }
    const std::int64_t filled = reading::array_length(type, count);
    if (stop_signal() != 0) {
        // Its name was never sent: nobody else could ever remove it.
        drop_segment(loop);
        throw StopRequested();
    }
    if (filled <= 0 || filled > length) {
        // The array changed on the file between the two looks at it and was
        // not written: the segment holds nothing for the client.
        drop_segment(loop);
        reply(streams_.out, protocol::kNothing);
        return;
    }
    loop.segment->publish();
    reply_part(streams_.out, protocol::kPulled);
    reply_part(streams_.out, std::to_string(type) + " " + std::to_string(count));
    reply_part(streams_.out, std::string(protocol::kSegmentPrefix) + segment_name_);
    reply(streams_.out,
          std::string(protocol::kHandlePrefix) + std::to_string(loop.segment->handle_of(block)));
    if (!streams_.out) {
        // The client did not get the name, so it cannot remove the segment.
        drop_segment(loop);
        throw ReplyNotWritten();
    }
}

// The previous segment stays for the client. The runner's mapping of a small
// one goes after the reply (Loop::retired): when its client has let go of it,
// freeing its pages then runs beside the client's work. A larger one is let
// go of first, so that the runner never holds two large arrays at once; so is
// a small one when this segment needs the room it holds.
void K7M_Runner_veltra::new_segment(Loop& loop, std::uint64_t size) {
    loop.retired = std::move(loop.segment);
    if (loop.retired && loop.retired->size() > kRetiredSegmentBytes) loop.retired.reset();
    try {
        loop.segment = named_segment(size);
    } catch (const boost::interprocess::interprocess_exception&) {
        if (!loop.retired) throw;
        loop.retired.reset();
        loop.segment = named_segment(size);
    }
}

// A segment under names drawn for it. A name already taken (by anyone: the
// shared folder is open to every account) is drawn again.
std::unique_ptr<ArraySegment> K7M_Runner_veltra::named_segment(std::uint64_t size) {
    constexpr int kNameDraws = 4;
    for (int draw = 1;; ++draw) {
        segment_uuid_ = draw_uuid();
        segment_name_ = k7m_name(segment_uuid_);
        try {
            return std::make_unique<ArraySegment>(segment_name_, size);
        } catch (const boost::interprocess::interprocess_exception& e) {
            if (e.get_error_code() != boost::interprocess::already_exists_error ||
                draw == kNameDraws)
                throw;
        }
    }
}

void K7M_Runner_veltra::drop_segment(Loop& loop) {
    loop.segment->discard();
    loop.segment.reset();
}

}  // namespace k7m
