/*
 * Dispatches updpack's command line. The first argument picks a command from a fixed table, and
 * the remaining arguments go to that command. Whatever the command throws becomes a message on the
 * error stream and an exit code. Help goes to standard output when asked for, but to standard
 * error when there are no arguments at all, since that is a usage error. A command signals success
 * only by returning normally.
 */
#include "Updpack.h"

#include "Commands.h"
#include "ToolError.h"
#include "platform/File.h"

#include <exception>
#include <map>

namespace {

const char* const kHelp =
    R"(updpack - builds and inspects update packages for the Varnel updater

Usage: updpack <command> [options] [arguments]
       updpack --help | <command> --help

Commands:
  create    make a package folder (update.dat, update.sc) from a folder of files
  list      show the entries of a package's update.dat in header order
  verify    check that a package is sound, undamaged and installable by the updater,
            or (--installed) compare a game's installed files with it
  extract   write the entries of an update.dat into a folder as the updater would
  keygen    make a publisher's key pair for signing packages

Exit codes:
  0  success
  1  refused: the input breaks a rule of the format or of the updater
  2  usage: the command line is wrong
  3  a file or folder could not be read or written
)";

using Command = void (*)(const std::vector<std::string>&, CToolContext&);

} // namespace

int RunUpdpack(const std::vector<std::string>& args, CToolContext& context) {
    // Built once, on the first call. Lookup is exact and case-sensitive, so "Create" is an unknown
    // command.
    static const std::map<std::string, Command> kCommands = {{"create", RunCreate},
                                                             {"list", RunList},
                                                             {"verify", RunVerify},
                                                             {"extract", RunExtract},
                                                             {"keygen", RunKeygen}};

    if (args.empty()) {
        context.err << kHelp;
        return kExitUsage;
    }
    // Help is recognised only as the first argument. "updpack list --help" is passed on to list,
    // which answers it itself.
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        context.out << kHelp;
        return kExitSuccess;
    }
    auto command = kCommands.find(args[0]);
    if (command == kCommands.end()) {
        context.err << "updpack: unknown command \"" << args[0] << "\" (try updpack --help)\n";
        return kExitUsage;
    }

    try {
        // The command sees the arguments without its own name: "verify pkg --json" reaches it as
        // {"pkg", "--json"}.
        command->second(std::vector<std::string>(args.begin() + 1, args.end()), context);
        return kExitSuccess;
    } catch (const CToolError& error) {
        context.err << "updpack " << args[0] << ": " << error.message << "\n";
        // Only usage errors get the hint, and it names the command that failed.
        if (error.exitCode == kExitUsage) {
            context.err << "(try updpack " << args[0] << " --help)\n";
        }
        return error.exitCode;
    } catch (CFileException& error) {
        context.err << "updpack " << args[0] << ": " << error.GetErrorMessage().GetText() << "\n";
        return kExitIoError;
    } catch (const std::exception& error) {
        context.err << "updpack " << args[0] << ": " << error.what() << "\n";
        return kExitIoError;
    }
}
