// The uninstall-list path, ours against plain RapidJSON: load a list of 100,000 records,
// append 1,000 records, save it.
//
//   varnel_bench_json [--records N] [--added N] [--runs N] [--folder DIR]
//
// Each variant runs in a fresh process of its own (this program, started again with
// --variant), so that its peak resident memory is its own. Variants alternate, each runs
// --runs times; the report gives wall time and processor time (user and system, steadier
// than wall time on a busy machine), each as the median and the fastest run, and the
// largest peak, then one line per run: "run <variant> <wall ms> <cpu ms> <peak KiB>".
//
// Variants:
//   ours              CProfileJsonDocument: Load, AddObject/AddValue/SetInt/SetStringValue,
//                     Save (temporary file, flush to disk, atomic replacement), with the
//                     nodes in the document's own pool as the update run keeps them
//   rapidjson         Document::Parse, PushBack, PrettyWriter, with the same file access as
//                     ours (CFile, flush to disk, ReplaceFileAtomically)
//   rapidjson-fwrite  the same, but written with fwrite and no flush to disk
#include "platform/File.h"
#include "json/JsonConfig.h"
#include "json/ProfileJsonDocument.h"

#include <rapidjson/prettywriter.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Plain RapidJSON's writer, for the anchor and the input: the whole text in a StringBuffer.
using PlainPrettyWriter = rapidjson::PrettyWriter<rapidjson::StringBuffer>;

// One set of options serves both roles. The driver fills records, added, runs and folder from its
// command line and then sets input itself. A child gets variant, input, output, records and added
// from the driver's arguments. A non-empty variant is what makes main run one variant instead of
// the driver.
struct Options {
    int records = 100000;
    int added = 1000;
    int runs = 5;
    std::string folder;
    std::string variant;
    std::string input;
    std::string output;
};

// Zero-padded to six digits, so index 7 gives "...file000007.dat" and index 1234567 just grows one
// digit wider. The same index gives the same name in every variant, which lets the saved files be
// compared byte for byte.
std::string RecordName(int index) {
    char name[64];
    std::snprintf(name, sizeof name, "C:\\Games\\Title\\data\\file%06d.dat", index);
    return name;
}

// The key order, type before name, is the order RunOurs and AddRecords use for the added records
// too.
void WriteRecord(PlainPrettyWriter& writer, int index) {
    const std::string name = RecordName(index);
    writer.StartObject();
    writer.Key("type");
    writer.Int(1);
    writer.Key("name");
    writer.String(name.c_str(), static_cast<rapidjson::SizeType>(name.size()));
    writer.EndObject();
}

// The list as this program writes it, so the input has the form it has on players' disks.
void MakeList(const std::string& path, int records) {
    rapidjson::StringBuffer buffer;
    PlainPrettyWriter writer(buffer);
    // Four-space indentation, the same setting Serialize uses for the rapidjson variants' output.
    writer.SetIndent(' ', 4);
    writer.StartObject();
    writer.Key("list");
    writer.StartArray();
    // Records are numbered from 1, so the added records continue at records + 1. With the
    // defaults, the added names run from file100001 to file101000.
    for (int i = 1; i <= records; ++i)
        WriteRecord(writer, i);
    writer.EndArray();
    writer.EndObject();
    // The text is written in binary mode in one call, with no newline translation, and the stream
    // closes at the end of the statement.
    std::ofstream(path, std::ios::binary)
        .write(buffer.GetString(), static_cast<std::streamsize>(buffer.GetSize()));
}

void RunOurs(const Options& options) {
    // As the update run holds the list: its nodes in the document's pool.
    CProfileJsonDocument document;
    // Either Load returning false or the document's error flag ends the child through main's
    // catch, which gives exit code 1.
    if (!document.Load(options.input.c_str()) || document.error)
        throw std::runtime_error("load failed");
    // The input must hold a top-level "list" member; MakeList always writes one.
    IProfileJson* list = document.GetRootMember("list");
    for (int i = 0; i < options.added; ++i) {
        // An array element takes an empty key. Members are added as type then name so the object
        // matches the rapidjson variants' output.
        IProfileJson* record = list->AddObject("");
        record->AddValue("type", kTypeInt)->SetInt(1);
        record->AddValue("name", kTypeString)
            ->SetStringValue(CStringUTF8(RecordName(options.records + 1 + i)));
    }
    if (!document.Save(options.output.c_str()))
        throw std::runtime_error("save failed");
}

// Fills a vector one byte longer than the file, leaving a terminating zero for Document::Parse.
// For example, a 10-byte file gives 11 bytes, and the last one is 0.
std::vector<char> ReadWithCFile(const std::string& path) {
    CFile file;
    if (!file.Open(path.c_str(), CFile::modeRead | CFile::typeBinary))
        throw std::runtime_error("open failed");
    std::vector<char> bytes(static_cast<size_t>(file.GetLength()) + 1, '\0');
    file.Read(bytes.data(), static_cast<uint32_t>(bytes.size() - 1));
    file.Close();
    return bytes;
}

// The name string is copied into the document's allocator because the local std::string dies each
// iteration. PushBack moves record into the array and leaves record null for the next pass.
void AddRecords(rapidjson::Document& document, const Options& options) {
    auto& allocator = document.GetAllocator();
    // operator[] needs the member to exist; the input written by MakeList has it.
    rapidjson::Value& list = document["list"];
    for (int i = 0; i < options.added; ++i) {
        const std::string name = RecordName(options.records + 1 + i);
        rapidjson::Value record(rapidjson::kObjectType);
        record.AddMember("type", 1, allocator);
        record.AddMember("name", rapidjson::Value(name.c_str(), allocator), allocator);
        list.PushBack(record, allocator);
    }
}

// Both rapidjson variants serialise through this one function, so their texts can differ only in
// how they reach the disk.
void Serialize(rapidjson::Document& document, rapidjson::StringBuffer& buffer) {
    PlainPrettyWriter writer(buffer);
    writer.SetIndent(' ', 4);
    document.Accept(writer);
}

void RunRapidJson(const Options& options) {
    std::vector<char> text = ReadWithCFile(options.input);
    rapidjson::Document document;
    document.Parse(text.data());
    if (document.HasParseError())
        throw std::runtime_error("parse failed");
    AddRecords(document, options);
    // A null allocator lets the buffer own its memory; 256 is only the starting capacity, and the
    // buffer grows as the writer fills it.
    rapidjson::StringBuffer buffer(nullptr, 256);
    Serialize(document, buffer);
    // The save goes through a ".saving" file beside the output, which is then flushed and replaced
    // atomically, the same file steps the header lists for ours.
    const std::string temporary = options.output + ".saving";
    CFile file;
    if (!file.Open(temporary.c_str(), CFile::modeCreate | CFile::modeWrite | CFile::typeBinary))
        throw std::runtime_error("open for writing failed");
    file.Write(buffer.GetString(), static_cast<uint32_t>(buffer.GetSize()));
    file.Flush();
    file.Close();
    if (!ReplaceFileAtomically(temporary.c_str(), options.output.c_str()))
        throw std::runtime_error("replace failed");
}

// Reads in 64 KiB chunks into a std::string, whose c_str() supplies the terminating zero that
// ReadWithCFile adds by hand.
void RunRapidJsonFwrite(const Options& options) {
    std::FILE* in = std::fopen(options.input.c_str(), "rb");
    if (!in)
        throw std::runtime_error("open failed");
    std::string text;
    char chunk[65536];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, in)) > 0;)
        text.append(chunk, n);
    std::fclose(in);
    rapidjson::Document document;
    document.Parse(text.c_str());
    if (document.HasParseError())
        throw std::runtime_error("parse failed");
    AddRecords(document, options);
    rapidjson::StringBuffer buffer(nullptr, 256);
    Serialize(document, buffer);
    // Writes straight to the output path, with no temporary file, flush or replacement; this
    // output is not part of the identity check.
    std::FILE* out = std::fopen(options.output.c_str(), "wb");
    if (!out)
        throw std::runtime_error("open for writing failed");
    std::fwrite(buffer.GetString(), 1, buffer.GetSize(), out);
    std::fclose(out);
}

// In the child: run the variant once, print "<wall ms> <processor ms> <peak kB>".
int RunVariant(const Options& options) {
    // The clock covers reading the input, the update and the save; process start-up and exec fall
    // outside it.
    const auto start = std::chrono::steady_clock::now();
    if (options.variant == "ours")
        RunOurs(options);
    else if (options.variant == "rapidjson")
        RunRapidJson(options);
    else if (options.variant == "rapidjson-fwrite")
        RunRapidJsonFwrite(options);
    else
        throw std::runtime_error("unknown variant " + options.variant);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    // getrusage counts the whole child, so processor time also includes start-up before start.
    // ru_maxrss is in kilobytes on Linux.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Seconds and microseconds of user and system time are summed separately. For example, user 1
    // s 200000 us plus system 0 s 50000 us gives 1000 + 250 = 1250 ms.
    const double cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    // This is the child's only output on stdout, and Spawn's sscanf expects exactly these three
    // numbers.
    std::printf("%.3f %.3f %ld\n", ms, cpuMs, usage.ru_maxrss);
    return 0;
}

// One child's figures, as Spawn parses them from its single line.
struct Measurement {
    double ms;
    double cpuMs;
    long peakKb;
};

// The child re-executes this binary through Linux's /proc/self/exe with --variant set, so main
// takes the RunVariant path. Its stdout is captured through a pipe.
Measurement Spawn(const Options& options, const std::string& variant, const std::string& out) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        throw std::runtime_error("pipe failed");
    const pid_t child = fork();
    if (child == 0) {
        // After dup2, stdout refers to the pipe's write end, so both original descriptors can be
        // closed.
        dup2(pipeEnds[1], STDOUT_FILENO);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        const std::string records = std::to_string(options.records);
        const std::string added = std::to_string(options.added);
        execl("/proc/self/exe", "varnel_bench_json", "--variant", variant.c_str(), "--input",
              options.input.c_str(), "--output", out.c_str(), "--records", records.c_str(),
              "--added", added.c_str(), static_cast<char*>(nullptr));
        // Reached only when execl fails. _exit skips the copied stdio buffers and atexit handlers,
        // and status 127 makes the parent's check throw.
        _exit(127);
    }
    // The parent must close its own write end, or read would never reach end of file while that
    // end stayed open.
    close(pipeEnds[1]);
    std::string reply;
    char chunk[256];
    for (ssize_t n; (n = read(pipeEnds[0], chunk, sizeof chunk)) > 0;)
        reply.append(chunk, static_cast<size_t>(n));
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    Measurement m{};
    // An abnormal or non-zero exit, or a reply without all three numbers, aborts the whole
    // benchmark. The child's error text has already gone to the shared stderr.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
        std::sscanf(reply.c_str(), "%lf %lf %ld", &m.ms, &m.cpuMs, &m.peakKb) != 3)
        throw std::runtime_error("variant " + variant + " failed");
    return m;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

int Drive(Options options) {
    namespace fs = std::filesystem;
    // Without --folder, a per-process folder under the temp directory is used and removed at the
    // end; a given folder keeps its files.
    const bool ownFolder = options.folder.empty();
    const fs::path folder =
        ownFolder ? fs::temp_directory_path() / ("json-bench-" + std::to_string(getpid()))
                  : fs::path(options.folder);
    fs::create_directories(folder);
    options.input = (folder / "list.json").string();
    // One input serves every run of every variant. Each variant overwrites its own <variant>.json
    // on each run.
    MakeList(options.input, options.records);

    const std::vector<std::string> variants = {"rapidjson", "ours", "rapidjson-fwrite"};
    std::map<std::string, std::vector<Measurement>> results;
    // With runs as the outer loop, a slow spell of the machine falls on all three variants rather
    // than on one.
    for (int run = 0; run < options.runs; ++run) {
        for (const auto& variant : variants)
            results[variant].push_back(
                Spawn(options, variant, (folder / (variant + ".json")).string()));
    }
    // Only the last run's outputs of ours and rapidjson are compared.
    const bool same =
        ReadAll((folder / "ours.json").string()) == ReadAll((folder / "rapidjson.json").string());

    std::printf("records %d + %d added, input %.1f MB, %d runs each; times as median (fastest),"
                " peak resident memory as the largest\n",
                options.records, options.added,
                static_cast<double>(fs::file_size(options.input)) / 1e6, options.runs);
    struct Summary {
        double wall, fastestWall, cpu, fastestCpu;
        long peakKb;
    };
    std::map<std::string, Summary> summary;
    for (const auto& variant : variants) {
        const auto& list = results[variant];
        auto sorted = [&list](double Measurement::*field) {
            std::vector<double> values;
            for (const auto& one : list)
                values.push_back(one.*field);
            std::sort(values.begin(), values.end());
            return values;
        };
        const std::vector<double> walls = sorted(&Measurement::ms);
        const std::vector<double> cpus = sorted(&Measurement::cpuMs);
        // The median is the middle of the sorted values: index 2 of 5 runs, and the upper middle
        // for even counts (index 2 of 4). main keeps runs at least 1, so the vectors are never
        // empty.
        Summary s{walls[walls.size() / 2], walls.front(), cpus[cpus.size() / 2], cpus.front(), 0};
        for (const auto& one : list)
            s.peakKb = std::max(s.peakKb, one.peakKb);
        summary[variant] = s;
        // peakKb divided by 1024 is printed as MB.
        std::printf("  %-17s wall %7.1f (%7.1f) ms  cpu %7.1f (%7.1f) ms  peak %6.1f MB\n",
                    variant.c_str(), s.wall, s.fastestWall, s.cpu, s.fastestCpu,
                    static_cast<double>(s.peakKb) / 1024.0);
    }
    // Below 1 means ours is faster or smaller. For example, ours 80 ms against 100 ms prints
    // 0.80x.
    for (const char* base : {"rapidjson", "rapidjson-fwrite"}) {
        const Summary& ours = summary["ours"];
        const Summary& other = summary[base];
        std::printf("ours / %-17s wall %.2fx (%.2fx)  cpu %.2fx (%.2fx)  memory %.2fx\n", base,
                    ours.wall / other.wall, ours.fastestWall / other.fastestWall,
                    ours.cpu / other.cpu, ours.fastestCpu / other.fastestCpu,
                    static_cast<double>(ours.peakKb) / static_cast<double>(other.peakKb));
    }
    // Every run on its own, for scripts that summarise several benchmarks.
    for (const auto& variant : variants) {
        for (const auto& one : results[variant])
            std::printf("run %s %.3f %.3f %ld\n", variant.c_str(), one.ms, one.cpuMs, one.peakKb);
    }
    std::printf("saved files identical: %s\n", same ? "yes" : "NO");
    if (ownFolder)
        fs::remove_all(folder);
    // The exit code is 1 when the saved files differ, so a script can fail on it; a caller-given
    // folder is kept either way.
    return same ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    // Arguments are read as name and value pairs, and a final name without a value is ignored.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const char* value = argv[i + 1];
        if (name == "--records")
            options.records = std::atoi(value);
        else if (name == "--added")
            options.added = std::atoi(value);
        else if (name == "--runs")
            options.runs = std::max(1, std::atoi(value));
        else if (name == "--folder")
            options.folder = value;
        else if (name == "--variant")
            options.variant = value;
        else if (name == "--input")
            options.input = value;
        else if (name == "--output")
            options.output = value;
        else {
            std::fprintf(stderr, "unknown option %s\n", name.c_str());
            return 2;
        }
    }
    try {
        // The presence of a variant selects the child role; a driver run never passes one.
        return options.variant.empty() ? Drive(options) : RunVariant(options);
    } catch (const std::exception& e) {
        // The child's non-zero exit here is what makes Spawn throw in the driver.
        std::fprintf(stderr, "varnel_bench_json: %s\n", e.what());
        return 1;
    }
}
