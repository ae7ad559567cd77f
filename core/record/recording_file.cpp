/*
 * Reads and writes recording pages as .osc files of fixed-size little-endian records and as CSV
 * text. Export passes a page's points in blocks through two PointExporters. Each exporter encodes
 * into a fixed buffer and hands full buffers to an AtomicFile that is committed only in Finish, so
 * callers must run Begin, any number of Appends, then Finish. Import goes through OscReader, which
 * sizes the file, seeks past the header and decodes records block by block. It either stops at the
 * first implausible record or, with skipDamaged, drops damaged and out-of-order records one at a
 * time. Both directions report FileResults whose messages MakeFileResult builds from the status,
 * error code and path.
 */
#include "core/record/recording_file.h"
#include "core/record/recording_journal.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <system_error>

#include "core/base/atomic_file.h"
#include "core/base/number_format.h"
#include "core/base/same_file.h"
#include "core/record/record_text_format.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace voltarc {

namespace fs = std::filesystem;

namespace {

// Large blocks keep the per-call cost of the file layer out of the per-point cost.
constexpr std::size_t kIoBlockBytes = 4u << 20;
// Blocks that are filled and then handed to the file layer stay in cache if they are small.
constexpr std::size_t kWriteBlockBytes = 256u << 10;
// Count of .osc-sized records that fit in one I/O block. It bounds the blocks ExportPage and
// ConvertOscToCsv read from their source, and it is the per-call limit AppendTo passes to
// ReadBlock, where kReadBlockRecords still caps each fread.
constexpr std::size_t kPointsPerBlock = kIoBlockBytes / kOscRecordBytes;
// Reading decodes from the block right after the copy: a block that stays in cache pays.
constexpr std::size_t kReadBlockRecords = (256u << 10) / kOscRecordBytes;


// Returns errno if the failing call set it, otherwise the fallback, so a failure that leaves errno
// at zero is still reported with a nonzero code. Callers clear errno before the call so a stale
// value is not blamed.
int CurrentErrno(int fallback = EIO) { return errno != 0 ? errno : fallback; }

#ifdef _WIN32
std::FILE* OpenFile(const fs::path& path, const char* mode) {
    // Widens each byte of the narrow mode string to a wide char, which is enough for ASCII modes
    // such as "rb", since _wfopen takes its mode as a wide string.
    std::wstring wmode(mode, mode + std::strlen(mode));
    return _wfopen(path.c_str(), wmode.c_str());
}
#endif

// .osc values are little-endian doubles whatever the host.
void StoreLe(unsigned char* out, double v) {
    // Reinterprets the double's bits as an integer so they can be laid out byte by byte. On a
    // big-endian host the loop writes the lowest byte first; elsewhere the native layout already
    // matches and a plain copy suffices.
    std::uint64_t bits = std::bit_cast<std::uint64_t>(v);
    if constexpr (std::endian::native == std::endian::big) {
        for (int i = 0; i < 8; ++i) out[i] = static_cast<unsigned char>(bits >> (8 * i));
    } else {
        std::memcpy(out, &bits, 8);
    }
}

double LoadLe(const unsigned char* in) {
    std::uint64_t bits;
    if constexpr (std::endian::native == std::endian::big) {
        bits = 0;
        // Rebuilds the integer with byte 0 as least significant, the inverse of StoreLe, so a
        // value written on any host reads back bit for bit.
        for (int i = 0; i < 8; ++i) bits |= std::uint64_t{in[i]} << (8 * i);
    } else {
        std::memcpy(&bits, in, 8);
    }
    return std::bit_cast<double>(bits);
}

}  // namespace

// Lays out one record as eight consecutive 8-byte fields: time, voltage, current, power, capacity,
// energy, and then temperature written twice, at offsets 48 and 56.
void EncodeOscRecord(unsigned char* out, const RecordingPoint& p) {
    StoreLe(out + 0, p.time);
    StoreLe(out + 8, p.voltage);
    StoreLe(out + 16, p.current);
    StoreLe(out + 24, p.power);
    StoreLe(out + 32, p.capacity);
    StoreLe(out + 40, p.energy);
    StoreLe(out + 48, p.temperature);
    StoreLe(out + 56, p.temperature);
}

RecordingPoint DecodeOscRecord(const unsigned char* in) {
    // Offset 48 holds the same temperature; the copy at 56 is the one that counts.
    return RecordingPoint{LoadLe(in + 0),  LoadLe(in + 8),  LoadLe(in + 16), LoadLe(in + 24),
                          LoadLe(in + 32), LoadLe(in + 40), LoadLe(in + 56)};
}

namespace {

// An AtomicFile whose failures are FileResults naming the file.
class ExportFile {
public:
    explicit ExportFile(fs::path target) : file_(std::move(target)) {}

    FileResult Open() { return Check(file_.Open()); }
    FileResult Write(const void* data, std::size_t bytes) { return Check(file_.Write(data, bytes)); }
    FileResult Commit(const ExportFileOptions& options) { return Check(file_.Commit(options.durable)); }

private:
    // Turns any AtomicFile failure into WriteFailed, carrying the file error's code and the target
    // path. This holds whether the failure came from opening, writing or committing, so callers
    // see one status for all three steps.
    FileResult Check(const Status<FileError>& done) {
        if (done) return {};
        return MakeFileResult(FileStatus::WriteFailed, done.error().code, file_.target());
    }
    AtomicFile file_;
};

// Writes the .osc form. Begin reserves zeroed room for the header at the front of the first block,
// and Append encodes each point into the block, flushing whenever the next record would not fit.
// Finish flushes the remainder and commits.
class OscExporter final : public PointExporter {
public:
    OscExporter(fs::path target, ExportFileOptions options) : file_(std::move(target)), options_(options) {}

    FileResult Begin() override {
        FileResult r = file_.Open();
        if (!r.ok()) return r;
        // A fresh zero-filled block. Because used_ starts past the header, the header bytes reach
        // the file as zeros in the first flush.
        buffer_.assign(kWriteBlockBytes, 0);
        used_ = kOscHeaderBytes;  // undefined content; zeros
        return {};
    }

    FileResult Append(std::span<const RecordingPoint> points) override {
        for (const RecordingPoint& p : points) {
            // The check runs before encoding, so a block is written only when the next record
            // would spill over; a block with room for exactly one more record is filled first.
            if (used_ + kOscRecordBytes > buffer_.size()) {
                if (FileResult r = Flush(); !r.ok()) return r;
            }
            EncodeOscRecord(buffer_.data() + used_, p);
            used_ += kOscRecordBytes;
        }
        return {};
    }

    FileResult Finish() override {
        if (FileResult r = Flush(); !r.ok()) return r;
        return file_.Commit(options_);
    }

private:
    // Writes the used prefix and resets used_ to zero whether or not the write succeeded; on
    // failure Append or Finish returns the error at once.
    FileResult Flush() {
        FileResult r = file_.Write(buffer_.data(), used_);
        used_ = 0;
        return r;
    }

    ExportFile file_;
    ExportFileOptions options_;
    std::vector<unsigned char> buffer_;
    std::size_t used_ = 0;
};

// Reads a .osc file record by record in large blocks.
class OscReader {
public:
    // Closing here means every early return from ImportOsc or ConvertOscToCsv still releases the
    // stream.
    ~OscReader() {
        if (file_) std::fclose(file_);
    }

    // Records the path for later messages, refuses anything but a regular file, opens it, and
    // derives the record and tail counts from its size before positioning at the first record.
    FileResult Open(const fs::path& path) {
        path_ = path;
        errno = 0;
#ifdef _WIN32
        std::error_code ec;
        // On Windows a path that exists but is not a regular file is refused before opening. A
        // missing path falls through to the open, which then reports CannotOpen.
        if (fs::exists(path, ec) && !fs::is_regular_file(path, ec)) return NotRegular();
        file_ = OpenFile(path, "rb");
        if (!file_) return MakeFileResult(FileStatus::CannotOpen, CurrentErrno(), path);
        bytes_ = fs::file_size(path, ec);
        if (ec) return MakeFileResult(FileStatus::ReadFailed, ec.value(), path);
#else
        // Non-blocking open, so a FIFO or a device cannot hang us before the type check.
        const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return MakeFileResult(FileStatus::CannotOpen, CurrentErrno(), path);
        struct stat st {};
        // fstat on the descriptor already opened checks the type of that very file; anything other
        // than a regular file is closed and refused.
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            return NotRegular();
        }
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        // Non-blocking mode has just been cleared, so later freads block normally. If fdopen fails
        // the descriptor is still open, so it is closed here after saving the errno.
        file_ = ::fdopen(fd, "rb");
        if (!file_) {
            const int e = CurrentErrno();
            ::close(fd);
            return MakeFileResult(FileStatus::CannotOpen, e, path);
        }
        bytes_ = static_cast<std::uintmax_t>(st.st_size);
#endif
        // Whole records after the header are counted and the remainder is ignored. With header H
        // and R-byte records, a file of H + 2R + 5 bytes gives records_ 2 and ignored_ 5. A file
        // shorter than H gives 0 records with every byte ignored.
        records_ = bytes_ >= kOscHeaderBytes ? (bytes_ - kOscHeaderBytes) / kOscRecordBytes : 0;
        ignored_ = bytes_ >= kOscHeaderBytes ? (bytes_ - kOscHeaderBytes) % kOscRecordBytes : bytes_;
        // The seek is needed only when there is something to read. With zero records every later
        // read returns 0 without touching the stream.
        if (records_ > 0 && std::fseek(file_, static_cast<long>(kOscHeaderBytes), SEEK_SET) != 0)
            return MakeFileResult(FileStatus::ReadFailed, CurrentErrno(), path);
        return {};
    }

    std::uintmax_t Bytes() const { return bytes_; }
    std::uintmax_t Records() const { return records_; }
    std::uintmax_t Done() const { return done_; }
    std::uintmax_t Ignored() const { return ignored_; }
    std::optional<std::uintmax_t> StoppedAt() const { return stoppedAt_; }

    // Up to max records into out; 0 at the end or on error (then error is set).
    std::size_t Read(RecordingPoint* out, std::size_t max, FileResult& error) {
        // Copies each accepted point into the caller's array by its index in the block, so out
        // must hold at least max entries.
        return ReadBlock(max, error, [out](std::size_t i, const RecordingPoint& p) { out[i] = p; });
    }

    // Appends the next block of records to out (reserved by the caller: no zero-fill pass).
    // Returns the number of records read (with skipDamaged, kept or not); 0 at the end.
    std::size_t AppendTo(std::vector<RecordingPoint>& out, FileResult& error) {
        // With skipDamaged the damage checks replace the plausibility stop. Otherwise points are
        // pushed as ReadBlock accepts them, up to kPointsPerBlock per call, or fewer where
        // kReadBlockRecords is smaller.
        if (skipDamaged_) return AppendSkipping(out, error);
        return ReadBlock(kPointsPerBlock, error, [&out](std::size_t, const RecordingPoint& p) { out.push_back(p); });
    }

    void SetSkipDamaged(bool on) { skipDamaged_ = on; }
    std::uintmax_t Skipped() const { return skipped_; }
    const std::vector<RecordRun>& SkippedRuns() const { return skippedRuns_; }

private:
    // Reads the next block and judges each record against the one held before it. Once the file's
    // last record has been read, the held record is settled alone. The return value counts records
    // read, not kept, so a block of pure damage still returns nonzero and ImportOsc keeps looping.
    std::size_t AppendSkipping(std::vector<RecordingPoint>& out, FileResult& error) {
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uintmax_t>(records_ - done_, kReadBlockRecords));
        std::size_t got = 0;
        if (want > 0) {
            if (buffer_.size() < want * kOscRecordBytes) buffer_.resize(want * kOscRecordBytes);
            errno = 0;
            got = std::fread(buffer_.data(), kOscRecordBytes, want, file_);
            // A short read without a stream error means the file ended early. The missing whole
            // records become ignored bytes, and records_ shrinks so the next call finds nothing
            // left.
            if (got < want) {
                if (std::ferror(file_)) {
                    error = MakeFileResult(FileStatus::ReadFailed, CurrentErrno(), path_);
                    return 0;
                }
                ignored_ += (records_ - done_ - got) * kOscRecordBytes;
                records_ = done_ + got;
            }
            // Indices are record numbers counted from 0 after the header, and these are what the
            // skipped runs report.
            for (std::size_t i = 0; i < got; ++i) Judge(done_ + i, buffer_.data() + i * kOscRecordBytes, out);
            done_ += got;
        }
        // This runs in the same call that reads the final record, or in a later call with nothing
        // left to read, so the held record is never left undecided.
        if (done_ == records_ && held_) {
            // The last record has no successor to compare with.
            if (Follows(held_->second.time)) Keep(held_->second, out);
            else Skip(held_->first);
            held_.reset();
        }
        return got;
    }

    // Decides on the record held back, now that the one after it (`index`) is known.
    void Judge(std::uintmax_t index, const unsigned char* bytes, std::vector<RecordingPoint>& out) {
        const RecordingPoint p = DecodeOscRecord(bytes);
        if (!Undamaged(bytes, p)) {
            Skip(index);
            return;
        }
        if (held_) {
            const RecordingPoint& h = held_->second;
            const bool nextOutranksHeld = Follows(p.time) && p.time <= h.time;
            if (Follows(h.time) && !nextOutranksHeld) Keep(h, out);
            else Skip(held_->first);
        }
        held_.emplace(index, p);
    }

    // Rejects an all-zero record, any non-finite field, and a time that is negative or above
    // kMaxPlausibleRecordingHours divided by 24.
    static bool Undamaged(const unsigned char* bytes, const RecordingPoint& p) {
        if (std::all_of(bytes, bytes + kOscRecordBytes, [](unsigned char b) { return b == 0; })) return false;
        const double v[] = {p.time, p.voltage, p.current, p.power, p.capacity, p.energy, p.temperature};
        for (double x : v)
            if (!std::isfinite(x)) return false;
        return p.time >= 0 && p.time <= kMaxPlausibleRecordingHours / 24;
    }

    // True while lastTime_ is still -1. After that only a strictly later time follows, so a
    // repeated timestamp is never kept in skip mode.
    bool Follows(double time) const { return lastTime_ < 0 || time > lastTime_; }

    void Keep(const RecordingPoint& p, std::vector<RecordingPoint>& out) {
        lastTime_ = p.time;
        out.push_back(p);
    }

    // Counts the skip and extends the last run when this index comes right after it. Skipping 5
    // then 6 gives one run {5, 2}; skipping 9 next starts a new run {9, 1}.
    void Skip(std::uintmax_t index) {
        ++skipped_;
        if (!skippedRuns_.empty() && skippedRuns_.back().first + skippedRuns_.back().count == index)
            ++skippedRuns_.back().count;
        else
            skippedRuns_.push_back({index, 1});
    }

    // Reads up to min(left, max, kReadBlockRecords) records and passes each accepted point, with
    // its index in the block, to sink. It stops at the first implausible record. A return of 0
    // means the end of the file, an implausible first record, or a read error; the last two also
    // set error.
    template <typename Sink>
    std::size_t ReadBlock(std::size_t max, FileResult& error, Sink&& sink) {
        const std::uintmax_t left = records_ - done_;
        const std::size_t want = static_cast<std::size_t>(std::min<std::uintmax_t>({left, max, kReadBlockRecords}));
        if (want == 0) return 0;
        if (buffer_.size() < want * kOscRecordBytes) buffer_.resize(want * kOscRecordBytes);
        errno = 0;
        std::size_t got = std::fread(buffer_.data(), kOscRecordBytes, want, file_);
        if (got < want) {
            if (std::ferror(file_)) {
                error = MakeFileResult(FileStatus::ReadFailed, CurrentErrno(), path_);
                return 0;
            }
            // The file shrank under us: keep what is whole and count the rest as ignored.
            ignored_ += (records_ - done_ - got) * kOscRecordBytes;
            records_ = done_ + got;
        }
        for (std::size_t i = 0; i < got; ++i) {
            const RecordingPoint p = DecodeOscRecord(buffer_.data() + i * kOscRecordBytes);
            if (!Plausible(p)) {
                // An implausible first record of the file refuses the whole file as NotARecording
                // instead of importing it as empty.
                if (done_ + i == 0) {
                    error = MakeFileResult(FileStatus::NotARecording, 0, path_);
                    return 0;
                }
                // A later implausible record ends the read. Its index is kept for EndStatus, it
                // and everything after it become ignored bytes, and records_ is cut so later calls
                // return 0.
                stoppedAt_ = done_ + i;
                ignored_ += (records_ - done_ - i) * kOscRecordBytes;
                records_ = done_ + i;
                got = i;
                break;
            }
            lastTime_ = p.time;
            sink(i, p);
        }
        done_ += got;
        return got;
    }

    // The first record must have time exactly 0. Later ones must be finite, no earlier than the
    // previous accepted time and within the same bound as Undamaged. Equal timestamps therefore
    // pass here, though Follows rejects them in skip mode.
    bool Plausible(const RecordingPoint& p) const {
        const double v[] = {p.time, p.voltage, p.current, p.power, p.capacity, p.energy, p.temperature};
        for (double x : v)
            if (!std::isfinite(x)) return false;
        if (lastTime_ < 0) return p.time == 0;  // the first record
        return p.time >= lastTime_ && p.time <= kMaxPlausibleRecordingHours / 24;
    }

public:
    // Ok, or Truncated with the message about the skipped records or the ignored tail.
    FileResult EndStatus(TextSource okMessage) const {
        // Precedence is: skipped records first, then Ok with the caller's message when nothing was
        // ignored, then a stop at an implausible record, and finally the count of trailing bytes
        // that made no whole record.
        if (skipped_ > 0)
            return FileResult{FileStatus::Truncated, 0,
                              Text(kMsgDamagedRecordsSkippedFormat).Arg(static_cast<unsigned long long>(skipped_)),
                              Utf8FromPath(path_)};
        if (ignored_ == 0) return FileResult{FileStatus::Ok, 0, okMessage, {}};
        if (stoppedAt_)
            return FileResult{FileStatus::Truncated, 0,
                              Text(kMsgImplausibleRecordFormat).Arg(static_cast<unsigned long long>(*stoppedAt_)),
                              Utf8FromPath(path_)};
        return FileResult{FileStatus::Truncated, 0,
                          Text(kMsgTrailingBytesFormat).Arg(static_cast<unsigned long long>(ignored_)),
                          Utf8FromPath(path_)};
    }

private:
    // CannotOpen with no error code, its message replaced by the cannot-open text followed by the
    // not-a-regular-file text.
    FileResult NotRegular() const {
        FileResult r = MakeFileResult(FileStatus::CannotOpen, 0, path_);
        r.message = Text::Verbatim("%1 %2").Arg(kMsgCannotOpenFile).Arg(kMsgNotARegularFile);
        return r;
    }

    fs::path path_;
    std::FILE* file_ = nullptr;
    double lastTime_ = -1;  // time of the last record read (kept); -1 before the first
    // Index of the first implausible record, set only when ReadBlock stops before the end.
    std::optional<std::uintmax_t> stoppedAt_;
    bool skipDamaged_ = false;
    std::optional<std::pair<std::uintmax_t, RecordingPoint>> held_;  // skipDamaged: waits for its successor
    // Total of skipped records; skippedRuns_ groups their indices into consecutive runs.
    std::uintmax_t skipped_ = 0;
    std::vector<RecordRun> skippedRuns_;
    // Byte size, whole records still expected, records consumed, and ignored bytes; records_
    // shrinks whenever a read ends early.
    std::uintmax_t bytes_ = 0, records_ = 0, done_ = 0, ignored_ = 0;
    std::vector<unsigned char> buffer_;
};

// Writes the last two decimal digits of v with a leading zero: 7 gives "07" and 123 gives "23".
char* WriteTwo(char* out, int v) {
    *out++ = static_cast<char>('0' + v / 10 % 10);
    *out++ = static_cast<char>('0' + v % 10);
    return out;
}

std::string SummaryClock(double days) { return FormatClock(SplitDays(days)); }

}  // namespace

// withReason fills a three-part template: the status format with the error code, then a space and
// the reason only when the code is nonzero, then a newline and the path only when a path was
// given. Ok, Truncated and EmptyPage get no message here.
FileResult MakeFileResult(FileStatus status, int errorCode, const fs::path& path) {
    FileResult r{status, errorCode, {}, Utf8FromPath(path)};
    const auto withReason = [&](TextSource format) {
        Text m = Text::Verbatim("%1%2%3").Arg(Text(format).Arg(errorCode));
        m.Arg(errorCode != 0 ? " " + r.Reason() : std::string());
        m.Arg(r.path.empty() ? std::string() : "\n" + r.path);
        return m;
    };
    switch (status) {
        case FileStatus::Ok:
        case FileStatus::Truncated:
        case FileStatus::EmptyPage: break;
        case FileStatus::NoCurve: r.message = kMsgCurveNotCreated; break;
        case FileStatus::CannotCreate:
            r.message = errorCode != 0 ? withReason(kMsgCannotCreateFormat) : Text(kMsgCannotCreateFile);
            break;
        case FileStatus::WriteFailed: r.message = withReason(kMsgWriteFailedFormat); break;
        case FileStatus::ImportWhileRecording: r.message = kMsgImportWhileRecording; break;
        case FileStatus::CannotOpen: r.message = kMsgCannotOpenFile; break;
        case FileStatus::ReadFailed: r.message = withReason(kMsgReadFailedFormat); break;
        case FileStatus::NoPageLeft: r.message = kMsgNoPageLeft; break;
        case FileStatus::NotARecording: r.message = kMsgNotARecording; break;
    }
    return r;
}

// Reported as CannotCreate, naming both paths in the message and using the second as the result's
// path.
FileResult SameFileResult(const fs::path& a, const fs::path& b) {
    return FileResult{FileStatus::CannotCreate, 0,
                      Text::Verbatim("%1\n%2\n%3").Arg(kMsgSameFile).Arg(Utf8FromPath(a)).Arg(Utf8FromPath(b)),
                      Utf8FromPath(b)};
}

std::unique_ptr<PointExporter> MakeOscExporter(fs::path target, ExportFileOptions options) {
    return std::make_unique<OscExporter>(std::move(target), options);
}

// Writes one CRLF-terminated line: the time as a clock, then voltage, current, power times ten,
// capacity, energy, and temperature times ten, each through WriteFixed4 with commas between.
char* WriteCsvLine(char* out, const RecordingPoint& p) {
    out = WriteClock(out, SplitDays(p.time));
    *out++ = ',';
    out = WriteFixed4(out, p.voltage);
    *out++ = ',';
    out = WriteFixed4(out, p.current);
    *out++ = ',';
    out = WriteFixed4(out, p.power * 10);
    *out++ = ',';
    out = WriteFixed4(out, p.capacity);
    *out++ = ',';
    out = WriteFixed4(out, p.energy);
    *out++ = ',';
    out = WriteFixed4(out, p.temperature * 10);
    *out++ = '\r';
    *out++ = '\n';
    return out;
}

struct CsvExporter::Impl {
    Impl(fs::path target, ExportFileOptions o) : file(std::move(target)), options(o) {}
    ExportFile file;
    ExportFileOptions options;
    std::vector<char> buffer;
    std::size_t used = 0;

    FileResult Flush() {
        FileResult r = file.Write(buffer.data(), used);
        used = 0;
        return r;
    }
    // Precondition: the buffer already has room for the text. Begin calls this only for the banner
    // and header on an empty block.
    void Put(const char* text) {
        const std::size_t n = std::strlen(text);
        std::memcpy(buffer.data() + used, text, n);
        used += n;
    }
};

CsvExporter::CsvExporter(fs::path target, ExportFileOptions options)
    : impl_(std::make_unique<Impl>(std::move(target), options)) {}

CsvExporter::~CsvExporter() = default;

// Opens the temporary, sizes the block, and puts the banner and header at its start, so they reach
// the file in the first flush ahead of any data line.
FileResult CsvExporter::Begin() {
    FileResult r = impl_->file.Open();
    if (!r.ok()) return r;
    impl_->buffer.resize(kWriteBlockBytes);
    impl_->used = 0;
    impl_->Put(kCsvBanner);
    impl_->Put(kCsvHeader);
    return {};
}

FileResult CsvExporter::Append(std::span<const RecordingPoint> points) {
    Impl& s = *impl_;
    for (const RecordingPoint& p : points) {
        // Flushes whenever the free space is less than the longest possible line, so WriteCsvLine
        // always has room for a whole line.
        if (s.used + kMaxCsvLineChars > s.buffer.size()) {
            if (FileResult r = s.Flush(); !r.ok()) return r;
        }
        s.used = static_cast<std::size_t>(WriteCsvLine(s.buffer.data() + s.used, p) - s.buffer.data());
        // The running sums feed the averages ExportPage logs; points_ grows by the chunk size
        // after the loop.
        voltageSum_ += p.voltage;
        currentSum_ += p.current;
    }
    points_ += points.size();
    return {};
}

FileResult CsvExporter::Finish() {
    if (FileResult r = impl_->Flush(); !r.ok()) return r;
    return impl_->file.Commit(impl_->options);
}

std::string Utf8FromPath(const fs::path& path) {
    // Converts through the path's UTF-8 form and reinterprets the char8_t bytes as char unchanged;
    // PathFromUtf8 does the reverse.
    const std::u8string u = path.u8string();
    return std::string(reinterpret_cast<const char*>(u.data()), u.size());
}

fs::path PathFromUtf8(const std::string& utf8) {
    return fs::path(std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

std::string ExportFileStem(const std::string& stem, int pageNumber, const std::tm& t) {
    // "%y-%m-%d  %H-%M", built by hand so no locale can touch it.
    char buf[16];
    char* o = buf;
    // The extra +100 keeps the digits non-negative when tm_year is negative: tm_year 124 gives 24,
    // and tm_year -5 gives 95.
    o = WriteTwo(o, ((t.tm_year % 100) + 100) % 100);
    *o++ = '-';
    o = WriteTwo(o, t.tm_mon + 1);
    *o++ = '-';
    o = WriteTwo(o, t.tm_mday);
    *o++ = ' ';
    *o++ = ' ';
    o = WriteTwo(o, t.tm_hour);
    *o++ = '-';
    o = WriteTwo(o, t.tm_min);
    // Result is stem, page number, an underscore and a 15-character stamp, which fits the 16-byte
    // buffer.
    return stem + std::to_string(pageNumber) + "_" + std::string(buf, o);
}

// Checks the request in a fixed order: no source, no folder, folder not creatable, empty page,
// both names one file. It then begins both exporters, copies the source to them in blocks with
// progress after each, finishes both and builds the summary log. Any failure returns at once with
// out.result set.
ExportResult ExportPage(const ExportRequest& req) {
    ExportResult out;
    if (!req.source) {
        out.result = MakeFileResult(FileStatus::NoCurve);
        return out;
    }
    if (req.folder.empty()) {
        out.result = MakeFileResult(FileStatus::CannotCreate);
        return out;
    }
    if (auto made = EnsureFolder(req.folder); !made) {
        out.result = MakeFileResult(FileStatus::WriteFailed, made.error().code, req.folder);
        return out;
    }
    // Both paths share this stem and differ only in extension.
    const std::string stem = ExportFileStem(req.stem, req.pageNumber, req.localTime) + MeterFileTag(req.meter);
    out.oscPath = req.folder / PathFromUtf8(stem + ".osc");
    out.csvPath = req.folder / PathFromUtf8(stem + ".csv");

    const std::size_t n = req.source->Count();
    if (n == 0) {
        out.result = MakeFileResult(FileStatus::EmptyPage);
        return out;
    }

    // Only links can make the two names one file; writing both would leave one of them.
    if (SameFile(out.oscPath, out.csvPath)) {
        out.result = SameFileResult(out.oscPath, out.csvPath);
        return out;
    }
    auto osc = MakeOscExporter(out.oscPath, req.fileOptions);
    CsvExporter csv(out.csvPath, req.fileOptions);
    PointExporter* exporters[] = {osc.get(), &csv};
    for (PointExporter* e : exporters) {
        if (FileResult r = e->Begin(); !r.ok()) {
            out.result = r;
            return out;  // the exporters' destructors drop their temporaries
        }
    }

    std::vector<RecordingPoint> block;
    try {
        // A failed block allocation is reported as a write failure with ENOMEM against the .osc
        // path.
        block.resize(std::min(n, kPointsPerBlock));
    } catch (const std::bad_alloc&) {
        out.result = MakeFileResult(FileStatus::WriteFailed, ENOMEM, out.oscPath);
        return out;
    }
    RecordingPoint last{};
    if (req.progress) req.progress(0, n);
    for (std::size_t done = 0; done < n;) {
        // The last block may be partial; k is never zero inside the loop, since done < n.
        const std::size_t k = std::min(block.size(), n - done);
        req.source->Read(done, k, block.data());
        const std::span<const RecordingPoint> chunk(block.data(), k);
        // Each chunk goes to the .osc exporter first and then the CSV one. Neither file is
        // committed before the Finish loop below.
        for (PointExporter* e : exporters) {
            if (FileResult r = e->Append(chunk); !r.ok()) {
                out.result = r;
                return out;
            }
        }
        // The final point's time serves as the recording's duration in the log.
        last = block[k - 1];
        done += k;
        if (req.progress) req.progress(done, n);
    }
    for (PointExporter* e : exporters) {
        if (FileResult r = e->Finish(); !r.ok()) {
            out.result = r;
            return out;
        }
    }

    out.points = n;
    // n is at least 1 here because an empty page returned earlier, so the averages never divide by
    // zero.
    const double dn = static_cast<double>(n);
    out.logLines = {
        Text(VOLTARC_TEXT("RecordingFiles", "本次记录用时:%1")).Arg(SummaryClock(last.time)),
        Text(VOLTARC_TEXT("RecordingFiles", "每秒采样%1个数据样本")).Arg(req.samplesPerSecond),
        Text(VOLTARC_TEXT("RecordingFiles", "共收集到%1个数据样本")).Arg(static_cast<unsigned long long>(n)),
        Text(VOLTARC_TEXT("RecordingFiles", "累计容量:%1mAh")).Arg(FormatFixed4(req.capacityMah)),
        Text(VOLTARC_TEXT("RecordingFiles", "累计能量:%1mWh")).Arg(FormatFixed4(req.energyMwh)),
        Text(VOLTARC_TEXT("RecordingFiles", "平均电压:%1V")).Arg(FormatFixed4(csv.VoltageSum() / dn)),
        Text(VOLTARC_TEXT("RecordingFiles", "平均电流:%1A")).Arg(FormatFixed4(csv.CurrentSum() / dn)),
        VOLTARC_TEXT("RecordingFiles", "文件已保存在下面位置"),
        Text::Verbatim(Utf8FromPath(out.csvPath)),
    };
    out.result = FileResult{FileStatus::Ok, 0, kMsgSaved, {}};
    return out;
}

// Fills the readout slots: the count padded to six digits (42 gives "000042") and the elapsed
// time. For a non-empty page it adds the voltage and current extremes and the latest time. Axis
// ranges are set only when there are points.
ImportReadouts MakeImportReadouts(std::span<const RecordingPoint> points, double elapsedMs) {
    ImportReadouts r;
    char count[32];
    std::snprintf(count, sizeof count, "%06zu", points.size());
    r.texts[2] = Text(VOLTARC_TEXT("Recording", "数据:%1个")).Arg(count);
    r.texts[5] = Text(VOLTARC_TEXT("Recording", "耗时:%1mS")).Arg(FormatFixed4(elapsedMs));
    if (points.empty()) return r;

    double vmin = points[0].voltage, vmax = vmin, imin = points[0].current, imax = imin;
    double tmax = points[0].time;
    for (const RecordingPoint& p : points) {
        vmin = std::min(vmin, p.voltage);
        vmax = std::max(vmax, p.voltage);
        imin = std::min(imin, p.current);
        imax = std::max(imax, p.current);
        tmax = std::max(tmax, p.time);
    }
    r.texts[0] = Text::Verbatim("max:" + FormatFixed4(vmax) + "V");
    r.texts[1] = Text::Verbatim("min:" + FormatFixed4(vmin) + "V");
    r.texts[8] = Text::Verbatim("max:" + FormatFixed4(imax) + "A");
    r.texts[9] = Text::Verbatim("min:" + FormatFixed4(imin) + "A ");
    r.texts[4] = Text(VOLTARC_TEXT("Recording", "时间(Time) %1")).Arg(SummaryClock(tmax));
    // Voltage to the upper part of the chart, current to the lower part.
    const double vspan = vmax - vmin, ispan = imax - imin;
    // The padding places the curves. Voltage from 4 to 5 V gives an axis from 3.4 to 5.1, so its
    // curve sits high. Current from 0 to 1 A gives -0.1 to 1.6, so its curve sits low.
    r.voltageAxis = {vmin - 0.6 * vspan, vmax + 0.1 * vspan};
    r.currentAxis = {imin - 0.1 * ispan, imax + 0.6 * ispan};
    r.hasRanges = true;
    return r;
}

// Refuses while recording, opens the reader in the requested damage mode, reserves one slot per
// expected record, and appends blocks with progress until AppendTo returns 0. A read error
// discards all points. Otherwise the reader's counts, the elapsed time and the readouts go into
// the page, and EndStatus decides between Ok and Truncated.
ImportedPage ImportOsc(const fs::path& path, const ImportOptions& options) {
    ImportedPage page;
    if (!options.recorderIdle) {
        page.result = MakeFileResult(FileStatus::ImportWhileRecording);
        return page;
    }
    OscReader reader;
    reader.SetSkipDamaged(options.skipDamaged);
    if (FileResult r = reader.Open(path); !r.ok()) {
        page.result = r;
        return page;
    }
    // The caller may supply the clock through options.now; without it the steady clock is used.
    const auto now = [&] { return options.now ? options.now() : std::chrono::steady_clock::now(); };
    const auto start = now();
    page.fileBytes = reader.Bytes();
    page.logText = Text(kFileNameAndSize).Arg(Utf8FromPath(path)).Arg(
        FormatFixed(static_cast<double>(reader.Bytes()) / 1024, 3));

    try {
        // Reserving up front lets AppendTo push without reallocating; a failed reservation ends
        // the import as ReadFailed with ENOMEM.
        page.points.reserve(static_cast<std::size_t>(reader.Records()));
    } catch (const std::exception&) {
        page.result = MakeFileResult(FileStatus::ReadFailed, ENOMEM, path);
        page.points.clear();
        return page;
    }
    const std::size_t total = static_cast<std::size_t>(reader.Records());
    if (options.progress) options.progress(0, total);
    FileResult error;
    for (;;) {
        const std::size_t got = reader.AppendTo(page.points, error);
        if (got == 0) break;
        // Done counts records read, not kept, so in skip mode progress still reaches the total
        // when many records were dropped.
        if (options.progress) options.progress(static_cast<std::size_t>(reader.Done()), total);
    }
    if (!error.ok()) {
        page.result = error;
        page.points.clear();
        return page;
    }
    page.ignoredBytes = reader.Ignored();
    page.stoppedAtRecord = reader.StoppedAt();
    page.skippedRecords = reader.Skipped();
    page.skippedRuns = reader.SkippedRuns();
    page.elapsedMs = std::chrono::duration<double, std::milli>(now() - start).count();
    page.readouts = MakeImportReadouts(page.points, page.elapsedMs);
    page.result = reader.EndStatus(kMsgImported);
    return page;
}

// Lists up to shown runs, each as a single index or first-last. Runs {3,1} and {10,4} give "3,
// 10-13" with shown 2, and "3 and 1 more" with shown 1.
std::string DescribeRecordRuns(std::span<const RecordRun> runs, std::size_t shown) {
    std::string out;
    for (std::size_t i = 0; i < runs.size() && i < shown; ++i) {
        if (i) out += ", ";
        out += std::to_string(runs[i].first);
        if (runs[i].count > 1) out += "-" + std::to_string(runs[i].first + runs[i].count - 1);
    }
    if (runs.size() > shown) out += " and " + std::to_string(runs.size() - shown) + " more";
    return out;
}

Text FormatReadoutStrip(const ImportReadouts& r) {
    // The upper row takes the even slots 0, 2, 4, 6, 8 and the lower row the odd slots 1, 3, 5, 7,
    // 9, each as five tab-separated columns.
    Text upper = Text::Verbatim("%1\t%2\t%3\t%4\t%5"), lower = Text::Verbatim("%1\t%2\t%3\t%4\t%5");
    for (int column = 0; column < 5; ++column) {
        upper.Arg(r.texts[std::size_t(2 * column)]);
        lower.Arg(r.texts[std::size_t(2 * column + 1)]);
    }
    return Text::Verbatim("%1\n%2\n").Arg(std::move(upper)).Arg(std::move(lower));
}

// Refuses when both paths are one file, then streams plausible records from the reader into a
// CsvExporter block by block. A stop request returns WriteFailed with EINTR before Finish, so that
// CSV is never committed. A source with no records still yields a CSV holding the banner and
// header.
FileResult ConvertOscToCsv(const fs::path& inPath, const fs::path& outPath, const ProgressFn& progress,
                           ExportFileOptions options, const StopFn& stop) {
    if (SameFile(inPath, outPath)) return SameFileResult(inPath, outPath);
    OscReader reader;
    if (FileResult r = reader.Open(inPath); !r.ok()) return r;
    CsvExporter csv(outPath, options);
    if (FileResult r = csv.Begin(); !r.ok()) return r;
    // Holds at most kPointsPerBlock points; each ReadBlock call still reads no more than
    // kReadBlockRecords.
    std::vector<RecordingPoint> block(static_cast<std::size_t>(std::min<std::uintmax_t>(reader.Records(), kPointsPerBlock)));
    const std::size_t total = static_cast<std::size_t>(reader.Records());
    if (progress) progress(0, total);
    FileResult error;
    for (;;) {
        const std::size_t got = reader.Read(block.data(), block.size(), error);
        if (got == 0) break;
        if (FileResult r = csv.Append({block.data(), got}); !r.ok()) return r;
        if (progress) progress(static_cast<std::size_t>(reader.Done()), total);
        if (stop && stop()) return MakeFileResult(FileStatus::WriteFailed, EINTR, outPath);
    }
    if (!error.ok()) return error;  // the CSV's temporary is dropped with the exporter
    if (FileResult r = csv.Finish(); !r.ok()) return r;
    // Returns the reader's status, so a truncated source yields Truncated even though the CSV was
    // committed.
    return reader.EndStatus(kMsgSaved);
}

}  // namespace voltarc
