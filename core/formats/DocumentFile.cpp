/*
 * Reads regular files either into a vector with a size limit or as a read-only mapping, and
 * decodes mapped bytes into a project or its first document. Each mapping tries to take a slot in
 * a process-wide table, which a SIGBUS handler, installed with the first non-empty mapping,
 * searches when a page turns out to be gone. The handler puts zero pages there, so the decoder
 * runs to its own end, and only then is the mapping asked whether it was shortened, which
 * overrides the decoder's result. Failures travel in one variant, which the description functions
 * turn into sentences.
 */
#include "formats/DocumentFile.hpp"

#include <atomic>
#include <cerrno>
#include <memory>
#include <mutex>
#include <system_error>
#include <type_traits>
#include <utility>

#include <csignal>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pixmoor {

namespace {

// The code comes by value, so errno is read before building the message or closing a descriptor
// can overwrite it.
FileReadError systemError(int code)
{
    return { FileReadError::Kind::unreadable, std::generic_category().message(code), 0 };
}

// A regular file opened for reading, and its status. Opened without waiting (a
// pipe with no writer would block the open) and checked through the
// descriptor, so that what is checked is what is read.
struct OpenedFile {
    int descriptor = -1;
    struct stat status { };

    OpenedFile() = default;
    OpenedFile(const OpenedFile&) = delete;
    OpenedFile& operator=(const OpenedFile&) = delete;
    ~OpenedFile()
    {
        // 0 is a valid descriptor, so only negative values mean that nothing was opened.
        if (descriptor >= 0)
            ::close(descriptor);
    }
};

// On a failure after the open, the descriptor stays in `file`, whose destructor closes it; no path
// here closes it by hand.
std::expected<void, FileReadError> openRegular(const std::filesystem::path& path, OpenedFile& file)
{
    // The open comes before the type is known, so O_NOCTTY keeps a terminal device from becoming
    // the controlling terminal of the process.
    file.descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (file.descriptor < 0)
        return std::unexpected(systemError(errno));
    if (::fstat(file.descriptor, &file.status) != 0)
        return std::unexpected(systemError(errno));
    if (!S_ISREG(file.status.st_mode))
        return std::unexpected(FileReadError { FileReadError::Kind::notAFile, {}, 0 });
    return {};
}

// The mappings whose files may be shortened under them, as the bus error
// handler reads them: a slot is free while `begin` is 0.
struct GuardedRange {
    std::atomic<uintptr_t> begin { 0 };
    std::atomic<uintptr_t> end { 0 };
    std::atomic<bool> shortened { false };
};
// A fixed array lets the signal handler walk the slots without a lock or an allocation.
constexpr size_t guardedRangeCount = 256;
GuardedRange guardedRanges[guardedRangeCount];
struct sigaction previousBusAction { };
// Replaced by the system's value before the handler is installed. The masks below rely on its
// being a power of two.
uintptr_t pageSize = 4096;

// A page past a guarded file's end was touched: every later page of the
// mapping lies past the end too, so the rest of the mapping becomes zeros and
// the reader carries on to a failure of its own. Any other bus
// error goes where it went before.
void onBusError(int signal, siginfo_t* info, void* context)
{
    const auto address = reinterpret_cast<uintptr_t>(info->si_addr);
    // A positive code marks a fault raised by the kernel, for which si_addr is the address
    // touched. For a signal sent by a process that field means nothing, so the table is not
    // searched.
    if (info->si_code > 0) {
        for (GuardedRange& range : guardedRanges) {
            const uintptr_t begin = range.begin.load(std::memory_order_acquire);
            const uintptr_t end = range.end.load(std::memory_order_acquire);
            // A slot just claimed still has an end of 0, so it matches no address until its end is
            // stored.
            if (begin == 0 || address < begin || address >= end)
                continue;
            // With pages of 4096 bytes, a fault at 0x12345 gives page 0x12000; if the range ends
            // at 0x15000, three pages become zeros.
            const uintptr_t page = address & ~(pageSize - 1);
            // MAP_FIXED replaces the pages in place, so pointers into the mapping stay valid and
            // the pages before the fault keep the file's bytes.
            void* zeros = ::mmap(reinterpret_cast<void*>(page), end - page, PROT_READ,
                MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
            if (zeros != MAP_FAILED) {
                range.shortened.store(true, std::memory_order_release);
                // Returning runs the faulting instruction again, which now reads zeros. If the
                // mmap failed instead, the fault falls through to the earlier action below.
                return;
            }
        }
    }
    // The flag says which of the two handler members was set; calling through the other would pass
    // the wrong arguments.
    if (previousBusAction.sa_flags & SA_SIGINFO) {
        previousBusAction.sa_sigaction(signal, info, context);
    } else if (previousBusAction.sa_handler != SIG_DFL && previousBusAction.sa_handler != SIG_IGN) {
        previousBusAction.sa_handler(signal);
    } else {
        // The default action: a fault comes again as the instruction runs
        // again, a signal another process sent is sent again.
        ::signal(SIGBUS, SIG_DFL);
        if (info->si_code <= 0)
            ::raise(SIGBUS);
    }
}

// The slot that now guards the mapping, or -1 when every slot is taken (the
// mapping is then read unguarded).
int guardRange(const uint8_t* data, size_t size)
{
    static std::once_flag installed;
    // Runs once per process: a second installation would store onBusError as its own predecessor,
    // and a foreign bus error would then call it without end.
    std::call_once(installed, [] {
        pageSize = uintptr_t(::sysconf(_SC_PAGESIZE));
        struct sigaction action { };
        action.sa_sigaction = onBusError;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGBUS, &action, &previousBusAction);
    });
    const auto begin = reinterpret_cast<uintptr_t>(data);
    // Rounded up to whole pages, as the mapping itself is: 5000 bytes with pages of 4096 give
    // 8192, so the handler also replaces the last, partly filled page.
    const uintptr_t end = begin + ((size + pageSize - 1) & ~(pageSize - 1));
    for (size_t slot = 0; slot < guardedRangeCount; ++slot) {
        GuardedRange& range = guardedRanges[slot];
        // Reset for each slot, because a failed exchange writes the value it found into `free`.
        uintptr_t free = 0;
        // The exchange claims the slot in one step, so two threads mapping files at once cannot
        // both get it.
        if (range.begin.compare_exchange_strong(free, begin, std::memory_order_acq_rel)) {
            range.end.store(end, std::memory_order_release);
            return int(slot);
        }
    }
    return -1;
}

void unguardRange(int slot)
{
    if (slot < 0)
        return;
    GuardedRange& range = guardedRanges[size_t(slot)];
    // `begin` is cleared last because that frees the slot. Cleared earlier, another thread could
    // claim the slot and have its new end or flag wiped by the stores here.
    range.end.store(0, std::memory_order_release);
    range.shortened.store(false, std::memory_order_release);
    range.begin.store(0, std::memory_order_release);
}

} // namespace

std::expected<std::vector<uint8_t>, FileReadError> readFileBytes(const std::filesystem::path& path, uint64_t limit)
{
    OpenedFile opened;
    if (auto checked = openRegular(path, opened); !checked)
        return std::unexpected(checked.error());
    const int descriptor = opened.descriptor;
    const struct stat& status = opened.status;
    const FileReadError tooLarge { FileReadError::Kind::tooLarge, {}, limit };
    // Checked before the reserve below, so a huge file is refused without allocating for it.
    if (status.st_size < 0 || uint64_t(status.st_size) > limit)
        return std::unexpected(tooLarge);

    // The size is a hint: the file may shrink or grow while it is read, and
    // reading goes on to its end, but never past the limit.
    std::vector<uint8_t> bytes;
    bytes.reserve(size_t(status.st_size));
    uint8_t chunk[64 * 1024];
    for (;;) {
        const ssize_t count = ::read(descriptor, chunk, sizeof chunk);
        if (count < 0) {
            // A signal interrupted the read before any byte arrived; it is simply tried again.
            if (errno == EINTR)
                continue;
            return std::unexpected(systemError(errno));
        }
        if (count == 0)
            return bytes;
        // Compared by subtraction, which cannot wrap since the bytes held never pass the limit.
        // With a limit of 100 and 90 bytes held, a chunk of 10 is kept and one of 11 refused.
        if (uint64_t(count) > limit - bytes.size())
            return std::unexpected(tooLarge);
        bytes.insert(bytes.end(), chunk, chunk + count);
    }
}

std::expected<MappedFile, FileReadError> MappedFile::open(const std::filesystem::path& path)
{
    OpenedFile opened;
    if (auto checked = openRegular(path, opened); !checked)
        return std::unexpected(checked.error());
    const int descriptor = opened.descriptor;
    const struct stat& status = opened.status;
    MappedFile file;
    // mmap refuses a length of 0, so an empty file becomes an empty span with no mapping and no
    // guard.
    if (status.st_size <= 0)
        return file;
    // Can only be true where size_t is narrower than 64 bits; there the cast below would cut the
    // size short.
    if (uint64_t(status.st_size) > SIZE_MAX)
        return std::unexpected(systemError(EFBIG));
    // The mapping outlives the descriptor, which `opened` closes on return.
    void* data = ::mmap(nullptr, size_t(status.st_size), PROT_READ, MAP_PRIVATE, descriptor, 0);
    if (data == MAP_FAILED)
        return std::unexpected(systemError(errno));
    // Read front to back, mostly.
    ::madvise(data, size_t(status.st_size), MADV_SEQUENTIAL);
    file.m_data = static_cast<const uint8_t*>(data);
    file.m_size = size_t(status.st_size);
    file.m_guard = guardRange(file.m_data, file.m_size);
    return file;
}

// The source is left empty with guard -1, so its destructor neither unmaps the bytes nor frees the
// slot now owned here.
MappedFile::MappedFile(MappedFile&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr))
    , m_size(std::exchange(other.m_size, 0))
    , m_guard(std::exchange(other.m_guard, -1))
{
}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept
{
    // Without this test, a self-move would release the mapping and leave the object empty.
    if (this != &other) {
        release();
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
        m_guard = std::exchange(other.m_guard, -1);
    }
    return *this;
}

MappedFile::~MappedFile()
{
    release();
}

void MappedFile::release()
{
    // The slot is freed before the unmapping: afterwards the system may give the same addresses to
    // another mapping, whose pages the handler could then overwrite with zeros. Calling release
    // again does nothing.
    unguardRange(std::exchange(m_guard, -1));
    if (m_data)
        ::munmap(const_cast<uint8_t*>(m_data), m_size);
    m_data = nullptr;
    m_size = 0;
}

bool MappedFile::shortened() const
{
    // The flag lives in the slot, so it must be asked for before the mapping is released. An
    // unguarded, empty or moved-from mapping answers false.
    return m_guard >= 0 && guardedRanges[size_t(m_guard)].shortened.load(std::memory_order_acquire);
}

namespace {

// The file mapped and handed to `decode`, whose failure becomes the file's;
// bytes that stopped being the file's while they were decoded fail the read.
template <class Decode>
auto decodedMapping(const std::filesystem::path& path, Decode decode)
    -> std::expected<typename std::invoke_result_t<Decode, std::span<const uint8_t>>::value_type, DocumentFileError>
{
    auto file = MappedFile::open(path);
    if (!file)
        return std::unexpected(DocumentFileError { file.error() });
    // The mapping ends when this function returns, so what `decode` returns must not point into
    // these bytes.
    auto decoded = decode(file->bytes());
    // Asked before looking at the decoder's result: zeros may have caused its error, which would
    // mislead, or may have slipped into a result that looks good.
    if (file->shortened())
        return std::unexpected(DocumentFileError { FileReadError { FileReadError::Kind::changed, {}, 0 } });
    // The decoder's error is itself a variant; the visit moves the alternative it holds into the
    // wider DocumentFileError.
    if (!decoded)
        return std::unexpected(
            std::visit([](auto error) { return DocumentFileError { std::move(error) }; }, std::move(decoded.error())));
    return std::move(*decoded);
}

} // namespace

std::expected<Project, DocumentFileError> readDocumentFile(
    const std::filesystem::path& path, std::string_view name, const ProjectFileLimits& limits)
{
    return decodedMapping(
        path, [&](std::span<const uint8_t> bytes) { return Project::decoded(bytes, name, limits); });
}

std::expected<PixmoorPNG::Decoded, DocumentFileError> readFirstDocument(
    const std::filesystem::path& path, PixmoorPNG::Extent extent, const ProjectFileLimits& limits)
{
    return decodedMapping(
        path, [&](std::span<const uint8_t> bytes) { return Project::decodedFirstPart(bytes, extent, limits); });
}

std::string description(const FileReadError& error)
{
    switch (error.kind) {
    case FileReadError::Kind::unreadable: return "The file could not be read (" + error.reason + ").";
    case FileReadError::Kind::notAFile: return "This is not a file but a folder or a device.";
    case FileReadError::Kind::tooLarge:
        return "The file is larger than " + PixmoorPNG::sizeText(error.limit) + ", too large for a Pixmoor document.";
    case FileReadError::Kind::changed: return "Another program shortened the file while it was being read.";
    }
    // Reached only by a value outside the enumeration, since each kind returns above.
    return {};
}

std::string description(const ProjectError& error)
{
    using Kind = ProjectError::Kind;
    switch (error.kind) {
    case Kind::missingPart: return "The part \u201C" + error.name + "\u201D is missing from the project or damaged.";
    case Kind::unsupportedFormat:
        return "The project was saved by a newer Pixmoor (format " + std::to_string(error.format) + ").";
    case Kind::invalidMap: return "The map \u201C" + error.name + "\u201D of the project is damaged.";
    case Kind::partInUse: return "The map \u201C" + error.name + "\u201D uses this part.";
    case Kind::empty: return "A project keeps at least one part.";
    case Kind::emptyName: return "A part needs a name.";
    case Kind::duplicateName: return "Another part or map has that name.";
    case Kind::unreadable: return "The file is not a Pixmoor document or project, or it is damaged.";
    case Kind::tooLarge: {
        using Limit = ProjectError::Limit;
        // The same amount is worded both as a size and as a count; the limit that was passed
        // decides which one the sentence uses.
        const std::string size = PixmoorPNG::sizeText(error.amount);
        const std::string count = PixmoorPNG::countText(error.amount);
        switch (error.limit) {
        case Limit::documents:
            return "The documents of the project together hold more than " + size + ", more than Pixmoor opens.";
        case Limit::manifest:
            return "The project's list of parts, with their tile properties and metatiles, needs more than " + size
                + ", more than Pixmoor opens.";
        case Limit::maps: return "The maps of the project together need more than " + size + ", more than Pixmoor opens.";
        case Limit::partCount: return "The project has more parts than Pixmoor opens (at most " + count + ").";
        case Limit::mapCount: return "The project has more maps than Pixmoor opens (at most " + count + ").";
        // Leaves the inner switch for the general sentence below, which names no amount.
        case Limit::none: break;
        }
        return "The project is larger than Pixmoor opens.";
    }
    }
    return {};
}

std::string description(const PixmoorPNG::EncodingError& error)
{
    using Kind = PixmoorPNG::EncodingError::Kind;
    using Limit = PixmoorPNG::EncodingError::Limit;
    switch (error.kind) {
    case Kind::unsupportedMode: return "This screen mode cannot be saved as a PNG document.";
    case Kind::invalidPalette: return "The document's palette could not be written.";
    case Kind::compressionFailed: return "The document could not be compressed.";
    case Kind::tooLarge:
        switch (error.limit) {
        case Limit::documents:
            return "The document holds more than " + PixmoorPNG::sizeText(error.amount)
                + " of frames, more than Pixmoor opens.";
        case Limit::sheetSide:
            return "The document's frames side by side, or its assets one above the other, pass "
                + PixmoorPNG::countText(error.amount) + " pixels, more than a PNG holds.";
        case Limit::privateData:
            return "The document's asset names, palette and painting options need more than "
                + PixmoorPNG::sizeText(error.amount) + ", more than Pixmoor opens.";
        case Limit::none: break;
        }
        return "The document is larger than Pixmoor opens.";
    }
    return {};
}

std::string description(const DocumentFileError& error)
{
    // The overload is picked by the type held. A new alternative needs its own overload: without
    // one, its value could convert back to the variant and call this function again without end.
    return std::visit([](const auto& e) { return description(e); }, error);
}

} // namespace pixmoor
