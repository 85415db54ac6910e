/*
 * Drives one conversion from the command line: options are parsed into an Options record, then a
 * Run opens the input, reads its WAVE header or takes the layout given with --from-raw, derives
 * the output layout, builds a plan with make_plan and streams converted blocks through convert
 * into a temporary file beside the output. For WAVE output a header with a zero size is written
 * first and rewritten once the byte count is known. The temporary is synced, closed and renamed
 * over the output only after every step succeeds. Run's destructor closes whatever is still open
 * and unlinks the temporary unless finish_output cleared its name, so every early return cleans
 * up.
 */
#include "wav_tool.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "ZEPT_audio.h"
#include "wav_convert.h"
#include "wav_file.h"

namespace zept_wav {

namespace {

constexpr const char *usage =
    "usage: zept-wav IN OUT [--bits 8|16] [--channels N] [--rate HZ] [--raw FORMAT]\n"
    "                [--from-raw FORMAT,CHANNELS,RATE] [--verbose]\n"
    "FORMAT is one of U8, S8, U16LSB, S16LSB, U16MSB, S16MSB.\n"
    "For testing, ZEPT_WAV_BLOCK_FRAMES sets the input frames per block (default 16384).\n";

constexpr int64_t default_block_frames = 16384;

struct Options {
    const char *in = nullptr;
    const char *out = nullptr;
    int bits = 0;
    int channels = 0;
    int rate = 0;
    uint16_t raw_out = 0;
    bool from_raw = false;
    Layout raw_in;
    bool verbose = false;
};

// Accepts only a whole decimal string with nothing after it, from 1 to 100000000: "0", "-3" and
// "16k" fail, and resetting errno lets an overflowing strtol be caught. On failure `value` is left
// as it was.
bool parse_number(const char *text, int &value)
{
    char *end = nullptr;
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || v < 1 || v > 100000000) {
        return false;
    }
    value = static_cast<int>(v);
    return true;
}

// The options, or the problem with them.
std::string parse_options(int argc, const char *const *argv, Options &o)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // An option that takes a value consumes the next argument whatever it is, so "--rate
        // --verbose" hands "--verbose" to parse_number, which rejects it.
        const bool takes_value = arg == "--bits" || arg == "--channels" || arg == "--rate" ||
                                 arg == "--raw" || arg == "--from-raw";
        if (takes_value && i + 1 >= argc) {
            return std::string(arg) + " needs a value";
        }
        const char *value = takes_value ? argv[++i] : nullptr;
        if (arg == "--verbose") {
            o.verbose = true;
        } else if (arg == "--bits") {
            if (!parse_number(value, o.bits) || (o.bits != 8 && o.bits != 16)) {
                return "--bits takes 8 or 16";
            }
        } else if (arg == "--channels") {
            if (!parse_number(value, o.channels)) {
                return "--channels takes a whole number of channels";
            }
        } else if (arg == "--rate") {
            if (!parse_number(value, o.rate)) {
                return "--rate takes a whole number of samples per second";
            }
        } else if (arg == "--raw") {
            o.raw_out = format_by_name(value);
            if (o.raw_out == 0) {
                return std::string("--raw: unknown sample format '") + value + "'";
            }
        } else if (arg == "--from-raw") {
            std::string error;
            if (!parse_raw_layout(value, o.raw_in, error)) {
                return "--from-raw: " + error;
            }
            o.from_raw = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return "unknown option " + std::string(arg);
        } else if (o.in == nullptr) {
            o.in = argv[i];
        } else if (o.out == nullptr) {
            o.out = argv[i];
        } else {
            return "more than two files given";
        }
    }
    // Checking only `out` is enough because `in` is always filled first.
    if (o.out == nullptr) {
        return "needs an input and an output file";
    }
    // The low byte of a format word is its bit width, as sample_bytes also assumes: "--raw S16LSB
    // --bits 8" is rejected, "--raw S16LSB --bits 16" passes.
    if (o.raw_out != 0 && o.bits != 0 && o.bits != (o.raw_out & 0xFF)) {
        return "--bits does not match the width of --raw";
    }
    return {};
}

// A missing, non-numeric, zero or negative value gives the default; strtoll reads a leading
// number, so "4096x" gives 4096.
int64_t block_frames()
{
    const char *text = std::getenv("ZEPT_WAV_BLOCK_FRAMES");
    const long long v = text != nullptr ? std::strtoll(text, nullptr, 10) : 0;
    return v > 0 ? v : default_block_frames;
}

class FileSink : public Sink {
  public:
    explicit FileSink(std::FILE *file) : file_(file) {}
    bool write(const uint8_t *bytes, size_t n) override
    {
        // Writing zero bytes succeeds without calling fwrite.
        return n == 0 || std::fwrite(bytes, 1, n, file_) == n;
    }

  private:
    std::FILE *file_;
};

std::string describe_layout(const Layout &l)
{
    return std::string(format_name(l.format)) + ", " + std::to_string(l.channels) +
           (l.channels == 1 ? " channel, " : " channels, ") + std::to_string(l.rate) + " Hz";
}

// One run: the files it holds open, and the temporary output it removes unless it
// finished.
class Run {
  public:
    Run(const Options &o, std::FILE *out, std::FILE *err) : o_(o), out_(out), err_(err) {}
    ~Run()
    {
        if (input_ != nullptr) {
            std::fclose(input_);
        }
        if (output_ != nullptr) {
            std::fclose(output_);
        }
        if (!temp_.empty()) {
            unlink(temp_.c_str());
        }
    }
    int go();

  private:
    // Returns exit status 1, so callers return its result directly.
    int fail(const char *path, const std::string &problem)
    {
        std::fprintf(err_, "zept-wav: %s: %s\n", path, problem.c_str());
        return 1;
    }
    int fail_errno(const char *path, const std::string &what)
    {
        // Reads errno here, so it must be called before anything else can change it.
        return fail(path, what + ": " + std::strerror(errno));
    }
    bool open_temp();
    bool finish_output(const Layout &layout, uint64_t data_bytes);

    const Options &o_;
    std::FILE *out_;
    std::FILE *err_;
    std::FILE *input_ = nullptr;
    std::FILE *output_ = nullptr;
    std::string temp_;
};

// A new file beside the output, readable as a new file would be.
bool Run::open_temp()
{
    // The directory of the output: "out.wav" gives ".", "/x.wav" gives "/", "a/b/x.wav" gives
    // "a/b". Staying on the same directory keeps the final rename within one file system.
    const std::string path = o_.out;
    const size_t slash = path.rfind('/');
    const std::string dir =
        slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    std::string name = dir + "/.zept-wav-XXXXXX";
    const int fd = mkstemp(name.data());
    if (fd < 0) {
        return false;
    }
    // Recorded before fdopen, so the destructor unlinks the file even if fdopen fails.
    temp_ = name;
    // The umask can only be read by setting it, so it is set to 0 and restored at once; mkstemp
    // creates the file as 0600 and fchmod widens it to what fopen would have given.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    output_ = fdopen(fd, "wb");
    if (output_ == nullptr) {
        // The descriptor belongs to no FILE yet, so it is closed here.
        close(fd);
        return false;
    }
    return true;
}

// Completes the header, then puts the file in place.
bool Run::finish_output(const Layout &layout, uint64_t data_bytes)
{
    if (o_.raw_out == 0) {
        // The cast keeps the full count because go() has already refused outputs larger than
        // 0xFFFFFFFF minus the header size.
        const auto header = wav_header(layout, static_cast<uint32_t>(data_bytes));
        const uint8_t pad = 0;
        // An odd-sized data chunk gets its pad byte after the samples; then the header written at
        // offset 0 as a placeholder is overwritten with the real sizes.
        if ((data_bytes % 2 != 0 && std::fwrite(&pad, 1, 1, output_) != 1) ||
            fseeko(output_, 0, SEEK_SET) != 0 ||
            std::fwrite(header.data(), 1, header.size(), output_) != header.size()) {
            return false;
        }
    }
    // Data is flushed and synced before the rename publishes the file. fclose is attempted even
    // after a failed write, and output_ is cleared so the destructor does not close it again.
    const bool written = std::fflush(output_) == 0 && fsync(fileno(output_)) == 0;
    const bool closed = std::fclose(output_) == 0;
    output_ = nullptr;
    if (!written || !closed || std::rename(temp_.c_str(), o_.out) != 0) {
        return false;
    }
    // With the name cleared the destructor no longer unlinks anything.
    temp_.clear();
    return true;
}

int Run::go()
{
    input_ = std::fopen(o_.in, "rb");
    if (input_ == nullptr) {
        return fail_errno(o_.in, "cannot open");
    }
    struct stat in_stat {};
    if (fstat(fileno(input_), &in_stat) != 0) {
        return fail_errno(o_.in, "cannot read");
    }
    // Only regular files are read, since their fstat size is used as the source size.
    if (!S_ISREG(in_stat.st_mode)) {
        return fail(o_.in, "not a regular file");
    }
    struct stat out_stat {};
    // The output is refused if it names the input by the same string or resolves to the same
    // device and inode, as through a link or another path; if stat fails, as for a new output, the
    // check passes.
    if (std::strcmp(o_.in, o_.out) == 0 ||
        (stat(o_.out, &out_stat) == 0 && out_stat.st_dev == in_stat.st_dev &&
         out_stat.st_ino == in_stat.st_ino)) {
        return fail(o_.out, "is the input file; refusing to overwrite it");
    }
    FileSource source(input_, static_cast<uint64_t>(in_stat.st_size));
    WavData data;
    std::string error;
    // Raw input is all samples: the whole file size from offset 0.
    if (o_.from_raw) {
        data.layout = o_.raw_in;
        data.bytes = source.size();
    } else if (!read_wav(source, data, error)) {
        return fail(o_.in, error);
    }
    const Layout &in = data.layout;
    Layout out;
    // Example: 16-bit input with neither --bits nor --raw gives S16LSB, --bits 8 gives U8, and
    // --raw replaces the format outright; channels and rate default to the input's.
    const int bits = o_.bits != 0 ? o_.bits : (in.format & 0xFF);
    out.format = o_.raw_out != 0 ? o_.raw_out : (bits == 8 ? ZEPT_SAMPLE_U8 : ZEPT_SAMPLE_S16LSB);
    out.channels = o_.channels != 0 ? o_.channels : in.channels;
    out.rate = o_.rate != 0 ? o_.rate : in.rate;
    error = check_layout(out);
    if (!error.empty()) {
        return fail(o_.out, error);
    }
    Plan plan;
    if (!make_plan(in, out, plan, error)) {
        return fail(o_.in, "cannot convert to " + describe_layout(out) + ": " + error);
    }
    const int64_t frames = block_frames();
    if (o_.verbose) {
        std::fprintf(out_, "%s: %s\n%s: %s\n", o_.in, describe_layout(in).c_str(), o_.out,
                     describe_layout(out).c_str());
        for (const std::string &line : describe(plan, frames, data.bytes)) {
            std::fprintf(out_, "%s\n", line.c_str());
        }
    }
    if (!open_temp()) {
        return fail_errno(o_.out, "cannot create a file beside it");
    }
    FileSink sink(output_);
    // A header with zero data bytes reserves the space; finish_output rewrites it.
    if (o_.raw_out == 0 && !sink.write(wav_header(out, 0).data(), wav_header_size)) {
        return fail_errno(o_.out, "cannot write");
    }
    uint64_t written = 0;
    if (!convert(plan, source, data.offset, data.bytes, frames, sink, written, error)) {
        // convert reports sink failures with the text "write error", so errno still describes the
        // failed fwrite.
        return error == "write error" ? fail_errno(o_.out, "cannot write") : fail(o_.in, error);
    }
    // The RIFF sizes are 32-bit, so the header plus data must fit in 0xFFFFFFFF; on refusal the
    // destructor removes the temporary.
    if (o_.raw_out == 0 && written > 0xFFFFFFFFu - wav_header_size) {
        return fail(o_.out, "the output of " + std::to_string(written) +
                                " bytes is too large for a WAVE file");
    }
    if (!finish_output(out, written)) {
        return fail_errno(o_.out, "cannot write");
    }
    if (o_.verbose) {
        std::fprintf(out_, "wrote %llu bytes\n", static_cast<unsigned long long>(written));
    }
    return 0;
}

} // namespace

int run(int argc, const char *const *argv, std::FILE *out, std::FILE *err)
{
    // --help is honoured only as the sole argument; usage problems exit with 2, failures in the
    // run with 1, success with 0.
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(usage, out);
        return 0;
    }
    Options options;
    const std::string problem = parse_options(argc, argv, options);
    if (!problem.empty()) {
        std::fprintf(err, "zept-wav: %s\n%s", problem.c_str(), usage);
        return 2;
    }
    // The temporary Run is destroyed as soon as go returns, closing files and removing any
    // unfinished output.
    return Run(options, out, err).go();
}

} // namespace zept_wav
