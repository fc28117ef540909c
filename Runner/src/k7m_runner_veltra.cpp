#include "k7m_runner_veltra.hpp"

#include "array_segment.hpp"
#include "command_line.hpp"
#include "linked_instance.hpp"
#include "owner_only_objects.hpp"
#include "qelutility_mod.h"
#include "reply.hpp"
#include "runner_names.hpp"
#include "stop_serving.hpp"
#include "stop_signals.hpp"

namespace k7m {

namespace bip = boost::interprocess;

namespace {

template <typename Signature>
EntryPointPair entry_point(std::string_view name, const boost::function<Signature>& bound,
                           Signature* linked) {
    Signature* const* target = bound.template target<Signature*>();
    return {name, target != nullptr ? reinterpret_cast<const void*>(*target) : nullptr,
            reinterpret_cast<const void*>(linked)};
}

}  // namespace

K7M_Runner_veltra::K7M_Runner_veltra(std::string library_path, RunnerStreams streams)
    : K7M_Runner(std::move(library_path), streams) {
    K7M_Runner_veltra::load();
}

K7M_Runner_veltra::~K7M_Runner_veltra() {
    result_file_.reset();  // its closing sequence finalises the library
    mutex_.reset();
    condition_.reset();
    bip::named_mutex::remove(mutex_name_.c_str());
    bip::named_condition::remove(condition_name_.c_str());
}

void K7M_Runner_veltra::load() {
    bind_entry_points();
    runner_uuid_ = draw_uuid();
    base_name_ = k7m_name(runner_uuid_);
    mutex_name_ = mutex_name(base_name_);
    condition_name_ = condition_name(base_name_);
    create_named_objects();
}

void K7M_Runner_veltra::bind_entry_points() {
    try {
        auto& lib = library();
        qelutility_init_ = lib.get<void(const char*)>("qelutility_init");
        qellist_init_ = lib.get<void()>("qellist_init");
        progfind_init_ = lib.get<void()>("progfind_init");
        progfind_main_ = lib.get<std::int32_t()>("progfind_main");
        program_init_ = lib.get<std::int32_t()>("program_init");
        femtool_init_ = lib.get<void()>("femtool_init");
        get_maxarrs_ = lib.get<std::int32_t()>("get_maxarrs");
    } catch (const std::exception& e) {
        streams_.err << "Error in getting Veltra plugin functions: " << library_path() << std::endl;
        streams_.err << "Exception: " << e.what() << std::endl;
        throw StartupFailure();
    }
    check_linked_instance();
    exports_ = linked_exports();
}

// A copy of the library elsewhere (another path, or another file found first
// by the loader) would be a second instance: INITIALIZE would set up one and
// CALL GET_MAXARRS read the other.
void K7M_Runner_veltra::check_linked_instance() {
    const EntryPointPair pairs[] = {
        entry_point("qelutility_init", qelutility_init_, &::qelutility_init),
        entry_point("qellist_init", qellist_init_, &::qellist_init),
        entry_point("progfind_init", progfind_init_, &::progfind_init),
        entry_point("progfind_main", progfind_main_, &::progfind_main),
        entry_point("program_init", program_init_, &::program_init),
        entry_point("femtool_init", femtool_init_, &::femtool_init),
        entry_point("get_maxarrs", get_maxarrs_, &::get_maxarrs),
    };
    if (same_instance(pairs)) return;
    const std::string linked = linked_library_file(pairs[0]);
    streams_.err << "Error in binding Veltra plugin functions: " << library_path() << std::endl;
    streams_.err << "Exception: the runner is linked against another copy of the library"
                 << (linked.empty() ? std::string() : ": " + linked) << std::endl;
    throw StartupFailure();
}

void K7M_Runner_veltra::create_named_objects() {
    // A failure here ends start-up silently; the destructor does not run for a
    // half-built runner, so a mutex already created is removed on the way out.
    try {
        mutex_ = std::make_unique<bip::named_mutex>(bip::create_only, mutex_name_.c_str(),
                                                    owner_only_permissions());
    } catch (const std::exception&) {
        throw StartupFailure();
    }
    try {
        keep_mutex_usable(mutex_name_);
        condition_ = std::make_unique<bip::named_condition>(
            bip::create_only, condition_name_.c_str(), owner_only_permissions());
    } catch (const std::exception&) {
        mutex_.reset();
        bip::named_mutex::remove(mutex_name_.c_str());
        throw StartupFailure();
    }
}

void K7M_Runner_veltra::run() {
    NamedLock lock(*mutex_);
    Loop loop{lock, nullptr, nullptr};
    std::string line;
    while (stop_signal() == 0 && std::getline(streams_.in, line)) {
        const auto text = without_carriage_return(line);
        if (text == protocol::kExit) break;
        dispatch(text, loop);
        if (!streams_.out) throw ReplyNotWritten();
        loop.retired.reset();
    }
    remove_unclaimable_segment(loop);
    // A stop signal makes the input look ended; the caller tells them apart.
    if (stop_signal() != 0) throw StopRequested();
    // The segment is unmapped here and stays for the client; the lock goes last.
}

// A client removes a segment's name as soon as it has mapped it, so only the
// last one named can still be waiting for it. A client that ended before
// mapping it (killed, or a process ending while a thread waits for a pull)
// never will: nobody else knows the name, and it would stay in the shared
// directory until the machine restarts.
void K7M_Runner_veltra::remove_unclaimable_segment(Loop& loop) {
    if (!loop.segment || !streams_.reader_gone || !streams_.reader_gone()) return;
    drop_segment(loop);
}

void K7M_Runner_veltra::dispatch(std::string_view line, Loop& loop) {
    namespace words = protocol;
    const auto [word, argument] = split_command(line);
    if (word == words::kInitialize) {
        initialize(argument);
    } else if (word == words::kCall) {
        call(argument);
    } else if (word == words::kGetHeader) {
        send_text_list(&ResultFile::header, loop);
    } else if (word == words::kGetGeomnames) {
        send_text_list(&ResultFile::geometry_names, loop);
    } else if (word == words::kGetResnames) {
        send_text_list(&ResultFile::result_names, loop);
    } else if (word == words::kGetArrnams) {
        send_text_list(&ResultFile::array_names, loop);
    } else if (word == words::kGetQelnums) {
        send_qel_numbers(argument, loop);
    } else if (word == words::kPullArray) {
        pull_array(argument, loop);
    } else if (word == words::kPullArrayN) {
        pull_array_n(argument, loop);
    } else if (word == words::kGetArrinfo) {
        array_info(argument);
    } else if (word == words::kGetAllQelnums) {
        send_all_qel_numbers(loop);
    } else if (word == words::kGetArrdir) {
        array_directory(argument, loop);
    } else if (word == words::kPullArraysN) {
        pull_arrays_n(argument, loop);
    } else if (word == words::kGetArrcut) {
        cut_off_arrays(loop);
    } else if (word == words::kMark) {
        reply(streams_.out, line);
    }
    // Any other line, an empty one included, gets no reply.
}

}  // namespace k7m
