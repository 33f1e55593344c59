// The commands of updpack. Each takes the arguments after its name, prints its own help
// for --help, and reports failure by throwing CToolError.
#pragma once

#include "Updpack.h"

#include <string>
#include <vector>

void RunCreate(const std::vector<std::string>& args, CToolContext& context);
void RunList(const std::vector<std::string>& args, CToolContext& context);
void RunVerify(const std::vector<std::string>& args, CToolContext& context);
void RunExtract(const std::vector<std::string>& args, CToolContext& context);
void RunKeygen(const std::vector<std::string>& args, CToolContext& context);
