// Runs updpack in-process and keeps what it printed.
#pragma once

#include "ToolError.h"
#include "Updpack.h"
#include "patch/ArchiveTestFiles.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

struct CUpdpackRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

inline CUpdpackRun RunTool(const std::vector<std::string>& args, bool terminal = false) {
    std::ostringstream out, err;
    CToolContext context{out, err, terminal};
    CUpdpackRun run;
    run.exitCode = RunUpdpack(args, context);
    run.out = out.str();
    run.err = err.str();
    return run;
}

// Writes `bytes` to `relative` (UTF-8, '/' between folders) under `root`, making folders.
inline void PutFile(const CScratchFolder& root, const std::string& relative,
                    const std::string& bytes) {
    WriteFileBytes(root.Path() / Utf8Path(relative), bytes);
}

inline std::vector<std::string> Settings() {
    return {"--mutex", "GameMutex", "--title", "ゲーム", "--version", "1.10"};
}

inline std::vector<std::string> CreateArgs(const std::string& source, const std::string& package,
                                           std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"create", "--no-progress"};
    for (const std::string& s : Settings())
        args.push_back(s);
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back(source);
    args.push_back(package);
    return args;
}

// The failure `action` throws; a failing expectation when it throws none.
inline CToolError Refusal(const std::function<void()>& action) {
    try {
        action();
    } catch (const CToolError& error) {
        return error;
    }
    ADD_FAILURE() << "nothing was refused";
    return {kExitSuccess, ""};
}
