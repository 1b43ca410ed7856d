#pragma once
// The command line, answered before anything of the game starts, as a Linux
// program answers its own: "--help" prints the usage with the settings the
// game reads and "--version" the version, both on standard output, and the
// program ends; any other argument is told on standard error.
#include <cstdio>

// What AnswerCommandLine returns when the command line asks for the game.
constexpr int kStartTheGame = -1;
// Exit code of a command line the game does not understand.
constexpr int kUsageError = 2;
// Exit code when the answer cannot be written (told on standard error).
constexpr int kOutputError = 1;

// The exit code of the answer given on `out` or `err`, or kStartTheGame when
// there are no arguments.
int AnswerCommandLine(int argc, const char* const* argv, std::FILE* out, std::FILE* err);
