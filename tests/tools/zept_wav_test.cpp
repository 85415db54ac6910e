// zept-wav against the plain models of the library's conversion: WAVE files that sox wrote
// in every layout the tool reads, converted to every output form; streamed conversions
// against the whole stream converted at once; broken files and paths, each refused with
// one line and no output.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "audio/audio_reference.h"
#include "wav_tool.h"

namespace {

using Bytes = std::vector<uint8_t>;
using reference::Filter;

// Folder of the sox-made WAVE files, their headerless copies and the manifest; every input path
// below is built on it.
const std::string inputs = ZEPT_WAV_INPUTS;
// Parent of the per-test scratch folders that fresh_dir makes.
const std::string work = ZEPT_WAV_WORK;

// A file that cannot be opened reads as an empty vector, which callers then compare like any other
// output.
Bytes read_file(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Creates or truncates, so each write replaces the earlier contents entirely.
void write_file(const std::string &path, const Bytes &bytes)
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char *>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// lstat counts a symbolic link as present even when its target is missing; used to check that
// refused runs created no output.
bool exists(const std::string &path)
{
    struct stat s {};
    return lstat(path.c_str(), &s) == 0;
}

// A folder that cannot be opened gives an empty list.
std::vector<std::string> entries(const std::string &dir)
{
    std::vector<std::string> names;
    if (DIR *d = opendir(dir.c_str())) {
        while (const dirent *e = readdir(d)) {
            const std::string name = e->d_name;
            if (name != "." && name != "..") {
                names.push_back(name);
            }
        }
        closedir(d);
    }
    return names;
}

// A folder of the test's own, emptied.
std::string fresh_dir()
{
    // Named after the suite and test, so no two tests share files. mkdir failures are ignored
    // because the folders may remain from an earlier run; unlink removes only files, so a
    // subfolder stays in place.
    const auto *info = testing::UnitTest::GetInstance()->current_test_info();
    const std::string dir = work + "/" + info->test_suite_name() + "." + info->name();
    mkdir(work.c_str(), 0777);
    mkdir(dir.c_str(), 0777);
    for (const std::string &name : entries(dir)) {
        unlink((dir + "/" + name).c_str());
    }
    return dir;
}

// status is run's return value; out and err are what it wrote to the two streams.
struct Result {
    int status;
    std::string out;
    std::string err;
};

std::string drain(std::FILE *f)
{
    // The tool leaves the position at the end of what it wrote, so the stream is rewound to read
    // it back. The stream is closed here, so each FILE can be drained once.
    std::rewind(f);
    std::string s;
    for (int c; (c = std::fgetc(f)) != EOF;) {
        s += static_cast<char>(c);
    }
    std::fclose(f);
    return s;
}

// The tool in this process, as its command line would run it.
Result run_tool(const std::vector<std::string> &args, long long block_frames = 0)
{
    // The block size reaches the tool only through ZEPT_WAV_BLOCK_FRAMES. Zero or less unsets it
    // so the tool picks its own, and setting it on every run keeps one test's value from leaking
    // into the next.
    if (block_frames > 0) {
        setenv("ZEPT_WAV_BLOCK_FRAMES", std::to_string(block_frames).c_str(), 1);
    } else {
        unsetenv("ZEPT_WAV_BLOCK_FRAMES");
    }
    // argv[0] is the program name, as a shell would pass it; the c_str pointers stay valid because
    // args outlives the call.
    std::vector<const char *> argv{"zept-wav"};
    for (const std::string &a : args) {
        argv.push_back(a.c_str());
    }
    // Temporary files stand in for standard output and error so that both can be compared exactly.
    std::FILE *out = std::tmpfile();
    std::FILE *err = std::tmpfile();
    const int status = zept_wav::run(static_cast<int>(argv.size()), argv.data(), out, err);
    return {status, drain(out), drain(err)};
}

// The low byte of a sample format is taken as its width in bits, as the byte-size arithmetic and
// the header checks use it.
int width(uint16_t format)
{
    return format & 0xFF;
}

// What the tool must write: the plan the builder makes, ZEPT_RateSLOW after it with the
// rest of the rate ratio rounded to 1/65536 of a sample, run once over the input's whole
// units (2^(mono + div2 - stereo) samples, at least 2^mono), cut to whole output frames.
Bytes model(Bytes input, uint16_t in_format, int in_channels, int in_rate, uint16_t out_format,
            int out_channels, int out_rate)
{
    // The library's own choice of filters; the model adds only the final rate step.
    reference::Plan plan =
        reference::build(in_format, static_cast<uint8_t>(in_channels), in_rate, out_format,
                         static_cast<uint8_t>(out_channels), out_rate);
    auto count = [&plan](Filter f) {
        return static_cast<int>(std::count(plan.filters.begin(), plan.filters.end(), f));
    };
    // Samples the filters consume together: each Mono pairs samples, and each Div2 not undone by a
    // Stereo doubles the unit again. With one Mono and nothing else the unit is 2, so an odd
    // sample count loses its last sample.
    const int unit =
        1 << (count(Filter::Mono) + std::max(0, count(Filter::Div2) - count(Filter::Stereo)));
    // The ratio left after the Mul2 and Div2 filters, in 1/65536 steps, rounded half up. For 44100
    // Hz to 48000 Hz with neither: 44100 × 65536 / 48000 = 60211.2, giving 60211. For 48000 to
    // 24000 Hz with one Div2 it is exactly 65536.
    const int64_t num = int64_t{in_rate} << (count(Filter::Mul2) + 16);
    const int64_t den = int64_t{out_rate} << count(Filter::Div2);
    const int64_t parts = (2 * num + den) / (2 * den);
    // Only a leftover ratio other than exactly 1 needs ZEPT_RateSLOW.
    if (parts != 65536) {
        plan.filters.push_back(Filter::Slow);
    }
    const size_t in_size = width(in_format) / 8;
    // Whole input frames only, counted in samples, then cut down to whole units; the dropped bytes
    // never reach a filter.
    size_t samples = input.size() / (in_size * in_channels) * in_channels;
    samples -= samples % unit;
    input.resize(samples * in_size);
    size_t room = input.size() * 2 + 64; // the stepping walk at most doubles
    // Each filter that widens samples or doubles their count doubles the room again, so the
    // in-place filters stay within the buffer.
    for (Filter f : plan.filters) {
        const bool grows = f == Filter::To16LSB || f == Filter::To16MSB || f == Filter::Stereo ||
                           f == Filter::Mul2;
        room *= grows ? 2 : 1;
    }
    Bytes buf(room);
    std::copy(input.begin(), input.end(), buf.begin());
    // The state every filter works on: the buffer, its byte length, the current format and the
    // rate step parts/65536.
    reference::Data d{buf.data(), static_cast<int32_t>(input.size()), in_format,
                      static_cast<double>(parts) / 65536};
    // Filters run in plan order, each rewriting the buffer in place and updating the length and
    // format in d.
    for (Filter f : plan.filters) {
        reference::run(f, d);
    }
    // A trailing partial output frame is dropped, along with the unused room past d.len.
    const size_t frame = width(out_format) / 8 * out_channels;
    buf.resize(static_cast<size_t>(d.len) / frame * frame);
    return buf;
}

// n bytes at offset at, least significant first; b.at throws std::out_of_range if they run past
// the end.
uint32_t le(const Bytes &b, size_t at, int n)
{
    uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i) {
        v = (v << 8) | b.at(at + i);
    }
    return v;
}

// The samples of a RIFF PCM file the tool wrote, after checking its header.
Bytes wav_samples(const Bytes &file, int bits, int channels, int rate)
{
    // The tool's WAVE output must be the canonical 44-byte header: a 16-byte PCM fmt chunk, then
    // the data chunk. A shorter file fails the check and yields no samples.
    EXPECT_GE(file.size(), 44u);
    if (file.size() < 44) {
        return {};
    }
    const uint32_t data = le(file, 40, 4);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "RIFF");
    // The RIFF size counts the pad byte of an odd data chunk: 5 data bytes give 36 + 5 + 1 = 42.
    EXPECT_EQ(le(file, 4, 4), 36 + data + (data & 1));
    EXPECT_EQ(le(file, 16, 4), 16u);
    EXPECT_EQ(le(file, 20, 2), 1u);
    EXPECT_EQ(le(file, 22, 2), static_cast<uint32_t>(channels));
    EXPECT_EQ(le(file, 24, 4), static_cast<uint32_t>(rate));
    // Byte rate and block align follow from the other fields: 2 channels of 16 bits at 48000 Hz
    // give 192000 and 4.
    EXPECT_EQ(le(file, 28, 4), static_cast<uint32_t>(rate * channels * bits / 8));
    EXPECT_EQ(le(file, 32, 2), static_cast<uint32_t>(channels * bits / 8));
    EXPECT_EQ(le(file, 34, 2), static_cast<uint32_t>(bits));
    EXPECT_EQ(std::string(file.begin() + 36, file.begin() + 40), "data");
    EXPECT_EQ(file.size(), 44 + data + (data & 1));
    // Clamped to the file's length, so a data size larger than the file, already reported above,
    // cannot read past it.
    return Bytes(file.begin() + 44, file.begin() + 44 + std::min<size_t>(data, file.size() - 44));
}

// The output forms: RIFF PCM of either width, and headerless samples of every format.
struct Form {
    // For headerless forms, the value --raw takes; for WAVE forms, only a label for traces.
    const char *name;
    uint16_t format;
    // True for RIFF output chosen with --bits, false for headerless output chosen with --raw.
    bool wav;
};
// Tests pick forms by index: [0] as 8-bit WAVE, [2] U8, [5] S16LSB and [7] S16MSB; the sox test
// rotates through all eight.
constexpr Form forms[] = {
    {"wav8", ZEPT_SAMPLE_U8, true},        {"wav16", ZEPT_SAMPLE_S16LSB, true},
    {"U8", ZEPT_SAMPLE_U8, false},         {"S8", ZEPT_SAMPLE_S8, false},
    {"U16LSB", ZEPT_SAMPLE_U16LSB, false}, {"S16LSB", ZEPT_SAMPLE_S16LSB, false},
    {"U16MSB", ZEPT_SAMPLE_U16MSB, false}, {"S16MSB", ZEPT_SAMPLE_S16MSB, false}};

const Form &raw_form(uint16_t format)
{
    // The format must belong to a headerless form, since the result of find_if is dereferenced
    // unchecked.
    return *std::find_if(std::begin(forms), std::end(forms),
                         [format](const Form &f) { return !f.wav && f.format == format; });
}

std::vector<std::string> form_args(const Form &form)
{
    if (form.wav) {
        return {"--bits", std::to_string(width(form.format))};
    }
    return {"--raw", form.name};
}

// One file of the manifest that make_inputs.sh wrote.
struct SoxFile {
    // Names, under inputs, of the WAVE file and of its headerless copy.
    std::string wav;
    std::string raw;
    int bits = 0;
    int channels = 0;
    int rate = 0;
    // Set for big-endian RIFX files, whose 16-bit samples are S16MSB.
    bool rifx = false;
    uint16_t format() const
    {
        return bits == 8 ? ZEPT_SAMPLE_U8 : (rifx ? ZEPT_SAMPLE_S16MSB : ZEPT_SAMPLE_S16LSB);
    }
    // The samples as the file holds them, from the headerless copy (U8 or S16LSB).
    Bytes samples() const
    {
        Bytes b = read_file(inputs + "/" + raw);
        // The headerless copy is little-endian, so a RIFX file's samples are swapped pairwise to
        // match format(); a trailing odd byte stays as it is.
        if (format() == ZEPT_SAMPLE_S16MSB) {
            for (size_t i = 0; i + 1 < b.size(); i += 2) {
                std::swap(b[i], b[i + 1]);
            }
        }
        return b;
    }
};

std::vector<SoxFile> sox_files()
{
    std::vector<SoxFile> files;
    // Each line holds the WAVE name, the headerless name, bits, channels, rate and byte order. A
    // missing manifest gives no files, which the tests then reject.
    std::ifstream manifest(inputs + "/manifest");
    std::string line;
    while (std::getline(manifest, line)) {
        std::istringstream fields(line);
        SoxFile f;
        std::string order;
        fields >> f.wav >> f.raw >> f.bits >> f.channels >> f.rate >> order;
        // Any order word other than "rifx" means little-endian RIFF.
        f.rifx = order == "rifx";
        files.push_back(f);
    }
    return files;
}

struct Target {
    int channels;
    int rate;
};

// The same layout, the other reachable channel count at another rate, a power of two of
// the rate, and a rate that is not.
std::vector<Target> targets(const SoxFile &f)
{
    // The library only doubles or halves channel counts, so the other count is 2 for mono and half
    // otherwise: 6 gives 3, and 2 gives 1.
    const int other = f.channels == 1 ? 2 : f.channels / 2;
    // A 22050 Hz stereo file gives (2, 22050), (1, 48000), (2, 11025) and (2, 32000); the third
    // target of an 8000 Hz file is 16000 Hz.
    return {{f.channels, f.rate},
            {other, f.rate == 48000 ? 44100 : 48000},
            {f.channels, f.rate <= 11025 ? f.rate * 2 : f.rate / 2},
            {f.channels, 32000}};
}

// Converts and returns the samples written, checking a WAVE output's header.
Bytes converted(const std::string &in, const std::vector<std::string> &extra, const Form &form,
                const Target &t, const std::string &out, long long block_frames = 0)
{
    std::vector<std::string> args{
        in, out, "--channels", std::to_string(t.channels), "--rate", std::to_string(t.rate)};
    for (const std::string &a : extra) {
        args.push_back(a);
    }
    for (const std::string &a : form_args(form)) {
        args.push_back(a);
    }
    const Result r = run_tool(args, block_frames);
    // A successful conversion prints nothing to standard error; if the status is wrong, the error
    // text is shown.
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const Bytes file = read_file(out);
    // Headerless output is compared as written; WAVE output is checked and stripped of its header
    // first.
    return form.wav ? wav_samples(file, width(form.format), t.channels, t.rate) : file;
}

TEST(SoxFiles, EveryLayoutToEveryFormMatchesTheModel)
{
    const std::string dir = fresh_dir();
    const std::vector<SoxFile> files = sox_files();
    // Fewer than 13 entries means the manifest is missing or incomplete. The test stops here
    // rather than passing with nothing checked.
    ASSERT_GE(files.size(), 13u) << "no manifest in " << inputs;
    size_t turn = 0;
    for (const SoxFile &f : files) {
        const Bytes samples = f.samples();
        ASSERT_FALSE(samples.empty()) << f.raw;
        const std::vector<Target> ts = targets(f);
        for (size_t i = 0; i < ts.size(); ++i) {
            const Target &t = ts[i];
            for (const Form &form : forms) {
                // Every form for the first two targets, two forms in turn for the others.
                const size_t n = static_cast<size_t>(&form - forms);
                // For the first file, the third target comes at turn 2 and gets forms 2 and 6 (U8,
                // U16MSB); the fourth comes at turn 3 and gets forms 3 and 7. turn advances for
                // every target of every file.
                if (i >= 2 && n != turn % 8 && n != (turn + 4) % 8) {
                    continue;
                }
                SCOPED_TRACE(f.wav + " to " + form.name + ", " + std::to_string(t.channels) +
                             " channels, " + std::to_string(t.rate) + " Hz");
                // Every conversion writes the same output path, replacing the previous one.
                const Bytes got = converted(inputs + "/" + f.wav, {}, form, t, dir + "/out");
                const Bytes want =
                    model(samples, f.format(), f.channels, f.rate, form.format, t.channels, t.rate);
                // Sizes are compared first so a length mismatch is reported plainly and stops the
                // test.
                ASSERT_EQ(got.size(), want.size());
                ASSERT_TRUE(got == want);
            }
            ++turn;
        }
    }
}

// A chunk of a RIFF or RIFX file.
struct Chunk {
    // Four-character id and the body without its pad byte.
    std::string id;
    Bytes body;
};

void put32(Bytes &b, size_t at, uint32_t v, bool big)
{
    // Least significant byte first, or reversed for big-endian: 0x01020304 is written as 04 03 02
    // 01, or as 01 02 03 04 when big.
    for (int i = 0; i < 4; ++i) {
        b[at + (big ? 3 - i : i)] = static_cast<uint8_t>(v >> (8 * i));
    }
}

std::vector<Chunk> chunks_of(const Bytes &file, bool big)
{
    std::vector<Chunk> chunks;
    // Chunks start after the 12-byte RIFF header, and the walk stops once fewer than 8 bytes
    // remain. Sizes are read in the file's byte order and trusted, so the file must be well
    // formed.
    for (size_t at = 12; at + 8 <= file.size();) {
        uint32_t size = 0;
        for (int i = 0; i < 4; ++i) {
            size |= uint32_t{file[at + 4 + (big ? 3 - i : i)]} << (8 * i);
        }
        chunks.push_back({std::string(file.begin() + at, file.begin() + at + 4),
                          Bytes(file.begin() + at + 8, file.begin() + at + 8 + size)});
        // An odd-sized chunk is followed by a pad byte that its size does not count.
        at += 8 + size + (size & 1);
    }
    return chunks;
}

Bytes riff_file(const std::vector<Chunk> &chunks, bool big)
{
    Bytes b(12);
    std::copy_n(big ? "RIFX" : "RIFF", 4, b.begin());
    std::copy_n("WAVE", 4, b.begin() + 8);
    for (const Chunk &c : chunks) {
        const size_t at = b.size();
        b.resize(at + 8);
        std::copy_n(c.id.begin(), 4, b.begin() + at);
        put32(b, at + 4, static_cast<uint32_t>(c.body.size()), big);
        b.insert(b.end(), c.body.begin(), c.body.end());
        // The pad byte keeps every chunk at an even offset, as chunks_of expects when reading
        // back.
        if (c.body.size() % 2 != 0) {
            b.push_back(0);
        }
    }
    // The RIFF size counts everything after its own 8 bytes: a 16-byte fmt chunk and a 16-byte
    // data chunk make a 60-byte file, with 52 written here.
    put32(b, 4, static_cast<uint32_t>(b.size() - 8), big);
    return b;
}

// Chunks the tool does not need, of odd and even sizes, before the fmt chunk and between it
// and the data, in the file's byte order: the samples come out as from the plain file.
TEST(SoxFiles, ExtraChunksAreSkipped)
{
    const std::string dir = fresh_dir();
    const std::vector<SoxFile> files = sox_files();
    ASSERT_FALSE(files.empty());
    // 15 bytes, an odd size, so this chunk gets a pad byte.
    const Bytes list_body = {'I', 'N', 'F', 'O', 'I', 'C', 'M', 'T', 5, 0, 0, 0, 'z', 'e', 'p'};
    for (const SoxFile &f : files) {
        SCOPED_TRACE(f.wav);
        // The data chunk is taken to come last, so the insertions before end() - 1 land between
        // fmt and data; JUNK, of odd size 7, goes before fmt.
        std::vector<Chunk> chunks = chunks_of(read_file(inputs + "/" + f.wav), f.rifx);
        chunks.insert(chunks.begin(), Chunk{"JUNK", Bytes(7, 0xAA)});
        chunks.insert(chunks.end() - 1, Chunk{"LIST", list_body});
        chunks.insert(chunks.end() - 1, Chunk{"fact", Bytes{1, 2, 3, 4}});
        chunks.insert(chunks.end() - 1, Chunk{"odd ", Bytes(1, 0x55)});
        chunks.push_back(Chunk{"LIST", list_body}); // after the data
        write_file(dir + "/spliced.wav", riff_file(chunks, f.rifx));
        // The headerless form of the file's own format, at its own channels and rate, so there is
        // nothing to convert and the samples must come back exactly.
        const Form &form = forms[f.bits == 8 ? 2 : (f.rifx ? 7 : 5)];
        const Bytes got =
            converted(dir + "/spliced.wav", {}, form, {f.channels, f.rate}, dir + "/out");
        EXPECT_TRUE(got == f.samples());
    }
}

// Headerless input read with --from-raw.
TEST(SoxFiles, HeaderlessInputMatchesTheModel)
{
    const std::string dir = fresh_dir();
    for (const SoxFile &f : sox_files()) {
        SCOPED_TRACE(f.raw);
        // The headerless copies are U8 or S16LSB whatever the WAVE file's byte order.
        const char *name = f.bits == 8 ? "U8" : "S16LSB";
        const std::string layout =
            std::string(name) + "," + std::to_string(f.channels) + "," + std::to_string(f.rate);
        // The other channel count at another rate, so headerless input also goes through a channel
        // and rate change.
        const Target t = targets(f)[1];
        const Bytes got =
            converted(inputs + "/" + f.raw, {"--from-raw", layout}, forms[7], t, dir + "/out");
        const Bytes want = model(read_file(inputs + "/" + f.raw),
                                 f.bits == 8 ? ZEPT_SAMPLE_U8 : ZEPT_SAMPLE_S16LSB, f.channels,
                                 f.rate, ZEPT_SAMPLE_S16MSB, t.channels, t.rate);
        EXPECT_TRUE(got == want);
    }
}

// Streams that make every kind of block boundary: the pairs of ZEPT_ConvertMono and the
// picks of ZEPT_RateDIV2 (units of several samples), ZEPT_RateSLOW walking forward and
// backward with short periods (steps 1.5, 0.75) and long ones (44100 and 48000 Hz), and
// with ZEPT_RateDIV2 before a backward walk; lengths that are no multiple of anything.
struct StreamCase {
    uint16_t in_format;
    int in_channels;
    int in_rate;
    uint16_t out_format;
    int out_channels;
    int out_rate;
    int frames;
};
// Each in_format needs a headerless form, because the layout string names it through raw_form.
const StreamCase stream_cases[] = {
    {ZEPT_SAMPLE_S16LSB, 2, 48000, ZEPT_SAMPLE_S16LSB, 2, 32000, 1001},
    {ZEPT_SAMPLE_U8, 1, 48000, ZEPT_SAMPLE_U8, 1, 64000, 997},
    {ZEPT_SAMPLE_S16MSB, 1, 44100, ZEPT_SAMPLE_S16LSB, 1, 48000, 190003},
    {ZEPT_SAMPLE_S16LSB, 1, 48000, ZEPT_SAMPLE_S16LSB, 1, 44100, 150001},
    {ZEPT_SAMPLE_U8, 2, 44097, ZEPT_SAMPLE_U8, 2, 22049, 50001},
    {ZEPT_SAMPLE_S16LSB, 6, 44100, ZEPT_SAMPLE_S16LSB, 3, 22050, 10001},
    {ZEPT_SAMPLE_S8, 1, 11025, ZEPT_SAMPLE_U16MSB, 2, 44100, 7777},
    {ZEPT_SAMPLE_U16LSB, 4, 96000, ZEPT_SAMPLE_U8, 1, 8000, 12345},
    {ZEPT_SAMPLE_S16MSB, 2, 22050, ZEPT_SAMPLE_S16LSB, 1, 44150, 33333},
};

TEST(Streaming, EveryBlockSizeGivesTheWholeStreamsBytes)
{
    const std::string dir = fresh_dir();
    // A fixed seed, so every run converts the same input bytes.
    std::mt19937 rng(1234);
    for (const StreamCase &c : stream_cases) {
        const std::string layout = std::string(raw_form(c.in_format).name) + "," +
                                   std::to_string(c.in_channels) + "," + std::to_string(c.in_rate);
        SCOPED_TRACE(layout + " to " + std::to_string(c.out_channels) + " channels, " +
                     std::to_string(c.out_rate) + " Hz");
        const uint16_t in_format = c.in_format;
        // frames × channels × bytes per sample: the first case is 1001 × 2 × 2 = 4004 bytes.
        Bytes input(static_cast<size_t>(c.frames) * c.in_channels * (width(in_format) / 8));
        for (uint8_t &b : input) {
            b = static_cast<uint8_t>(rng());
        }
        write_file(dir + "/in.raw", input);
        const Form &named = raw_form(c.out_format);
        const Target t{c.out_channels, c.out_rate};
        const std::vector<std::string> from{"--from-raw", layout};
        // A block of 2^40 frames exceeds every input here, so this is the stream in one block. It
        // is checked against the model, then serves as the reference that every streamed run must
        // equal.
        const Bytes whole = converted(dir + "/in.raw", from, named, t, dir + "/whole", 1LL << 40);
        EXPECT_TRUE(whole == model(input, in_format, c.in_channels, c.in_rate, c.out_format,
                                   c.out_channels, c.out_rate));
        // From single frames up to more than a whole short stream, so block boundaries fall inside
        // every unit and step pattern, and in one case not at all.
        for (long long frames : {1, 2, 3, 7, 64, 1000, 50000, 100000}) {
            SCOPED_TRACE("blocks of " + std::to_string(frames) + " frames");
            const Bytes streamed =
                converted(dir + "/in.raw", from, named, t, dir + "/streamed", frames);
            // Sizes first, so a lost or repeated block shows as a length mismatch.
            ASSERT_EQ(streamed.size(), whole.size());
            ASSERT_TRUE(streamed == whole);
        }
    }
}

} // namespace

// Little-endian: low byte first; bits of v above 16 are dropped.
void add16(Bytes &b, uint32_t v)
{
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}

void add32(Bytes &b, uint32_t v)
{
    add16(b, v & 0xFFFF);
    add16(b, v >> 16);
}

// A RIFF fmt chunk's body; block_align -1 for the right one.
Bytes fmt(uint32_t tag, uint32_t channels, uint32_t rate, uint32_t bits, int block_align = -1)
{
    // A negative block_align means whole bytes per frame: fmt(1, 1, 8000, 16) gives align 2 and
    // byte rate 16000. Any other value is written as given, as the ADPCM and wrong-align cases
    // need.
    const uint32_t align =
        block_align >= 0 ? static_cast<uint32_t>(block_align) : channels * bits / 8;
    Bytes b;
    // The 16-byte PCM layout: tag, channels, rate, byte rate, block align, bits; values wider than
    // their field are truncated.
    add16(b, tag);
    add16(b, channels);
    add32(b, rate);
    add32(b, rate * align);
    add16(b, align);
    add16(b, bits);
    return b;
}

// The same in WAVE_FORMAT_EXTENSIBLE, with the subformat's tag.
Bytes extensible(uint32_t subtag, uint32_t channels, uint32_t rate, uint32_t bits,
                 bool known_guid = true)
{
    // The 16-byte body with tag 0xFFFE, followed by extension size 22, valid bits, a 4-byte
    // channel mask of 0 and the 16-byte subformat: 40 bytes in all.
    Bytes b = fmt(0xFFFE, channels, rate, bits);
    add16(b, 22);
    add16(b, bits);
    add32(b, 0);
    add32(b, subtag);
    // The subformat's remaining 12 bytes after its tag; the unknown case flips the low bit of the
    // last one, so the subformat no longer matches.
    const Bytes tail = {0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    b.insert(b.end(), tail.begin(), tail.end());
    if (!known_guid) {
        b.back() ^= 1;
    }
    return b;
}

Bytes wav(const Bytes &fmt_body, size_t data_bytes = 16)
{
    // Samples of 0x80 throughout; with the default 16 bytes and a 16-byte fmt chunk the file is 60
    // bytes.
    return riff_file({{"fmt ", fmt_body}, {"data", Bytes(data_bytes, 0x80)}}, false);
}

struct Broken {
    // what labels the case in traces; message is what the tool must print after "zept-wav: path:
    // ".
    const char *what;
    Bytes file;
    std::string message;
};

std::vector<Broken> broken_files()
{
    const Bytes pcm = fmt(1, 1, 8000, 16);
    const Bytes good = wav(pcm);
    // Each broken variant is a copy of the 60-byte 16-bit mono file with one thing changed.
    Bytes not_riff = good, not_wave = good, data_past_end = good, list_past_end;
    std::copy_n("FORM", 4, not_riff.begin());
    // Keeps the RIFF magic but changes the form type at offset 8.
    std::copy_n("AVI ", 4, not_wave.begin() + 8);
    // The data size field sits at offset 40, after the 12-byte header and the 24-byte fmt chunk;
    // 1000 bytes are claimed where 16 remain.
    put32(data_past_end, 40, 1000, false);
    list_past_end = riff_file(
        {{"LIST", Bytes(4, 0)}, {"fmt ", fmt(1, 1, 8000, 16)}, {"data", Bytes(16, 0)}}, false);
    // The LIST size at offset 16 becomes 2147483632. The file is 72 bytes, so 52 remain after the
    // 8-byte LIST header, as the message says.
    put32(list_past_end, 16, 0x7FFFFFF0, false);
    const std::string only = " samples are not supported (8- and 16-bit PCM only)";
    const std::string range = " Hz is out of range (100 to 1000000 Hz)";
    // Cut files: 10 bytes end inside the 12-byte RIFF header, and 54 of 60 end inside the data.
    // The short fmt chunk lacks the last 2 of its 16 bytes.
    return {
        {"an empty file", {}, "empty file"},
        {"a file cut in its header", Bytes(good.begin(), good.begin() + 10),
         "truncated: the file ends inside the RIFF header"},
        {"no RIFF header", not_riff, "not a WAVE file (no RIFF or RIFX WAVE header)"},
        {"a RIFF file that is not WAVE", not_wave, "not a WAVE file (no RIFF or RIFX WAVE header)"},
        {"a file cut in its data", Bytes(good.begin(), good.end() - 6),
         "truncated: the RIFF header gives 60 bytes, the file has 54"},
        {"a data chunk larger than the file", data_past_end,
         "truncated: chunk 'data' gives 1000 bytes, 16 remain"},
        {"a LIST chunk larger than the file", list_past_end,
         "truncated: chunk 'LIST' gives 2147483632 bytes, 52 remain"},
        {"a short fmt chunk", wav(Bytes(pcm.begin(), pcm.end() - 2)),
         "fmt chunk of 14 bytes is too short"},
        {"data before fmt",
         riff_file({{"data", Bytes(4, 0)}, {"fmt ", fmt(1, 1, 8000, 16)}}, false),
         "the data chunk comes before the fmt chunk"},
        {"no data chunk", riff_file({{"fmt ", fmt(1, 1, 8000, 16)}}, false), "no data chunk"},
        {"no chunks", riff_file({}, false), "no fmt chunk"},
        {"two fmt chunks",
         riff_file({{"fmt ", fmt(1, 1, 8000, 16)}, {"fmt ", fmt(1, 1, 8000, 16)}}, false),
         "more than one fmt chunk"},
        {"A-law", wav(fmt(6, 1, 8000, 8)), "not PCM: format tag 0x0006 (A-law)"},
        {"MS ADPCM", wav(fmt(2, 1, 8000, 4, 256)), "not PCM: format tag 0x0002 (MS ADPCM)"},
        {"32-bit float", wav(fmt(3, 1, 8000, 32)), "32-bit float" + only},
        {"64-bit float", wav(fmt(3, 2, 8000, 64)), "64-bit float" + only},
        {"24-bit PCM", wav(fmt(1, 2, 44100, 24)), "24-bit" + only},
        {"32-bit PCM", wav(fmt(1, 1, 44100, 32)), "32-bit" + only},
        {"extensible 32-bit float", wav(extensible(3, 2, 48000, 32)), "32-bit float" + only},
        {"extensible 24-bit PCM", wav(extensible(1, 6, 48000, 24)), "24-bit" + only},
        {"extensible with an unknown subformat", wav(extensible(1, 2, 48000, 16, false)),
         "not PCM: WAVE_FORMAT_EXTENSIBLE with an unknown subformat"},
        {"a short extensible fmt chunk", wav(fmt(0xFFFE, 2, 48000, 16)),
         "WAVE_FORMAT_EXTENSIBLE fmt chunk of 16 bytes is too short"},
        {"0 channels", wav(fmt(1, 0, 8000, 16)), "0 channels"},
        {"300 channels", wav(fmt(1, 300, 8000, 16)),
         "300 channels: more than the 255 the library handles"},
        {"a rate of 0", wav(fmt(1, 1, 0, 16)), "sample rate 0" + range},
        {"a rate of 50", wav(fmt(1, 1, 50, 8)), "sample rate 50" + range},
        {"a rate of 2^32 - 1", wav(fmt(1, 1, 0xFFFFFFFF, 8)), "sample rate 4294967295" + range},
        {"a wrong block align", wav(fmt(1, 1, 8000, 16, 3)),
         "block align 3 does not match 1 channel(s) of 16-bit samples"},
    };
}

// One line naming the file, a failing status, and neither an output nor a temporary file.
void expect_refused(const Result &r, const std::string &dir, const std::string &path,
                    const std::string &message)
{
    // Any failing status counts here, unlike usage errors, which must give 2. The error must be
    // exactly one line naming the path the message is about.
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(r.err, "zept-wav: " + path + ": " + message + "\n");
    EXPECT_EQ(r.out, "");
    // No name containing ".zept-wav" and no out.wav, so the tool neither wrote the output nor left
    // a temporary file beside it.
    for (const std::string &name : entries(dir)) {
        EXPECT_EQ(name.find(".zept-wav"), std::string::npos) << name;
        EXPECT_NE(name, "out.wav");
    }
}

TEST(BrokenFiles, EachIsRefusedWithItsMessageAndNoOutput)
{
    const std::string dir = fresh_dir();
    for (const Broken &b : broken_files()) {
        SCOPED_TRACE(b.what);
        const std::string in = dir + "/broken.wav";
        write_file(in, b.file);
        // Both WAVE and headerless output, with --verbose, so even verbose mode must print nothing
        // before refusing.
        for (const Form &form : {forms[0], forms[5]}) {
            std::vector<std::string> args{in, dir + "/out.wav", "--verbose"};
            for (const std::string &a : form_args(form)) {
                args.push_back(a);
            }
            expect_refused(run_tool(args), dir, in, b.message);
        }
    }
}

TEST(BrokenFiles, BadPathsAndRequestsAreRefused)
{
    const std::string dir = fresh_dir();
    const std::string in = dir + "/in.wav";
    write_file(in, wav(fmt(1, 2, 8000, 16)));
    const std::string out = dir + "/out.wav";
    // On a rerun the folder already exists and mkdir's failure is ignored; the folder only has to
    // exist.
    mkdir((dir + "/folder").c_str(), 0777);
    // A hard link is the same file under another name; the tool must treat it as the input, as it
    // does the "/./" spelling.
    ASSERT_EQ(link(in.c_str(), (dir + "/linked.wav").c_str()), 0);
    struct Case {
        std::vector<std::string> args;
        std::string path;
        std::string message;
    };
    // Path errors name the path at fault. The 6-channel request names the input, whose 2 channels
    // cannot reach 6; the out-of-range channel and rate requests name the output.
    const Case cases[] = {
        {{dir + "/missing.wav", out},
         dir + "/missing.wav",
         "cannot open: No such file or directory"},
        {{dir + "/folder", out}, dir + "/folder", "not a regular file"},
        {{in, dir + "/missing/out.wav"},
         dir + "/missing/out.wav",
         "cannot create a file beside it: No such file or directory"},
        {{in, in + "/out.wav"}, in + "/out.wav", "cannot create a file beside it: Not a directory"},
        {{in, in}, in, "is the input file; refusing to overwrite it"},
        {{in, dir + "/./in.wav"}, dir + "/./in.wav", "is the input file; refusing to overwrite it"},
        {{in, dir + "/linked.wav"},
         dir + "/linked.wav",
         "is the input file; refusing to overwrite it"},
        {{in, dir + "/folder"}, dir + "/folder", "cannot write: Is a directory"},
        {{in, out, "--channels", "6"},
         in,
         "cannot convert to S16LSB, 6 channels, 8000 Hz: the library's plan turns 2 channels "
         "into 4, not 6 (it doubles or halves the count)"},
        {{in, out, "--channels", "256"}, out, "256 channels: the library handles 1 to 255"},
        {{in, out, "--rate", "5000000"},
         out,
         "sample rate 5000000 Hz is out of range (100 to "
         "1000000 Hz)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        expect_refused(run_tool(c.args), dir, c.path, c.message);
    }
    // No refused run, including those that named the input as the output, changed the input.
    EXPECT_TRUE(read_file(in) == wav(fmt(1, 2, 8000, 16)));
}

TEST(BrokenFiles, BadCommandLinesGiveUsage)
{
    const std::string dir = fresh_dir();
    const std::string in = dir + "/in.wav";
    write_file(in, wav(fmt(1, 1, 8000, 16)));
    const std::string out = dir + "/out.wav";
    // Malformed command lines: a missing output, a stray argument, an unsupported width or raw
    // name, both output forms at once, a bad or incomplete --from-raw, an option without its value
    // and an unknown option.
    const std::vector<std::vector<std::string>> lines = {
        {in},
        {in, out, "extra"},
        {in, out, "--bits", "24"},
        {in, out, "--raw", "S24LSB"},
        {in, out, "--raw", "U8", "--bits", "16"},
        {in, out, "--from-raw", "S16LSB,0,8000"},
        {in, out, "--from-raw", "S16LSB,2"},
        {in, out, "--rate"},
        {in, out, "--loud"},
    };
    for (const auto &args : lines) {
        const Result r = run_tool(args);
        // Usage errors exit with 2, unlike the refusals above, and must not create the output.
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("usage: zept-wav IN OUT"), std::string::npos) << r.err;
        EXPECT_FALSE(exists(out));
    }
}

// An empty data chunk is a valid file of no samples, and so is the output.
TEST(BrokenFiles, AnEmptyDataChunkGivesAnEmptyOutput)
{
    const std::string dir = fresh_dir();
    const std::string in = dir + "/in.wav";
    // 16-bit stereo WAVE with a 0-byte data chunk.
    write_file(in, wav(fmt(1, 2, 22050, 16), 0));
    Result r = run_tool({in, dir + "/out.wav", "--rate", "48000", "--bits", "8"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(wav_samples(read_file(dir + "/out.wav"), 8, 2, 48000).empty());
    // A headerless output with no samples must still be created, as an empty file.
    r = run_tool({in, dir + "/out.raw", "--raw", "S16MSB", "--channels", "1"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(exists(dir + "/out.raw"));
    EXPECT_TRUE(read_file(dir + "/out.raw").empty());
}

// A failed conversion leaves an existing output as it was.
TEST(BrokenFiles, AFailureLeavesAnExistingOutputAlone)
{
    const std::string dir = fresh_dir();
    const std::string in = dir + "/in.wav";
    const std::string out = dir + "/out.raw";
    // 32-bit float input, which the tool refuses, against an existing output that must be
    // preserved.
    write_file(in, wav(fmt(3, 1, 8000, 32)));
    write_file(out, Bytes{1, 2, 3});
    EXPECT_NE(run_tool({in, out, "--raw", "U8"}).status, 0);
    EXPECT_TRUE(read_file(out) == (Bytes{1, 2, 3}));
    // Five 8-bit mono samples of 0x80. Without --channels or --rate the layout stays the input's,
    // so the output becomes those five bytes and replaces the old three.
    write_file(in, wav(fmt(1, 1, 8000, 8), 5));
    EXPECT_EQ(run_tool({in, out, "--raw", "U8"}).status, 0);
    EXPECT_TRUE(read_file(out) == Bytes(5, 0x80));
}

// --verbose names every filter of the plan and the step.
TEST(Verbose, NamesEveryFilterAndTheStep)
{
    const std::string dir = fresh_dir();
    const std::string in = dir + "/in.wav";
    // 400 bytes of 16-bit stereo are 100 frames at 44100 Hz.
    write_file(in, riff_file({{"fmt ", fmt(1, 2, 44100, 16)}, {"data", Bytes(400, 1)}}, false));
    const Result r = run_tool(
        {in, dir + "/out.wav", "--bits", "8", "--channels", "1", "--rate", "48000", "--verbose"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The step 60211/65536 is 44100/48000 rounded, as in model, and is below 1, so the walk runs
    // from the end. 100 mono samples at that step give 100 × 65536 / 60211 ≈ 108.8, cut to the 108
    // bytes of U8 written.
    EXPECT_EQ(r.out, in + ": S16LSB, 2 channels, 44100 Hz\n" + dir +
                         "/out.wav: U8, 1 channel, 48000 Hz\n"
                         "plan: 4 filters\n"
                         "  1. ZEPT_ConvertSign\n"
                         "  2. ZEPT_Convert8\n"
                         "  3. ZEPT_ConvertMono\n"
                         "  4. ZEPT_RateSLOW\n"
                         "rate_step: 0.9187469482 (60211/65536), walking from the end\n"
                         "blocks: 120422 input samples, laid out from the end in multiples of "
                         "120422\n"
                         "wrote 108 bytes\n");
}
