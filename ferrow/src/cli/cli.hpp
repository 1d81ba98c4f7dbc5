// The `ferrow` program: its commands, their options and their exit statuses.
#pragma once

namespace ferrow::cli
{

// 0 when the command completed, 1 on its own error exits and on any error that escapes it, the
// parser's non-zero status for usage errors. Without arguments it prints the command list.
int run(int argc, char** argv);

} // namespace ferrow::cli
